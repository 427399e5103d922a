#pragma once

#include <string>

#include "config/match_config.h"
#include "menu/data_set.h"

namespace kx::menu {

// The settings of the last match, beside the league, so that the next
// start offers them again.
constexpr const char* kRememberedFile = "kx-menu.cfg";

// The words a mode goes by on the command line, in the league and here.
const char* ModeWord(MatchMode mode);
bool ModeFromWord(const std::string& word, MatchMode& mode);

std::string EncodeRemembered(const MatchSettings& settings, const std::string& address);

// The file's text; empty when there is none, or when it cannot be read
// (a folder, a pipe, a device, more than 16 MB), then with why in problem.
std::string ReadRemembered(const std::string& file, std::string& problem);
// Replaces the file whole; why not in a few words, empty when written.
std::string WriteRemembered(const std::string& file, const std::string& text);

// Lays the remembered values over settings, each only when it still fits
// the data set (a fighter that is still there, a map that still exists).
void ApplyRemembered(const std::string& text, const DataSet& set, MatchSettings& settings, std::string& address);

// The way linked matches went: the kx-server typed on the host or join
// screen, kept while the direct way is chosen, and whether it was chosen.
std::string EncodeWay(const std::string& server, bool throughServer);
// A server that is no HOST:PORT is left out, and with it the way through it.
void ApplyWay(const std::string& text, std::string& server, bool& throughServer);

}  // namespace kx::menu
