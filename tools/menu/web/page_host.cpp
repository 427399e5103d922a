// The host's calls on the page: no port of its own, only a room of the
// meeting on the server that served the page, its lane 0 waiting for the
// next caller between frames.

#include <algorithm>

#include "menu/host_caller.h"
#include "menu/link_offer.h"
#include "platform/port/meet_setting.h"
#include "platform/port/page_meeting.h"
#include "platform/web/web_meeting.h"
#include "platform/web/web_page.h"
#include "state/errors.h"

namespace kx::menu {

using web::PageMeetStatus;

void OpenRoom(HostListener& l, HostedMatch* match, std::string& why) {
    web::PageMeeting room = web::PageOpenMeeting({PageMeetingKind::HostRoom, 0, "", 0}, kStepMs, nullptr, nullptr);
    if (room.status != PageMeetStatus::kWaiting || room.room == 0) {
        web::PageMeetingClose(room);
        why = room.status == PageMeetStatus::kRefused ? "it refused a room: " + MeetingRefusalText(room.error)
                                                      : room.error;
        return;
    }
    l.room = room.room;
    l.ticket = room.ticket;
    l.waitingFd = web::PageMeetingRelease(room);
    if (match != nullptr) {
        TellHost(l, CallResult::Dropped, "the meeting server ended the room; a new one is open",
                 ShownCode(l, match->code));
    }
}

namespace {

// Lane 0 would not wait: taken still by the last caller's going end
// (asked again shortly), or the room gone (a new one, or asked again).
void LaneLost(HostListener& l, HostedMatch& match, const web::PageMeeting& lane) {
    if (lane.status == PageMeetStatus::kRefused && lane.error == "TAKEN") {
        l.reopenAtMs = NowMs() + 250;
        return;
    }
    std::string why;
    OpenRoom(l, &match, why);
    if (why.empty()) {
        return;
    }
    l.reopenAtMs = NowMs() + 2000;
    TellHost(l, CallResult::Dropped, "the meeting server " + l.server + ": " + why + "; asked again in 2 seconds");
}

}  // namespace

void HearCallers(HostListener& l, HostedMatch& match) {
    web::PageMeeting lane;
    if (l.waitingFd < 0) {
        if (Serving(l) || NowMs() < l.reopenAtMs) {
            return;
        }
        lane = web::PageOpenMeeting({PageMeetingKind::HostLane, l.room, l.ticket, 0}, kStepMs, nullptr, nullptr);
        if (lane.status == PageMeetStatus::kWaiting) {
            l.waitingFd = web::PageMeetingRelease(lane);
            return;
        }
    } else {
        // Asked only once the server said something: the wait would
        // otherwise hold the page's frame.
        if (!web::PageSocketAnswered(l.waitingFd)) {
            return;
        }
        lane.socket = l.waitingFd;
        lane.status = PageMeetStatus::kWaiting;
        lane.room = l.room;
        l.waitingFd = -1;
        web::PageAwaitPartner(lane, kStepMs, nullptr, nullptr);
    }
    if (lane.status == PageMeetStatus::kPaired) {
        TakeCaller(l, match, web::PageMeetingRelease(lane), "a caller through " + l.server);
        return;
    }
    web::PageMeetingClose(lane);
    LaneLost(l, match, lane);
}

void AwaitCallers(const HostListener& l, int64_t waitMs) {
    const int slice = static_cast<int>(std::clamp<int64_t>(waitMs, 0, 50));
    if (!l.callers.empty()) {
        web::PageSocketWait(l.callers.front()->fd, slice);
    } else if (l.waitingFd >= 0) {
        web::PageSocketWait(l.waitingFd, slice);
    } else {
        web::PageWait(slice);
    }
}

std::string CallerAddress(const HostCaller&) { return ""; }

void HostListen(HostListener&, const std::string&, int) {
    throw FatalError("a web page cannot listen: it hosts through the server that served it");
}

std::vector<std::string> HostAddresses(const HostListener&) { return {}; }

int GamePortFor(const HostListener&, bool) { return kGameLane; }

}  // namespace kx::menu
