#pragma once

#include <string>
#include <utility>
#include <vector>

#include "config/match_config.h"
#include "menu/data_set.h"
#include "menu/league.h"
#include "platform/window/window_status.h"

namespace kx::menu {

// The game program, by a path that never leads into a match folder:
// $KX_GAME (a name without a slash is looked for on PATH, in its absolute
// folders only; a path is taken from the current folder), or kx beside
// this program's own executable. Throws FatalError when there is none.
std::string FindGame();

struct MatchOutcome {
    bool played = false;             // KX2.DAT was written
    std::string error;               // kx's own line when it stopped, or why it could not start
    std::vector<Standing> standings;  // best first, when played
    double seconds = 0;              // from start to end of the kx process
    double playedSeconds = 0;        // of the match itself, before it ended (its replay tells)
    int matchSeconds = 0;            // the time it was set to last
    std::string replay;              // the match's replay, in the match folder; empty when none
};

// Runs kx in the match folder and waits for it; extra holds NAME=value
// settings of its environment. Never throws for what kx does. A stop
// signal from here on waits until the caller has recorded the match and
// calls ReleaseStops (stop_signals.h).
MatchOutcome RunMatch(const std::string& kx, const std::string& folder,
                      const std::vector<std::pair<std::string, std::string>>& extra = {});

// Plays the replay (a path inside folder) in kx's window and waits for
// it; empty when it played, else kx's own line.
std::string WatchReplay(const std::string& kx, const std::string& folder, const std::string& replay,
                        const std::vector<std::pair<std::string, std::string>>& extra = {});

// Whether a fighter's standing wins the match (IsWin of league.h).
bool Wins(const MatchOutcome& outcome, const Standing& standing);

// The league's lines for a match played.
std::vector<LeagueLine> LeagueLinesOf(const MatchOutcome& outcome, const MatchSettings& settings);

// The standings as kx prints them, with a heading naming the match.
std::string StandingsText(const MatchOutcome& outcome, const MatchSettings& settings);

}  // namespace kx::menu
