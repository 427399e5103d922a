/*
 * Turns the text of a _MEET setting into a filled MeetingAsk for the game's lane, and writes that
 * text for the opposite direction. ReadMeeting fetches the variable and hands it to
 * ParseMeetSetting, which checks every word before it writes to ask or host, so a false return
 * leaves both as they were and sets only why.
 */
#include "platform/port/meet_setting.h"

#include <cstdlib>
#include <sstream>

#include "platform/port/tcp_address.h"
#include "state/shown_bytes.h"

namespace kx {

namespace {

bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool IsTicket(const std::string& text) {
    return text.size() >= 16 && text.size() <= 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

bool ParseMeetSetting(const std::string& server, const std::string& text, MeetingAsk& ask, bool& host,
                      std::string& why) {
    std::string h;
    std::string p;
    if (!SplitHostPort(server, h, p)) {
        why = ShowBytes(server) + " is no meeting server: meet:HOST:PORT";
        return false;
    }
    std::istringstream in(text);
    std::string side;
    std::string room;
    std::string ticket;
    std::string more;
    in >> side >> room >> ticket >> more;
    // room[0] is reached only after AllDigits has ruled out an empty room. At most nine digits
    // keep the number within 32 bits, so strtoul and the cast below lose nothing; "0" and "007"
    // both fall to the leading-zero test.
    if ((side != "host" && side != "join") || !AllDigits(room) || room.size() > 9 || room[0] == '0' ||
        !IsTicket(ticket) || !more.empty()) {
        why = ShowBytes(text) + " is not \"host ROOM TICKET\" nor \"join ROOM TICKET\"";
        return false;
    }
    host = side == "host";
    ask.server = server;
    ask.kind = host ? MeetingKind::HostLane : MeetingKind::JoinLane;
    ask.room = static_cast<uint32_t>(std::strtoul(room.c_str(), nullptr, 10));
    ask.ticket = ticket;
    ask.lane = kGameLane;
    return true;
}

bool ReadMeeting(const std::string& variable, const std::string& server, MeetingAsk& ask, bool& host,
                 std::string& why) {
    const char* setting = std::getenv((variable + "_MEET").c_str());
    // A variable set to nothing counts as unset.
    if (setting == nullptr || *setting == '\0') {
        why = variable + "=meet:" + ShowBytes(server) + " needs " + variable + "_MEET (host or join, the room, the ticket)";
        return false;
    }
    if (!ParseMeetSetting(server, setting, ask, host, why)) {
        why = variable + "_MEET: " + why;
        return false;
    }
    return true;
}

std::string MeetSetting(bool host, uint32_t room, const std::string& ticket) {
    return std::string(host ? "host " : "join ") + std::to_string(room) + " " + ticket;
}

}  // namespace kx
