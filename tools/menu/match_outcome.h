#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "config/match_config.h"
#include "menu/data_set.h"
#include "menu/league.h"
#include "platform/window/window_status.h"

// What a match left in its folder, read the same way whether the game ran
// as a program of its own or in the front-end's page.

namespace kx::menu {

// NAME=value settings of the game's environment for a match.
using Environment = std::vector<std::pair<std::string, std::string>>;

struct MatchOutcome {
    bool played = false;             // KX2.DAT was written
    std::string error;               // kx's own line when it stopped, or why it could not start
    std::vector<Standing> standings;  // best first, when played
    double seconds = 0;              // from start to end of the game
    double playedSeconds = 0;        // of the match itself, before it ended (its replay tells)
    int matchSeconds = 0;            // the time it was set to last
    std::string replay;              // the match's replay, in the match folder; empty when none
    // Every caller a linked kx dropped at its game port, as it said it
    // ("KX_COM1: dropped 10.0.0.9:40112: it does not know KX_LINK_KEY").
    std::vector<std::string> dropped;
};

// The replays the game keeps in the match folder, by name.
std::set<std::string> ReplaysIn(const std::string& folder);

// Fills in outcome from the folder after a match: the standings when the
// game wrote its scores (scoresWritten and KX2.DAT there), the replay that
// is not among before, and how long the match was played (outcome.seconds
// when no replay tells).
void ReadOutcome(MatchOutcome& outcome, const std::string& folder, const std::set<std::string>& before,
                 bool scoresWritten);

// Whether a fighter's standing wins the match (IsWin of league.h).
bool Wins(const MatchOutcome& outcome, const Standing& standing);

// The league's lines for a match played.
std::vector<LeagueLine> LeagueLinesOf(const MatchOutcome& outcome, const MatchSettings& settings);

// The standings as kx prints them, with a heading naming the match.
std::string StandingsText(const MatchOutcome& outcome, const MatchSettings& settings);

}  // namespace kx::menu
