#pragma once

#include <string>

#include "config/match_config.h"
#include "menu/data_set.h"

namespace kx::menu {

// The settings of the last match, in the data folder, so that the next
// start offers them again.
constexpr const char* kRememberedFile = "kx-menu.cfg";

// The words a mode goes by on the command line, in the league and here.
const char* ModeWord(MatchMode mode);
bool ModeFromWord(const std::string& word, MatchMode& mode);

std::string EncodeRemembered(const MatchSettings& settings, const std::string& address);

// Lays the remembered values over settings, each only when it still fits
// the data set (a fighter that is still there, a map that still exists).
void ApplyRemembered(const std::string& text, const DataSet& set, MatchSettings& settings, std::string& address);

}  // namespace kx::menu
