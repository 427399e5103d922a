#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state/game_state.h"

namespace kx::tool {

// What happened in a match, found by looking at it at the start of every
// frame of its playback.
struct TimelineEvent {
    uint32_t frame = 0;
    std::string text;
};

struct TimelineWatch {
    std::vector<TimelineEvent> events;
    std::vector<int16_t> pending;  // pendingKills as last seen
    std::vector<int16_t> poses;
    int16_t popUpTimer = 0;
    bool started = false;
};

// Notes what changed since the last frame: kills (and whether a blast of
// the killer was in the victim's cell), deaths nobody is credited with,
// bonuses appearing, taken and gone.
void WatchFrame(TimelineWatch& watch, const GameState& game, uint32_t frame);

// A fighter's name as the timeline shows it: trimmed, or "fighter N".
std::string FighterName(const GameState& game, int i);

// "1:02.5" for a frame.
std::string MatchTime(uint32_t frame);

}  // namespace kx::tool
