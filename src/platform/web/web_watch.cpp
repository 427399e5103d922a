/*
 * Gets a watched match to the page in two steps, each over its own WebSocket. The first waits for
 * PAIRED, runs the key proof over that connection and unseals the one message that follows it into
 * the stream's secret. The second waits for WATCHING and then hands out the room's bytes, still
 * sealed, through a read callback. Reading is polling: take what has come, look whether the socket
 * closed, then sleep a short slice until the deadline. Failures come back as a sentence in why,
 * except that a stream the server cut short throws FatalError from the read.
 */
#include "platform/web/web_watch.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>

#include "platform/port/key_proof.h"
#include "platform/port/page_meeting.h"
#include "platform/web/web_meeting.h"
#include "platform/web/web_page.h"
#include "state/errors.h"

namespace kx::web {
namespace {

// The longest single sleep MsUntil grants; the loops look at their socket again after each one.
constexpr int kSliceMs = 50;

// The bytes of a connection that came and were not yet taken.
struct Lane {
    // 0 stands for no connection, as PageSocketOpen reports a failure.
    int socket = 0;
    std::string bytes;
};

// Empties the socket into the lane, as a message may be larger than one chunk; a count of 0 or
// below ends the loop.
void TakeAll(Lane& lane) {
    char chunk[16384];
    for (int n = PageSocketTake(lane.socket, chunk, static_cast<int>(sizeof chunk)); n > 0;
         n = PageSocketTake(lane.socket, chunk, static_cast<int>(sizeof chunk))) {
        lane.bytes.append(chunk, static_cast<size_t>(n));
    }
}

// With 1200 ms left this gives 50, with 30 left 30, and 0 once the deadline is reached, which the
// callers take as out of time. Less than a whole millisecond also counts as 0.
int MsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, kSliceMs));
}

// The proof's lines, each ended by a carriage return; what follows the
// line stays for the seal.
ProofRead ReadLine(Lane& lane, std::chrono::steady_clock::time_point deadline, std::string& line) {
    for (;;) {
        TakeAll(lane);
        const size_t end = lane.bytes.find('\r');
        // An end beyond the limit is not accepted here; the lane is then longer than the limit
        // too, so the next test reports TooLong.
        if (end != std::string::npos && end <= kProofLineMaxBytes) {
            line = lane.bytes.substr(0, end);
            lane.bytes.erase(0, end + 1);
            return ProofRead::Line;
        }
        if (lane.bytes.size() > kProofLineMaxBytes) {
            line = lane.bytes;
            return ProofRead::TooLong;
        }
        // Asked only after the bytes at hand were searched, so a whole line that came before the
        // close is still returned.
        if (PageSocketClosed(lane.socket)) {
            return ProofRead::Gone;
        }
        const int wait = MsUntil(deadline);
        if (wait <= 0) {
            return ProofRead::Late;
        }
        PageSocketWait(lane.socket, wait);
    }
}

// The pipe keeps a bare pointer to the lane, so the lane must stay in place for as long as the
// pipe is used.
KeyProofPipe PipeOver(Lane& lane) {
    KeyProofPipe pipe;
    pipe.context = &lane;
    pipe.send = [](void* context, const std::string& bytes) {
        const int socket = static_cast<Lane*>(context)->socket;
        if (PageSocketClosed(socket)) {
            return false;
        }
        PageSocketSend(socket, bytes.data(), bytes.size());
        return true;
    };
    pipe.readLine = [](void* context, std::chrono::steady_clock::time_point deadline, std::string& line) {
        return ReadLine(*static_cast<Lane*>(context), deadline, line);
    };
    pipe.gone = [](void* context) {
        Lane& lane = *static_cast<Lane*>(context);
        TakeAll(lane);
        // A closed connection with bytes still unread does not count as gone: the proof can read
        // them first.
        return lane.bytes.empty() && PageSocketClosed(lane.socket);
    };
    return pipe;
}

// Only these two words get a text of their own for watching; the others share the meeting's texts.
std::string WatchRefusal(const std::string& word) {
    if (word == "ROOM") {
        return "no match is being watched in that room: check the code's first number";
    }
    if (word == "EXPIRED") {
        return "the host did not answer the watch code: try again";
    }
    return MeetingRefusalText(word);
}

// The server's answers up to PAIRED (or WATCHING): empty once it came,
// else why not.
std::string AwaitAnswer(int socket, const char* awaited, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        std::string text;
        // Goes through the queued answers before looking at the socket, so a refusal sent just
        // before the close is told by its own word. WAIT just keeps the loop going.
        while (PageSocketAnswer(socket, text)) {
            if (text == awaited) {
                return "";
            }
            const MeetingAnswer answer = ReadMeetingAnswer(text);
            if (answer.kind == MeetingAnswer::kRefused) {
                return WatchRefusal(answer.word);
            }
            if (answer.kind != MeetingAnswer::kWait) {
                return "not a meeting server";
            }
        }
        if (PageSocketClosed(socket)) {
            return PageSocketWhy(socket);
        }
        const int wait = MsUntil(deadline);
        if (wait <= 0) {
            return "the meeting server did not answer in time";
        }
        PageSocketWait(socket, wait);
    }
}

std::chrono::steady_clock::time_point After(int waitMs) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
}

