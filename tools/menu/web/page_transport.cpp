// The front-ends' talk on the page: its bytes go over the page's WebSocket
// to the meeting, a handle being page.js's number for the socket. A
// WebSocket takes whatever is sent at once, so there is never a wait for
// room.

#include <algorithm>

#include "menu/link_transport.h"
#include "platform/web/web_meeting.h"

namespace kx::menu {

namespace {

bool Take(int handle, std::string& into) {
    char buffer[16384];
    bool took = false;
    for (int n = web::PageSocketTake(handle, buffer, static_cast<int>(sizeof buffer)); n > 0;
         n = web::PageSocketTake(handle, buffer, static_cast<int>(sizeof buffer))) {
        into.append(buffer, static_cast<size_t>(n));
        took = true;
    }
    return took;
}

}  // namespace

Received ReceiveSome(int handle, int sliceMs, std::string& into, std::string&) {
    if (Take(handle, into)) {
        return Received::kBytes;
    }
    if (web::PageSocketClosed(handle)) {
        return Received::kGone;
    }
    web::PageSocketWait(handle, sliceMs);
    if (Take(handle, into)) {
        return Received::kBytes;
    }
    return web::PageSocketClosed(handle) ? Received::kGone : Received::kNothing;
}

long SendSome(int handle, const char* data, size_t size) {
    if (web::PageSocketClosed(handle)) {
        return -1;
    }
    web::PageSocketSend(handle, data, size);
    return static_cast<long>(size);
}

void AwaitRoom(int, int) {}

void CloseHandle(int handle) { web::PageSocketClose(handle); }

}  // namespace kx::menu
