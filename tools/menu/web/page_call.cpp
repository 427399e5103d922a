// The joining side's call on the page: only through the meeting on the
// server that served the page, to the room of the code; the talk once
// paired is the same as natively (link_join.h).

#include "menu/link_call.h"
#include "menu/meet_code.h"
#include "platform/port/page_meeting.h"
#include "platform/web/web_meeting.h"
#include "platform/web/web_page.h"
#include "state/shown_bytes.h"

namespace kx::menu {

namespace {

bool Stopped(void* context) {
    const StopCheck& stop = *static_cast<const StopCheck*>(context);
    return stop && stop();
}

}  // namespace

JoinAnswer CallHost(const DataSet&, const std::string&, const std::string&, const StopCheck&) {
    JoinAnswer answer;
    answer.why = "a web page calls a host only through the server that served it";
    return answer;
}

JoinAnswer CallHostThrough(const DataSet& own, const std::string& server, const std::string& roomCode,
                           const StopCheck& stop) {
    JoinAnswer answer;
    RoomCode code;
    if (!ParseRoomCode(roomCode, code)) {
        answer.why = "the code is the room and the " + std::to_string(kMatchCodeDigits) +
                     " digits the host shows, as 7-482913";
        return answer;
    }
    void* context = const_cast<StopCheck*>(&stop);
    const int64_t deadline = NowMs() + kStepMs;
    web::PageMeeting lane;
    while (true) {
        lane = web::PageOpenMeeting({PageMeetingKind::JoinRoom, code.room, "", 0},
                                    static_cast<int>(std::max<int64_t>(1, deadline - NowMs())), Stopped, context);
        // The host's lane is taken while it still hangs up on its last
        // caller: it waits again in a moment.
        if (lane.status != web::PageMeetStatus::kRefused || lane.error != "TAKEN" || NowMs() + 250 >= deadline) {
            break;
        }
        web::PageWait(250);
        if (stop && stop()) {
            lane.status = web::PageMeetStatus::kCancelled;
            break;
        }
    }
    if (lane.status != web::PageMeetStatus::kPaired) {
        web::PageMeetingClose(lane);
        answer.stopped = lane.status == web::PageMeetStatus::kCancelled;
        const bool refused = lane.status == web::PageMeetStatus::kRefused;
        answer.why = answer.stopped ? "the call was stopped"
                     : refused      ? RoomRefusal(server, code.room, lane.error)
                                    : "the meeting server " + server + ": " + lane.error;
        return answer;
    }
    const std::string ticket = lane.ticket;
    CallThroughRoom(answer, Connection(web::PageMeetingRelease(lane), "the host through " + server), own, server,
                    code, ticket, stop);
    return answer;
}

}  // namespace kx::menu