// One deadline covers the answer, the proof and the sealed message, so a slow host in one step
// leaves less for the next.
PageWatchKey FetchOn(Lane& lane, const std::string& digits, int waitMs) {
    PageWatchKey key;
    const auto deadline = After(waitMs);
    key.why = AwaitAnswer(lane.socket, "PAIRED", deadline);
    if (!key.why.empty()) {
        return key;
    }
    KeyProofPipe pipe = PipeOver(lane);
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    // The proof takes a length of time, not a deadline: of 20000 ms with 3000 spent waiting for
    // PAIRED it gets about 17000. At least 1 is passed, as the time may have just run out.
    KeyProofEnd proof = ProveKeyOver(pipe, digits, /*listening=*/false, std::max(left, 1), KeyProofKind::Watch);
    if (proof.busySeconds > 0) {
        key.why = "the host takes no watch code for " + std::to_string(proof.busySeconds) + " s: try again then";
        return key;
    }
    // Without a seal nothing later can be opened, so a missing one ends the fetch as well. Only a
    // failed guess sets wrongCode, which tells wrong digits from a broken connection.
    if (!proof.why.empty() || !proof.seal) {
        key.wrongCode = proof.guess;
        key.why = proof.guess ? "the host refused the watch code" : proof.why;
        return key;
    }
    // The host's one message, then its close.
    std::string plain;
    std::string why;
    for (;;) {
        // The lane may already hold the start of the sealed message, which ReadLine left behind
        // the proof's last line.
        TakeAll(lane);
        if (!lane.bytes.empty() && !Unseal(*proof.seal, lane.bytes.data(), lane.bytes.size(), plain, why)) {
            key.why = kWatchStreamDamaged;
            return key;
        }
        // Cleared so that the next round unseals only new bytes.
        lane.bytes.clear();
        if (plain.size() >= kWatchStreamSecretBytes || PageSocketClosed(lane.socket)) {
            break;
        }
        const int wait = MsUntil(deadline);
        if (wait <= 0) {
            key.why = "the host did not send the watch stream's key in time";
            return key;
        }
        PageSocketWait(lane.socket, wait);
    }
    // A close before 64 bytes leaves the loop with too few, and a longer message with too many;
    // both are refused, so the copy below fills the secret exactly.
    if (plain.size() != kWatchStreamSecretBytes) {
        key.why = kWatchStreamDamaged;
        sodium_memzero(plain.data(), plain.size());
        return key;
    }
    std::copy(plain.begin(), plain.end(), key.secret);
    // The secret now lives in key; sodium_memzero wipes this copy in a way the compiler may not
    // leave out.
    sodium_memzero(plain.data(), plain.size());
    return key;
}

}  // namespace

PageWatchKey PageFetchWatchKey(uint32_t room, const std::string& digits, int waitMs) {
    Lane lane;
    lane.socket = PageSocketOpen("KX-MEET 1 WATCH " + std::to_string(room) + " PROVE");
    if (lane.socket == 0) {
        PageWatchKey key;
        key.why = PageMeetingUrl().empty() ? "this page was not served by kx-server" : "the page cannot open a WebSocket";
        return key;
    }
    PageWatchKey key = FetchOn(lane, digits, waitMs);
    // The connection serves this one fetch, so it is closed here whichever way FetchOn returned.
    PageSocketClose(lane.socket);
    return key;
}

PageWatchStream::~PageWatchStream() { PageSocketClose(socket); }

bool PageOpenWatchStream(PageWatchStream& stream, uint32_t room, int waitMs) {
    stream.socket = PageSocketOpen("KX-MEET 1 WATCH " + std::to_string(room));
    if (stream.socket == 0) {
        stream.why = "the page cannot open a WebSocket";
        return false;
    }
    stream.why = AwaitAnswer(stream.socket, "WATCHING", After(waitMs));
    if (!stream.why.empty()) {
        PageSocketClose(stream.socket);
        // Set back to 0 so that the destructor does not close the same number a second time.
        stream.socket = 0;
        return false;
    }
    return true;
}

// The source points at the stream and reads its socket at each call. A read gives the count of
// bytes, 0 when none came in time, and -1 at the end of the stream.
WatchSource PageWatchSource(PageWatchStream& stream) {
    WatchSource source;
    source.context = &stream;
    source.read = [](void* context, char* into, size_t size, int waitMs) -> long {
        const int socket = static_cast<PageWatchStream*>(context)->socket;
        // A negative wait counts as 0: the socket is still tried once before the read gives up.
        const double until = PageNow() + std::max(waitMs, 0);
        for (;;) {
            // Capped at 1 MiB so that the size fits an int; a larger buffer is filled over several
            // reads.
            const int n = PageSocketTake(socket, into, static_cast<int>(std::min<size_t>(size, 1 << 20)));
            if (n > 0) {
                return n;
            }
            // Bytes that came before the close are all taken by now; a
            // stream the server cut says why, after its last byte.
            if (PageSocketClosed(socket)) {
                std::string text;
                while (PageSocketAnswer(socket, text)) {
                    if (text == "END BEHIND") {
                        throw FatalError("the server dropped this page, which fell too far behind the match;"
                                         " watch again to start over");
                    }
                    if (text == "END FULL") {
                        throw FatalError("the server keeps no more of this match: it is longer than a room holds");
                    }
                }
                // Other answers are passed over, and the close then counts as a plain end.
                return -1;
            }
            const double left = until - PageNow();
            if (left <= 0) {
                return 0;
            }
            // The cast drops fractions, so 0.4 ms would become a wait of 0 and the loop would
            // spin; adding 1 makes it 1 ms, and at most 51.
            PageSocketWait(socket, static_cast<int>(std::min(left, 50.0)) + 1);
        }
    };
    return source;
}

}  // namespace kx::web
