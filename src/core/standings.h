#pragma once

#include <string>
#include <vector>

#include "platform/window/window_status.h"
#include "state/game_state.h"

namespace kx {

// Every fighter, best score first. Equal scores share a place and the next
// place counts every fighter above it ("1st, 1st, 3rd"); among equals the
// lower fighter number comes first.
std::vector<Standing> RankFighters(const GameState& game);

// Tells the window where everybody stands, once a frame.
void ReportStandings(const GameState& game);

// The table printed when the match is over: place, name and score, one
// line a fighter, the people's fighters marked.
std::string FinalStandingsTable(const std::vector<Standing>& standings);

}  // namespace kx
