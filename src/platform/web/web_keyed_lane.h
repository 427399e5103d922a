#pragma once

// The game's link on the page over a paired lane of the meeting, under the
// key the host drew for the match: offered to the game before it starts
// (SerialOfferChannel), as the native link through a room is.

#include <string>

#include "platform/web/web_meeting.h"

namespace kx::web {

void OfferKeyedLane(PageMeeting lane, const std::string& key, bool roomHost);

}  // namespace kx::web
