#pragma once

#include <string>
#include <vector>

namespace kx::menu {

// Every match played through the front-end, one line a fighter, in the
// data folder. Lines are only ever added.
constexpr const char* kLeagueFile = "kx-results.csv";

struct LeagueLine {
    std::string when;   // 2026-12-14 20:15:03, local time
    std::string mode;   // single PC, hot seat, host, join
    std::string arena;  // the map file
    int seconds = 0;
    std::string fighter;
    bool person = false;  // a person steered it, not the computer
    int score = 0;
    int place = 0;
};

// Adds the lines of one match to the end of the file, with the column names
// first when the file is new. A last line cut short (by a crash or a full
// disk) is ended first, so the new lines stand on lines of their own.
// Throws FatalError when the file cannot be written.
void AppendToLeague(const std::string& file, const std::vector<LeagueLine>& lines);

// The lines of the file that read whole; damaged ones are passed over.
std::vector<LeagueLine> ReadLeague(const std::string& file);

struct LeagueTotal {
    std::string fighter;
    int matches = 0;
    int wins = 0;  // first place, shared or not
    int totalScore = 0;
    double averageScore = 0;
};

// Per fighter, most wins first, then the best average.
std::vector<LeagueTotal> LeagueTotals(const std::vector<LeagueLine>& lines);

// How many matches the lines hold.
int MatchCount(const std::vector<LeagueLine>& lines);

// Empties the league: the file is removed.
void ClearLeague(const std::string& file);

// One line of the file, and back; false for a damaged line.
std::string LeagueRow(const LeagueLine& line);
bool ParseLeagueRow(const std::string& row, LeagueLine& line);

}  // namespace kx::menu
