// The host's end of watching for the tests, until a front-end feeds it: makes
// a room through kx-server, opens its watch source, answers each watcher's
// proof for DIGITS with the stream's secret, and seals standard input (a
// replay stream, as kx writes it) into the source until its end. Says on
// stderr, a line each: "CODE <room>-<digits>", "WATCHERS <k>", "PROVED",
// "WRONG GUESS <count>", "PAUSED" (a proof answered with the pause), and
// "ENDED" once the stream is all sent.
//   kx-watch-host HOST:PORT DIGITS [PAUSE-MS [INPUT]]
// PAUSE-MS: how long no code is taken after a wrong one (default 0).
// INPUT: a FIFO to read in place of standard input, opened once the source
// is open, so that watchers may prove their code before the match begins.

#include <fcntl.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/port/meeting_client.h"
#include "platform/port/watch_meeting.h"
#include "platform/replay/watch_unseal.h"

namespace {

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool SendAll(int fd, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
        pollfd w{fd, POLLOUT, 0};
        ::poll(&w, 1, 1000);
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        sent += n > 0 ? static_cast<size_t>(n) : 0;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5 || sodium_init() < 0) {
        std::fputs("usage: kx-watch-host HOST:PORT DIGITS [PAUSE-MS [INPUT]]\n", stderr);
        return 2;
    }
    const std::string server = argv[1];
    const std::string digits = argv[2];
    const int64_t pauseMs = argc >= 4 ? std::strtoll(argv[3], nullptr, 10) : 0;
    kx::MeetingAsk ask;
    ask.server = server;
    kx::MeetingWait wait;
    wait.timeoutMs = 20000;
    const kx::MeetingStep room = kx::OpenMeeting(ask, wait);
    if (room.status != kx::MeetingStatus::Waiting) {
        std::fprintf(stderr, "kx-watch-host: %s\n", room.error.c_str());
        return 1;
    }
    std::string why;
    const int source = kx::OpenWatchSource(server, room.room, room.ticket, 20000, why);
    if (source < 0) {
        std::fprintf(stderr, "kx-watch-host: %s\n", why.c_str());
        return 1;
    }
    uint8_t secret[kx::kWatchSecretBytes];
    randombytes_buf(secret, sizeof secret);
    kx::WatchSealer sealer;
    kx::StartWatchSealer(sealer, secret);
    std::fprintf(stderr, "CODE %u-%s\n", room.room, digits.c_str());
    int input = 0;
    if (argc == 5 && (input = ::open(argv[4], O_RDONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
        std::fprintf(stderr, "kx-watch-host: %s: %s\n", argv[4], std::strerror(errno));
        return 1;
    }

    std::string pending;
    int wrong = 0;
    int64_t quietUntilMs = 0;
    bool inputOpen = true;
    bool gotAny = false;  // a FIFO's end is only after its writer came
    char buffer[16384];
    for (;;) {
        pollfd p[2] = {{source, POLLIN, 0}, {inputOpen ? input : -1, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 && errno != EINTR) {
            return 1;
        }
        if (p[0].revents != 0) {
            std::vector<kx::SourceLine> lines;
            const bool open = kx::TakeSourceLines(source, pending, lines);
            for (const kx::SourceLine& line : lines) {
                if (line.kind == kx::SourceLine::Watchers) {
                    std::fprintf(stderr, "WATCHERS %d\n", line.watchers);
                } else if (line.kind == kx::SourceLine::EndFull) {
                    std::fputs("END FULL\n", stderr);
                } else if (line.kind == kx::SourceLine::Prove && NowMs() < quietUntilMs) {
                    kx::PauseWatchProof(server, room.room, room.ticket, line.ticket, quietUntilMs - NowMs(), 5000);
                    std::fputs("PAUSED\n", stderr);
                } else if (line.kind == kx::SourceLine::Prove) {
                    const kx::WatchProofAnswer answer =
                        kx::AnswerWatchProof(server, room.room, room.ticket, line.ticket, digits, secret, 10000);
                    if (answer.status == kx::WatchProofStatus::Proved) {
                        std::fputs("PROVED\n", stderr);
                    } else if (answer.status == kx::WatchProofStatus::WrongGuess) {
                        quietUntilMs = NowMs() + pauseMs;
                        std::fprintf(stderr, "WRONG GUESS %d\n", ++wrong);
                    } else {
                        std::fprintf(stderr, "FAILED %s\n", answer.why.c_str());
                    }
                }
            }
            if (!open) {
                break;
            }
        }
        if (inputOpen && p[1].revents != 0) {
            const ssize_t n = ::read(input, buffer, sizeof buffer);
            if (n > 0) {
                gotAny = true;
                std::string wire;
                kx::WatchSeal(sealer, buffer, static_cast<size_t>(n), wire);
                if (!SendAll(source, wire)) {
                    std::fputs("kx-watch-host: the server closed the watch source\n", stderr);
                    return 1;
                }
            } else if (n == 0 && !gotAny && input != 0) {
                ::poll(nullptr, 0, 20);
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                inputOpen = false;
                ::shutdown(source, SHUT_WR);
                std::fputs("ENDED\n", stderr);
            }
        }
    }
    ::close(source);
    ::close(room.fd);
    return inputOpen ? 1 : 0;
}
