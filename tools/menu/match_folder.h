#pragma once

#include <string>
#include <vector>

#include "config/match_config.h"
#include "menu/data_set.h"

namespace kx::menu {

// Where the front-end keeps its own files for a data folder: the league,
// the remembered settings and the match folders. The data folder itself
// when it can be written; else (a data set installed read-only) a folder
// of the player's own, $XDG_DATA_HOME/kx/NAME (~/.local/share/kx/NAME),
// one for each data folder.
struct FrontEndHome {
    std::string dir;
    bool inDataFolder = true;
    // Said on the screen: where the files are when not in the data folder,
    // or why they cannot be kept at all.
    std::string notice;
};

// Decided once for each data folder (an absolute path) while the program runs.
const FrontEndHome& HomeOf(const std::string& dataDir);
const FrontEndHome& HomeOf(const DataSet& set);
std::string LeagueFileOf(const DataSet& set);
std::string RememberedFileOf(const DataSet& set);
// The same for a data folder given by the player, as it is.
std::string LeagueFileIn(const std::string& dataDir);

// The player's own data folder, $XDG_DATA_HOME/kx (~/.local/share/kx),
// where the desktop's menu entry starts kx-menu; "" without a home folder.
std::string PlayersKxFolder();
// A path with ~ for the home folder, so that it fits a line of the screen.
std::string ShortPath(const std::string& path);

// Where a match is played: a folder of the front-end's own, holding the
// match's KX.DAT beside links to the data files. The data set's own KX.DAT
// is only ever read. Each front-end running takes a folder no other one
// uses (kx-match, else kx-match-2 ...) and keeps it while it runs. Throws
// FatalError when no folder can be made.
std::string MatchFolderOf(const DataSet& set);
// Where a joined linked match is played: the same (kx-joined ...), plus
// the files received from the host.
std::string JoinFolderOf(const DataSet& set);

// Where a match watched live is played and its replay kept (kx-watched
// ...): links to the data files, and no KX.DAT until the match brings one.
std::string PrepareWatchFolder(const DataSet& set);

// Whether a name of the data folder is one of the front-end's own files
// or folders, and no data of a match.
bool IsFrontEndName(const std::string& name);

// Writes the match folder for these settings and reads it as kx would.
// Gives what kx would refuse the match for, one line each; empty when the
// match can start. Throws FatalError when the folder cannot be written.
std::vector<std::string> PrepareMatch(const DataSet& set, const MatchSettings& settings);
// The same in another match folder.
std::vector<std::string> PrepareMatch(const DataSet& set, const MatchSettings& settings,
                                      const std::string& folder);

}  // namespace kx::menu
