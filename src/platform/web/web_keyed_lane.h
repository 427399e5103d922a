#pragma once

// The page's keyed link: the game's link over a lane of the room, proved
// and sealed exactly as a native kx's link through kx-server is, so that a
// page and a native kx play each other.

#include <string>

#include "platform/web/web_meeting.h"

namespace kx::web {
// Offers the next match the game's link over `lane` (lane 1 of the room, paired), proved with `key`
// (the match's key from GO) and sealed as a native kx's keyed link is; the room's host is the proof's
// listener. The proof runs when the game opens its port.
void OfferKeyedLane(PageMeeting lane, const std::string& key, bool roomHost);
}  // namespace kx::web
