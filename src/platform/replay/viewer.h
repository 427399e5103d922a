#pragma once

#include <cstdint>
#include <string>

namespace kx {

// The person watching a replay in the window: Space pauses and goes on,
// Right held plays 4 times faster, . steps one frame while paused, Esc
// stops. P pauses too, and while watching a match live L catches up. The
// game's own keys come from the replay, never from here.

void ViewerReset(const std::string& replayName, uint32_t frames);
void ViewerKey(uint8_t code, bool down);
// Holds the frame about to start while paused, showing the picture and
// taking the window's events.
void ViewerFrameStarts(uint32_t frame);

// The clock as the game sees it while watching: microseconds from the
// real ones, running 4 times as fast while Right is held; and back, for
// how long to sleep.
int64_t ViewerClock(int64_t realUs);
int64_t ViewerRealTime(int64_t viewerUs);

// A watcher's own pace: 1, or how many times faster it catches up.
void ViewerSetSpeed(int64_t factor);

// "replay NAME - 0:42 of 3:00", with "paused" or "4x" when so.
std::string ViewerTitle();

// The seconds left of a match of matchSeconds at the frame shown, as its
// player's window counted them: by the frames played, so that a pause, a
// watcher's wait for the match or its catching up moves them no more than
// the picture.
int64_t ViewerSecondsLeft(int64_t matchSeconds);

// A frame of a replay as the time of its match, "0:42".
std::string ReplayClockText(uint32_t frame);

}  // namespace kx
