#pragma once

// kx's link through a room of a meeting server: KX_COMn=meet:HOST:PORT,
// and KX_COMn_MEET="host ROOM TICKET" or "join ROOM TICKET", which the
// front-end that opened or joined the room passes on. kx takes lane 1 of
// the room; the front-ends talk on lane 0.

#include <string>

#include "platform/port/meeting_client.h"

namespace kx {

constexpr int kGameLane = 1;

// Reads "host ROOM TICKET" or "join ROOM TICKET" into the ask for the
// game's lane of the room on server; false with why.
bool ParseMeetSetting(const std::string& server, const std::string& text, MeetingAsk& ask, bool& host,
                      std::string& why);

// The same, from the environment: variable is "KX_COM1", its setting is
// KX_COM1_MEET.
bool ReadMeeting(const std::string& variable, const std::string& server, MeetingAsk& ask, bool& host,
                 std::string& why);

// "host 7 TICKET": what a front-end puts in KX_COMn_MEET.
std::string MeetSetting(bool host, uint32_t room, const std::string& ticket);

}  // namespace kx
