/*
 * Talks to the meeting server over WebSockets that page.js holds; this side knows each by a
 * number, with 0 for none. PageOpenMeeting connects, sends the opening and reads the first answer
 * through NextAnswer, and PageAwaitPartner reads the next one for a connection told to wait. After
 * the pairing the same socket carries the partner's bytes, which PageMeetingReceive gathers in the
 * meeting's inbox and a MeetingChannel deals out one at a time. Text messages and binary ones are
 * queued apart, so an answer is not mistaken for the partner's bytes.
 */
#include "platform/web/web_meeting.h"

#include <emscripten.h>

#include <algorithm>
#include <string>

#include "platform/web/web_page.h"

namespace kx::web {
namespace {

// clang-format off
EM_JS(int, JsPageUrl, (char* out, int size), {
    return stringToUTF8(String(location.href), out, size);
});

EM_JS(int, JsSocketOpen, (const char* url, const char* opening), {
    return kxPage.socketOpen(UTF8ToString(url), UTF8ToString(opening));
});

// 0 while it connects or is open, 1 once closed.
EM_JS(int, JsSocketClosed, (int id), {
    var socket = kxPage.sockets[id];
    return !socket || socket.closed ? 1 : 0;
});

EM_JS(int, JsSocketWhy, (int id, char* out, int size), {
    var socket = kxPage.sockets[id];
    return stringToUTF8(socket ? socket.why : "", out, size);
});

// The next text message into out: its length, or -1 when none waits.
EM_JS(int, JsSocketAnswer, (int id, char* out, int size), {
    var socket = kxPage.sockets[id];
    if (!socket || socket.answers.length === 0) return -1;
    return stringToUTF8(socket.answers.shift(), out, size);
});

// Bytes of the binary messages that came, at most size: how many.
EM_JS(int, JsSocketTake, (int id, uint8_t* out, int size), {
    var socket = kxPage.sockets[id];
    var taken = 0;
    while (socket && socket.bytes.length > 0 && taken < size) {
        // A message larger than the room left is taken in parts. With size 4096 and one 5000-byte
        // message, the first call copies 4096 bytes and leaves a view of the last 904 at the
        // front; the next call copies those and drops the message.
        var chunk = socket.bytes[0];
        var n = Math.min(chunk.length, size - taken);
        HEAPU8.set(chunk.subarray(0, n), out + taken);
        taken += n;
        if (n === chunk.length) socket.bytes.shift(); else socket.bytes[0] = chunk.subarray(n);
    }
    return taken;
});

// slice copies the bytes, so the page's array stays as it is when the program reuses that memory.
EM_JS(void, JsSocketSend, (int id, const uint8_t* data, int size), {
    kxPage.socketSend(id, HEAPU8.slice(data, data + size));
});

EM_JS(void, JsSocketClose, (int id), { kxPage.socketClose(id); });

// Waits until the time is up or the socket has news.
EM_ASYNC_JS(void, JsSocketWait, (int id, int milliseconds), {
    await kxPage.socketWait(id, milliseconds);
});
// clang-format on

constexpr int kSliceMs = 50;

// The socket's number, room and ticket pass through unchanged, so nothing is closed here;
// PageOpenMeeting and PageAwaitPartner do that once they see the status.
PageMeeting Fail(PageMeeting meeting, PageMeetStatus status, const std::string& why) {
    meeting.status = status;
    meeting.error = why;
    return meeting;
}

std::string SocketWhy(int id) {
    char why[256] = {};
    JsSocketWhy(id, why, static_cast<int>(sizeof why));
    return why[0] != 0 ? why : "the meeting server closed the connection";
}

// Waits for the server's next answer and reads it into `meeting`.
void NextAnswer(PageMeeting& meeting, int timeoutMs, bool (*cancelled)(void*), void* context) {
    const double deadline = PageNow() + timeoutMs;
    for (;;) {
        char text[256] = {};
        // Answers are looked for before the close, the cancel and the deadline, so a refusal sent
        // just before the server hangs up is still read, and a timeout of 0 still gets one look.
        // An empty message has length 0 and counts as an answer.
        if (JsSocketAnswer(meeting.socket, text, static_cast<int>(sizeof text)) >= 0) {
            const MeetingAnswer answer = ReadMeetingAnswer(text);
            switch (answer.kind) {
                case MeetingAnswer::kRoom:
                    meeting.status = PageMeetStatus::kWaiting;
                    meeting.room = answer.room;
                    meeting.ticket = answer.ticket;
                    return;
                case MeetingAnswer::kWait: meeting.status = PageMeetStatus::kWaiting; return;
                case MeetingAnswer::kPaired:
                    meeting.status = PageMeetStatus::kPaired;
                    // A pairing that brings no ticket keeps the one the meeting already has.
                    if (!answer.ticket.empty()) {
                        meeting.ticket = answer.ticket;
                    }
                    return;
                case MeetingAnswer::kRefused:
                    meeting = Fail(std::move(meeting), PageMeetStatus::kRefused, answer.word);
                    return;
                case MeetingAnswer::kNotServer:
                    meeting = Fail(std::move(meeting), PageMeetStatus::kFailed, "not a meeting server");
                    return;
            }
        }
        if (JsSocketClosed(meeting.socket) != 0) {
            meeting = Fail(std::move(meeting), PageMeetStatus::kFailed, SocketWhy(meeting.socket));
            return;
        }
        if (cancelled != nullptr && cancelled(context)) {
            meeting = Fail(std::move(meeting), PageMeetStatus::kCancelled, "cancelled");
            return;
        }
        const double left = deadline - PageNow();
        if (left <= 0) {
            meeting = Fail(std::move(meeting), PageMeetStatus::kTimedOut, "the meeting server did not answer in time");
            return;
        }
        // Short slices let `cancelled` be asked again even while the socket is silent. The added 1
        // rounds a fraction up: with 0.4 ms left the cast gives 0 and the wait is 1 ms; with 200
        // ms left it is 50.
        JsSocketWait(meeting.socket, std::min(kSliceMs, static_cast<int>(left) + 1));
    }
}

// The link over a paired lane.
struct MeetingChannel : SerialChannel {
    PageMeeting meeting;

