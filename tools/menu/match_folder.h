#pragma once

#include <string>
#include <vector>

#include "config/match_config.h"
#include "menu/data_set.h"

namespace kx::menu {

// Where a match is played: a folder of the data folder's own, holding the
// match's KX.DAT beside links to the data files. The data set's own KX.DAT
// is only ever read.
std::string MatchFolderOf(const DataSet& set);
// Where a joined linked match is played: the same, plus the files received
// from the host, kept there for the next match.
std::string JoinFolderOf(const DataSet& set);

// Writes the match folder for these settings and reads it as kx would.
// Gives what kx would refuse the match for, one line each; empty when the
// match can start. Throws FatalError when the folder cannot be written.
std::vector<std::string> PrepareMatch(const DataSet& set, const MatchSettings& settings);
// The same in another match folder of the data folder.
std::vector<std::string> PrepareMatch(const DataSet& set, const MatchSettings& settings,
                                      const std::string& folder);

}  // namespace kx::menu
