#pragma once

#include <string>
#include <utility>
#include <vector>

#include "menu/match_outcome.h"

namespace kx::menu {

// The game program, by a path that never leads into a match folder:
// $KX_GAME (a name without a slash is looked for on PATH, in its absolute
// folders only; a path is taken from the current folder), or kx beside
// this program's own executable. Throws FatalError when there is none.
std::string FindGame();

// Runs kx in the match folder and waits for it; extra holds NAME=value
// settings of its environment, and kx keeps the descriptors of keptFds
// open (they are closed here once it has them). Never throws for what kx
// does. A stop signal from here on waits until the caller has recorded
// the match and calls ReleaseStops (stop_signals.h).
MatchOutcome RunMatch(const std::string& kx, const std::string& folder,
                      const std::vector<std::pair<std::string, std::string>>& extra = {},
                      const std::vector<int>& keptFds = {});

// Plays the replay (a path inside folder) in kx's window and waits for
// it; empty when it played, else kx's own line.
std::string WatchReplay(const std::string& kx, const std::string& folder, const std::string& replay,
                        const std::vector<std::pair<std::string, std::string>>& extra = {});

// Watches a match live through the meeting server with its watch code
// (kx --watch SERVER CODE), in kx's window, in folder: the replay kept
// there (a path) once the match ended, or kx's line why not.
struct LiveWatch {
    std::string replay;
    std::string error;
};
LiveWatch WatchLive(const std::string& kx, const std::string& folder, const std::string& server,
                    const std::string& code, const std::vector<std::pair<std::string, std::string>>& extra = {});

}  // namespace kx::menu
