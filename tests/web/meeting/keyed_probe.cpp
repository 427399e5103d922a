// The page's keyed link through kx-server against a native kx's port, in a
// browser: the page opens a room and joins it (lane 0, both ends its own),
// then offers the game's link over lane 1 with the key from its address
// (?key=...) and opens the port, once as the room's host and once as its
// joiner. For each it prints "meet join|host ROOM TICKET" for the native
// side to take the other end with, then what the link carried. Each check
// prints "ok ..." or "FAIL ...", then "done".

#include <emscripten.h>

#include <cstdio>
#include <string>

#include "platform/port/code_proof.h"
#include "platform/serial.h"
#include "platform/web/web_keyed_lane.h"
#include "platform/web/web_meeting.h"
#include "state/errors.h"

namespace {

using kx::PageMeetingKind;
using kx::web::PageMeetStatus;

int failures = 0;

void Check(bool good, const std::string& what, const std::string& why = "") {
    std::printf("%s %s%s\n", good ? "ok" : "FAIL", what.c_str(), why.empty() ? "" : (": " + why).c_str());
    failures += good ? 0 : 1;
}

// clang-format off
EM_JS(int, JsPageKey, (char* out, int size), {
    return stringToUTF8(new URLSearchParams(location.search).get("key") || "", out, size);
});
// clang-format on

std::string PageKey() {
    char key[256] = {};
    JsPageKey(key, static_cast<int>(sizeof key));
    return key;
}

kx::web::PageMeeting Open(PageMeetingKind kind, uint32_t room, const std::string& ticket, int lane) {
    return kx::web::PageOpenMeeting({kind, room, ticket, lane}, 5000, nullptr, nullptr);
}

std::string ReadLine(kx::SerialChannel& link) {
    std::string line;
    while (line.empty() || line.back() != '\r') {
        const int byte = link.ReadByte(10000);
        if (byte < 0) {
            return line + "(" + std::to_string(byte) + ")";
        }
        line += static_cast<char>(byte);
    }
    line.pop_back();
    return line;
}

// One match's link: the native side sends a line first, the page answers.
void Link(bool roomHost, uint32_t room, const std::string& ticket, const std::string& otherTicket,
          const std::string& key) {
    const std::string as = roomHost ? "the room's host" : "the room's joiner";
    std::printf("meet %s %u %s\n", roomHost ? "join" : "host", room, otherTicket.c_str());
    kx::web::PageMeeting lane =
        Open(roomHost ? PageMeetingKind::HostLane : PageMeetingKind::JoinLane, room, ticket, 1);
    kx::web::PageAwaitPartner(lane, 20000, nullptr, nullptr);
    Check(lane.status == PageMeetStatus::kPaired, "lane 1 pairs, the page as " + as, lane.error);
    kx::web::OfferKeyedLane(std::move(lane), key, roomHost);
    std::unique_ptr<kx::SerialChannel> link = kx::SerialOpen(1);
    try {
        const std::string line = ReadLine(*link);
        Check(line == "1,2,3,4,5,6", "the native side's line opens, the page as " + as, line);
        link->Write("ECHO 1,2,3,4,5,6\r", 17);
        Check(link->ReadByte(10000) == kx::SerialChannel::kPeerGone, "the native side hangs up at the end");
    } catch (const std::exception& e) {
        Check(false, "the link, the page as " + as, e.what());
    } catch (const kx::MatchOver& over) {
        Check(false, "the link, the page as " + as, over.note);
    }
    link.reset();
    // The lane opens again once the server has seen both its ends go.
    emscripten_sleep(1000);
}

}  // namespace

int main() {
    kx::CodeProofReady();
    const std::string key = PageKey();
    Check(!key.empty(), "the page has a key");
    kx::web::PageMeeting host = Open(PageMeetingKind::HostRoom, 0, "", 0);
    kx::web::PageMeeting joiner = Open(PageMeetingKind::JoinRoom, host.room, "", 0);
    kx::web::PageAwaitPartner(host, 5000, nullptr, nullptr);
    Check(host.status == PageMeetStatus::kPaired && joiner.status == PageMeetStatus::kPaired, "lane 0 pairs",
          host.error + joiner.error);
    Link(true, host.room, host.ticket, joiner.ticket, key);
    Link(false, host.room, joiner.ticket, host.ticket, key);
    std::printf("done, %d failed\n", failures);
    return 0;
}