    // Moving a PageMeeting copies the socket's number, and the struct has no destructor of its own
    // to close it. This channel closes it when destroyed, so whoever gave the meeting away must
    // forget the number, as KeyedLane does by resetting lane_.
    explicit MeetingChannel(PageMeeting paired) : meeting(std::move(paired)) { name = "the meeting server"; }
    ~MeetingChannel() override { PageMeetingClose(meeting); }

    void Write(const char* data, size_t length) override { PageMeetingWrite(meeting, data, length); }

    int ReadByte(int timeoutMs) override {
        const double deadline = PageNow() + (timeoutMs < 0 ? 0 : timeoutMs);
        for (;;) {
            // Takes what has already come without waiting, so a timeout of 0 or less works as a
            // poll. After it, -1 from InboxNextByte leads on to the wait, and any other negative
            // value becomes kPeerGone.
            PageMeetingReceive(meeting, 0);
            const int byte = InboxNextByte(meeting.inbox);
            if (byte != -1) {
                return byte >= 0 ? byte : kPeerGone;
            }
            const double left = deadline - PageNow();
            if (left <= 0) {
                return kNoByte;
            }
            // This can come back with no bytes, so the loop looks again and measures what is left
            // against the same deadline.
            PageMeetingReceive(meeting, static_cast<int>(left) + 1);
        }
    }

