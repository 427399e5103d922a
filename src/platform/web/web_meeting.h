#pragma once

// The page's connections to kx-server's meeting (platform/port/page_meeting.h
// has its words), over WebSockets that webpage/page.js opens to the server
// that served the page. The waits are the browser's, through Asyncify.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/port/page_meeting.h"
#include "platform/serial.h"

namespace kx::web {

// The meeting's address for this page, or empty when no server served it.
std::string PageMeetingUrl();

enum class PageMeetStatus { kPaired, kWaiting, kRefused, kFailed, kTimedOut, kCancelled };

struct PageMeeting {
    int socket = 0;  // page.js's number for it; 0 once closed or never opened
    PageMeetStatus status = PageMeetStatus::kFailed;
    uint32_t room = 0;  // the room asked for or given
    std::string ticket; // the ticket asked with or given
    std::string error;  // the refusal's word, or what failed
    LinkInbox inbox;    // the partner's bytes once paired
};

// Opens a WebSocket to the meeting and sends the opening; returns on the
// server's first answer, the deadline or when `cancelled` says so (asked
// between waits).
PageMeeting PageOpenMeeting(const PageMeetingAsk& ask, int timeoutMs, bool (*cancelled)(void*), void* context);
// Waits on a connection that was told WAIT or ROOM until it is paired.
void PageAwaitPartner(PageMeeting& meeting, int timeoutMs, bool (*cancelled)(void*), void* context);

// Sends bytes to the partner; nothing once the connection has closed.
void PageMeetingWrite(PageMeeting& meeting, const char* data, size_t size);
// Takes what has come, waiting up to timeoutMs when nothing has.
void PageMeetingReceive(PageMeeting& meeting, int timeoutMs);
void PageMeetingClose(PageMeeting& meeting);

// One connection by page.js's number for it, for what carries its bytes
// itself (the front-ends' talk): bytes that came, at most `size`; whether
// it has closed, and why; a wait of up to `milliseconds` for news; sending;
// closing.
int PageSocketTake(int socket, char* out, int size);
bool PageSocketClosed(int socket);
std::string PageSocketWhy(int socket);
void PageSocketWait(int socket, int milliseconds);
void PageSocketSend(int socket, const char* data, size_t size);
void PageSocketClose(int socket);
// Hands the paired connection's number over: the meeting no longer has it.
int PageMeetingRelease(PageMeeting& meeting);

// The game's link over a paired connection (a lane of the room), for
// SerialOfferChannel.
std::unique_ptr<SerialChannel> PageMeetingChannel(PageMeeting meeting);

}  // namespace kx::web
