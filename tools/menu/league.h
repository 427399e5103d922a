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
    int seconds = 0;    // the match's time
    std::string fighter;
    bool person = false;  // a person steered it, not the computer
    int score = 0;
    int place = 0;
    int played = -1;    // seconds played before it ended; -1: the whole time
    std::string match;  // the same on every line of one match, none other's
};

// A fresh name for a match: no two matches played share one, whichever
// front-end played them and however close together.
std::string NewMatchName();

// Adds the lines of one match to the end of the file in one piece, with the
// column names first when the file is new. A last line cut short (by a
// crash) is ended first, so the new lines stand on lines of their own; a
// write cut short (a full disk) is taken back whole. Front-ends adding at
// once take turns. Gives why not in a few words ("kx-results.csv is a
// directory, not a regular file"); empty when added.
std::string AddToLeague(const std::string& file, const std::vector<LeagueLine>& lines);
// The same; throws FatalError naming the file when it cannot.
void AppendToLeague(const std::string& file, const std::vector<LeagueLine>& lines);

// The lines of the file that read whole; damaged ones are passed over. A
// file that is not there is an empty league. One that cannot be read (a
// folder, a pipe, a device, more than 16 MB) is an empty league too, with
// why in *problem when given, else a FatalError.
std::vector<LeagueLine> ReadLeague(const std::string& file, std::string* problem = nullptr);

struct LeagueTotal {
    std::string fighter;
    int matches = 0;
    int wins = 0;  // first place, shared or not (see IsWin)
    int totalScore = 0;
    double averageScore = 0;
};

// Whether a first place wins: not with a score of 0 or less, nor in a match
// ended (Esc, the window closed, the other side gone) before half its time.
bool IsWin(const LeagueLine& line);

// Per fighter, most wins first, then the best average.
std::vector<LeagueTotal> LeagueTotals(const std::vector<LeagueLine>& lines);

// How many matches the lines hold: one for each match name (lines written
// before matches had names: one for each time, mode and arena).
int MatchCount(const std::vector<LeagueLine>& lines);

// Empties the league: the file is removed. Throws FatalError when it cannot be.
void ClearLeague(const std::string& file);

// One line of the file, and back; false for a damaged line.
std::string LeagueRow(const LeagueLine& line);
bool ParseLeagueRow(const std::string& row, LeagueLine& line);

}  // namespace kx::menu