    std::string GoneReason() const override {
        return meeting.inbox.why.empty() ? "it hung up" : meeting.inbox.why;
    }
    bool HasBaudClock() const override { return false; }
    bool IsNetwork() const override { return true; }
};

}  // namespace

std::string PageMeetingUrl() {
    char url[2048] = {};
    JsPageUrl(url, static_cast<int>(sizeof url));
    return MeetingSocketUrl(url);
}

PageMeeting PageOpenMeeting(const PageMeetingAsk& ask, int timeoutMs, bool (*cancelled)(void*), void* context) {
    PageMeeting meeting;
    // A lane's end keeps what opened it, so that it can be asked for again.
    meeting.room = ask.room;
    meeting.ticket = ask.ticket;
    const std::string url = PageMeetingUrl();
    if (url.empty()) {
        return Fail(std::move(meeting), PageMeetStatus::kFailed, "this page was not served by kx-server");
    }
    meeting.socket = JsSocketOpen(url.c_str(), MeetingOpeningText(ask).c_str());
    if (meeting.socket <= 0) {
        // Later calls test the number only against 0, so a negative result must not be kept as if
        // it were a socket.
        meeting.socket = 0;
        return Fail(std::move(meeting), PageMeetStatus::kFailed, "the page cannot open a WebSocket");
    }
    NextAnswer(meeting, timeoutMs, cancelled, context);
    // Only a paired or waiting meeting goes back with its connection; any other end closes it here
    // and leaves the status and error to tell why.
    if (meeting.status != PageMeetStatus::kPaired && meeting.status != PageMeetStatus::kWaiting) {
        PageMeetingClose(meeting);
    }
    return meeting;
}

void PageAwaitPartner(PageMeeting& meeting, int timeoutMs, bool (*cancelled)(void*), void* context) {
    // Lets a caller run this straight after PageOpenMeeting, as KeyedLane does: a meeting paired
    // at once stays paired, and a failed one keeps its status and error.
    if (meeting.status != PageMeetStatus::kWaiting) {
        return;
    }
    NextAnswer(meeting, timeoutMs, cancelled, context);
    if (meeting.status == PageMeetStatus::kWaiting) {
        // A second ROOM or WAIT is no answer of a waiting room.
        meeting = Fail(std::move(meeting), PageMeetStatus::kFailed, "not a meeting server");
    }
    if (meeting.status != PageMeetStatus::kPaired) {
        PageMeetingClose(meeting);
    }
}

void PageMeetingWrite(PageMeeting& meeting, const char* data, size_t size) { PageSocketSend(meeting.socket, data, size); }

void PageMeetingReceive(PageMeeting& meeting, int timeoutMs) {
    if (meeting.socket == 0) {
        meeting.inbox.closed = true;
        return;
    }
    // Waits only when the inbox has been read to its end, since sleeping on unread bytes would
    // hold them back from the caller.
    if (timeoutMs > 0 && meeting.inbox.read == meeting.inbox.bytes.size()) {
        JsSocketWait(meeting.socket, timeoutMs);
    }
    char chunk[4096];
    // Goes round until the page has nothing left: 10000 waiting bytes come as 4096, 4096 and 1808,
    // and the fourth call gives 0.
    for (int n = JsSocketTake(meeting.socket, reinterpret_cast<uint8_t*>(chunk), static_cast<int>(sizeof chunk));
         n > 0; n = JsSocketTake(meeting.socket, reinterpret_cast<uint8_t*>(chunk), static_cast<int>(sizeof chunk))) {
        InboxAdd(meeting.inbox, chunk, static_cast<size_t>(n));
    }
    // Bytes that came before the close are all taken by now.
    if (JsSocketClosed(meeting.socket) != 0 && !meeting.inbox.closed) {
        // Set once, so the reason is fetched on the first pass that sees the close and kept in the
        // inbox, where it outlives the socket's number.
        meeting.inbox.closed = true;
        meeting.inbox.why = SocketWhy(meeting.socket);
    }
}

void PageMeetingClose(PageMeeting& meeting) {
    if (meeting.socket != 0) {
        JsSocketClose(meeting.socket);
        // With the number at 0 a second close does nothing and writes are dropped, while the
        // status, error and inbox can still be read.
        meeting.socket = 0;
    }
}

int PageSocketTake(int socket, char* out, int size) {
    return socket == 0 ? 0 : JsSocketTake(socket, reinterpret_cast<uint8_t*>(out), size);
}

bool PageSocketClosed(int socket) { return socket == 0 || JsSocketClosed(socket) != 0; }

std::string PageSocketWhy(int socket) { return SocketWhy(socket); }

void PageSocketWait(int socket, int milliseconds) {
    if (socket != 0) {
        JsSocketWait(socket, milliseconds < 0 ? 0 : milliseconds);
    }
}

void PageSocketSend(int socket, const char* data, size_t size) {
    if (socket == 0 || JsSocketClosed(socket) != 0) {
        return;
    }
    // Bytes go out in order, in messages of at most kMeetingMessageBytes: a block of twice that
    // plus 5 makes two full messages and one of 5, and a size of 0 sends nothing.
    for (size_t at = 0; at < size; at += kMeetingMessageBytes) {
        const size_t part = std::min(kMeetingMessageBytes, size - at);
        JsSocketSend(socket, reinterpret_cast<const uint8_t*>(data + at), static_cast<int>(part));
    }
}

void PageSocketClose(int socket) {
    if (socket != 0) {
        JsSocketClose(socket);
    }
}

int PageMeetingRelease(PageMeeting& meeting) {
    const int socket = meeting.socket;
    // The duty to close passes to the caller with the number: PageMeetingClose on this meeting now
    // does nothing, and PageSocketClose has to be given the returned value.
    meeting.socket = 0;
    return socket;
}

std::unique_ptr<SerialChannel> PageMeetingChannel(PageMeeting meeting) {
    return std::make_unique<MeetingChannel>(std::move(meeting));
}

}  // namespace kx::web
