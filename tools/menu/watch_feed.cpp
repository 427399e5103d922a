#include "menu/watch_feed.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include <sodium.h>

#include "menu/host_calls.h"
#include "menu/link_connection.h"
#include "menu/link_offer.h"
#include "menu/meet_code.h"
#include "platform/port/code_proof.h"
#include "platform/port/sealed_channel.h"
#include "platform/port/watch_meeting.h"
#include "platform/replay/watch_unseal.h"

namespace kx::menu {

namespace {

// Sealed bytes the server has not taken: past this it is not taking them,
// and the feed is dropped. A whole match of the longest settings is a
// fraction of it.
constexpr size_t kMostUnsent = 2u * 1024 * 1024;
// The pipe kx writes its stream into: roomy, so that a moment of this
// side's being busy is never kx's stream sink giving up.
constexpr int kStreamPipeBytes = 1024 * 1024;
// The server's answer to the source's opening, and a watcher's proof.
constexpr int kOpeningWaitMs = 5000;
constexpr int kProofWaitMs = 5000;
// After kx's last byte: the stream's tail has this long to leave, and the
// server this long to close after the source's half-close.
constexpr int64_t kTailMs = 3000;
// A server says no more than this in one line.
constexpr size_t kLongestLine = 200;
// Proofs waiting for their turn; the server keeps no more per room.
constexpr size_t kMostProofsWaiting = 4;

// kx going writes no SIGPIPE into kx-menu: a write on a pipe it has left
// fails with EPIPE, in the thread that wrote.
void HoldBrokenPipes() {
    sigset_t pipes;
    sigemptyset(&pipes);
    sigaddset(&pipes, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipes, nullptr);
}

void Say(const std::string& line) {
    std::fprintf(stderr, "kx-menu: %s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace

struct FeedState {
    std::string server;
    uint32_t room = 0;
    std::string ticket;
    int streamIn = -1;  // kx's replay stream
    int countOut = -1;  // kx's pipe of watcher counts
    std::thread feeder;
    std::thread prover;

    std::mutex mutex;  // over what follows, which both threads use
    std::condition_variable proofsCame;
    std::deque<std::string> proofs;
    bool ending = false;
    WatchRoom watch;
    int wrongGuesses = 0;
    int wrongSinceFreshCode = 0;
    int64_t quietUntilMs = 0;
    bool freshCode = false;

    ~FeedState() {
        for (int fd : {streamIn, countOut}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        ForgetWatchRoom(watch);
    }
};

namespace {

void TellCount(FeedState& f, int watchers) {
    if (f.countOut < 0) {
        return;
    }
    const std::string line = std::to_string(watchers) + "\n";
    // kx reads it every frame; a pipe it has not emptied misses one number.
    if (::write(f.countOut, line.data(), line.size()) < 0 && errno == EPIPE) {
        ::close(f.countOut);
        f.countOut = -1;
    }
}

void StopCounting(FeedState& f) {
    if (f.countOut >= 0) {
        ::close(f.countOut);
        f.countOut = -1;
    }
}

// One watcher's proof, answered at its turn; a wrong one is a guess at
// the watch code, counted and paced with the match code's.
void Prove(FeedState& f, const std::string& ticket) {
    std::string digits;
    uint8_t secret[kWatchSecretBytes];
    int64_t pauseMs = 0;
    {
        std::lock_guard<std::mutex> lock(f.mutex);
        const int64_t now = NowMs();
        if (f.quietUntilMs > now) {
            pauseMs = f.quietUntilMs - now;
        }
        digits = f.watch.digits;
        std::memcpy(secret, f.watch.secret, sizeof secret);
    }
    if (pauseMs > 0) {
        sodium_memzero(secret, sizeof secret);
        PauseWatchProof(f.server, f.room, f.ticket, ticket, pauseMs, kProofWaitMs);
        Say("turned away a watcher: no code is taken for " + std::to_string((pauseMs + 999) / 1000) +
            " more seconds");
        return;
    }
    const WatchProofAnswer answer = AnswerWatchProof(f.server, f.room, f.ticket, ticket, digits, secret, kProofWaitMs);
    sodium_memzero(secret, sizeof secret);
    if (answer.status == WatchProofStatus::Proved) {
        Say("a watcher proved the watch code");
        return;
    }
    if (answer.status == WatchProofStatus::Failed) {
        Say("a watcher's proof broke off: " + answer.why);
        return;
    }
    std::lock_guard<std::mutex> lock(f.mutex);
    const WrongGuess guess = CountGuess(f.wrongGuesses, f.wrongSinceFreshCode, f.quietUntilMs);
    std::string line = "refused a watcher: wrong watch code (wrong guess " + std::to_string(f.wrongGuesses) +
                       "; no code is taken for " + std::to_string(guess.pauseMs / 1000) + " seconds)";
    if (guess.freshCode) {
        // The code guessed at is the one that changes; the secret stays,
        // as only a proved watcher has it.
        f.watch.digits = NewMatchCode();
        f.freshCode = true;
        line += "; a fresh watch code is " + RoomCodeText(f.room, f.watch.digits);
    }
    Say(line);
}

void ProveInTurn(FeedState* f) {
    HoldBrokenPipes();
    for (;;) {
        std::string ticket;
        {
            std::unique_lock<std::mutex> lock(f->mutex);
            f->proofsCame.wait(lock, [f] { return f->ending || !f->proofs.empty(); });
            if (f->proofs.empty()) {
                return;
            }
            ticket = std::move(f->proofs.front());
            f->proofs.pop_front();
        }
        Prove(*f, ticket);
    }
}

void AskProof(FeedState& f, const std::string& ticket) {
    std::lock_guard<std::mutex> lock(f.mutex);
    if (f.proofs.size() >= kMostProofsWaiting) {
        return;  // the server will have given up on it
    }
    f.proofs.push_back(ticket);
    f.proofsCame.notify_one();
}

struct Source {
    int fd = -1;
    WatchSealer sealer;
    std::string out;
    size_t sent = 0;
    std::string in;
    std::string pending;  // a line of the server's not yet ended
    bool halfClosed = false;
};

void CloseSource(Source& s) {
    if (s.fd >= 0) {
        ::close(s.fd);
        s.fd = -1;
    }
    s.out.clear();
    s.sent = 0;
}

// The feed goes, with one line; kx's stream is still read to its end, so
// that kx never finds its pipe full.
void DropFeed(FeedState& f, Source& s, const std::string& why) {
    if (s.fd >= 0) {
        Say("watchers no longer follow this match: " + why);
    }
    CloseSource(s);
    StopCounting(f);
}

// What the server said; false once it ended the feed.
bool HearServer(FeedState& f, Source& s) {
    char bytes[1024];
    for (;;) {
        const ssize_t n = ::recv(s.fd, bytes, sizeof bytes, MSG_DONTWAIT);
        if (n > 0) {
            s.in.append(bytes, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        if (s.halfClosed && n == 0) {
            CloseSource(s);  // the server has the stream's end
            return false;
        }
        DropFeed(f, s, n == 0 ? "the server closed the watch lane" : std::string("the watch lane broke (") +
                                                                         std::strerror(errno) + ")");
        return false;
    }
    for (const SourceLine& said : ReadSourceLines(s.pending, s.in)) {
        if (said.kind == SourceLine::Watchers) {
            TellCount(f, said.watchers);
        } else if (said.kind == SourceLine::Prove) {
            AskProof(f, said.ticket);
        } else if (said.kind == SourceLine::EndFull) {
            DropFeed(f, s, "the server keeps no more of its stream");
            return false;
        }
    }
    s.in.clear();
    if (s.pending.size() > kLongestLine) {
        DropFeed(f, s, "the server sent no end of line");
        return false;
    }
    return true;
}

// Sends what the server takes now; false once it is gone.
bool SendToServer(FeedState& f, Source& s) {
    while (s.sent < s.out.size()) {
        const ssize_t n = ::send(s.fd, s.out.data() + s.sent, s.out.size() - s.sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            s.sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        DropFeed(f, s, std::string("the watch lane broke (") + std::strerror(errno) + ")");
        return false;
    }
    s.out.erase(0, s.sent);
    s.sent = 0;
    return true;
}

void Feed(FeedState* f) {
    HoldBrokenPipes();
    Source s;
    std::string why;
    int watchers = 0;
    s.fd = OpenWatchSource(f->server, f->room, f->ticket, kOpeningWaitMs, why, &watchers);
    if (s.fd < 0) {
        Say("watchers cannot follow this match: the meeting server " + f->server + ": " + why);
        StopCounting(*f);
    } else {
        uint8_t secret[kWatchSecretBytes];
        {
            std::lock_guard<std::mutex> lock(f->mutex);
            std::memcpy(secret, f->watch.secret, sizeof secret);
        }
        StartWatchSealer(s.sealer, secret);
        sodium_memzero(secret, sizeof secret);
        TellCount(*f, watchers);
    }
    bool streamEnded = false;
    int64_t tailUntilMs = 0;
    while (!streamEnded || s.fd >= 0) {
        pollfd polls[2] = {{streamEnded ? -1 : f->streamIn, POLLIN, 0},
                           {s.fd, static_cast<short>(POLLIN | (s.out.empty() ? 0 : POLLOUT)), 0}};
        ::poll(polls, 2, 200);
        if (!streamEnded && (polls[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char bytes[16384];
            const ssize_t n = ::read(f->streamIn, bytes, sizeof bytes);
            if (n > 0 && s.fd >= 0) {
                WatchSeal(s.sealer, bytes, static_cast<size_t>(n), s.out);
                if (s.out.size() > kMostUnsent) {
                    DropFeed(*f, s, "the server took nothing for too long");
                }
            } else if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                streamEnded = true;
                tailUntilMs = NowMs() + kTailMs;
            }
        }
        if (s.fd >= 0 && (polls[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !HearServer(*f, s)) {
            continue;
        }
        if (s.fd >= 0 && !s.out.empty() && !SendToServer(*f, s)) {
            continue;
        }
        if (streamEnded && s.fd >= 0) {
            if (s.out.empty() && !s.halfClosed) {
                // The stream's end: the server ends every watcher's once
                // they have its last byte.
                ::shutdown(s.fd, SHUT_WR);
                s.halfClosed = true;
            }
            if (NowMs() >= tailUntilMs) {
                if (!s.halfClosed) {
                    DropFeed(*f, s, "the server did not take the end of the stream");
                }
                CloseSource(s);
            }
        }
    }
    StopCounting(*f);
    std::lock_guard<std::mutex> lock(f->mutex);
    f->ending = true;
    f->proofsCame.notify_one();
}

}  // namespace

void DrawWatchRoom(WatchRoom& room) {
    room.digits = NewMatchCode();
    randombytes_buf(room.secret, sizeof room.secret);
}

void ForgetWatchRoom(WatchRoom& room) {
    sodium_memzero(room.secret, sizeof room.secret);
    room.digits.clear();
}

std::string WatchCodeOf(const HostListener& listener) {
    if (listener.server.empty() || listener.watch.digits.empty()) {
        return {};
    }
    return RoomCodeText(listener.room, listener.watch.digits);
}

WatchFeed::WatchFeed() = default;
WatchFeed::WatchFeed(WatchFeed&&) noexcept = default;
WatchFeed& WatchFeed::operator=(WatchFeed&&) noexcept = default;
WatchFeed::~WatchFeed() {
    if (state) {
        if (state->feeder.joinable()) {
            state->feeder.join();
        }
        if (state->prover.joinable()) {
            state->prover.join();
        }
    }
}

WatchFeed StartWatchFeed(const HostListener& listener, Environment& game, std::vector<int>& childFds) {
    WatchFeed feed;
    if (listener.server.empty() || listener.watch.digits.empty()) {
        return feed;
    }
    int stream[2];
    int count[2];
    if (::pipe2(stream, O_CLOEXEC) != 0) {
        Say(std::string("watchers cannot follow this match: ") + std::strerror(errno));
        return feed;
    }
    if (::pipe2(count, O_CLOEXEC) != 0) {
        Say(std::string("watchers cannot follow this match: ") + std::strerror(errno));
        ::close(stream[0]);
        ::close(stream[1]);
        return feed;
    }
    ::fcntl(stream[1], F_SETPIPE_SZ, kStreamPipeBytes);
    ::fcntl(count[1], F_SETFL, O_NONBLOCK);
    auto f = std::make_unique<FeedState>();
    f->server = listener.server;
    f->room = listener.room;
    f->ticket = listener.ticket;
    f->streamIn = stream[0];
    f->countOut = count[1];
    f->watch.digits = listener.watch.digits;
    std::memcpy(f->watch.secret, listener.watch.secret, sizeof f->watch.secret);
    f->wrongGuesses = listener.wrongGuesses;
    f->wrongSinceFreshCode = listener.wrongSinceFreshCode;
    f->quietUntilMs = listener.quietUntilMs;
    game.push_back({"KX_REPLAY_STREAM", "fd:" + std::to_string(stream[1])});
    game.push_back({"KX_WATCHERS", "fd:" + std::to_string(count[0])});
    childFds.push_back(stream[1]);
    childFds.push_back(count[0]);
    f->feeder = std::thread(Feed, f.get());
    f->prover = std::thread(ProveInTurn, f.get());
    feed.state = std::move(f);
    return feed;
}

bool FinishWatchFeed(WatchFeed& feed, HostListener& listener) {
    if (!feed.state) {
        return false;
    }
    FeedState& f = *feed.state;
    f.feeder.join();
    f.prover.join();
    listener.wrongGuesses = f.wrongGuesses;
    listener.wrongSinceFreshCode = f.wrongSinceFreshCode;
    listener.quietUntilMs = std::max(listener.quietUntilMs, f.quietUntilMs);
    const bool fresh = f.freshCode;
    if (fresh) {
        listener.watch.digits = f.watch.digits;
    }
    feed.state.reset();
    return fresh;
}

}  // namespace kx::menu
