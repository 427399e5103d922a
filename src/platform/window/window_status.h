#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kx {

// What the window tells the person around the game's picture. Nothing here
// reaches the picture itself, the scores or the link.

// A note on what the program is waiting for (the other side of a link),
// for the window's title; empty once it no longer waits.
void WindowSetWaitingNote(const std::string& note);
const std::string& WindowWaitingNote();

// One fighter's line of the standings.
struct Standing {
    int16_t fighter = 0;
    int16_t place = 0;  // 1 for the best; equal scores share a place
    int16_t score = 0;
    std::string name;   // printable, never empty
    int16_t person = 0;  // 1: the first person's fighter, 2: the second's, 0: none
    int16_t x = 0;       // where the fighter was drawn in the frame shown
    int16_t y = 0;
    std::array<uint8_t, 100> picture{};  // its standing picture; colour 0 is clear
};

// The standings of the frame just shown, best first.
void WindowSetStandings(const std::vector<Standing>& standings);
const std::vector<Standing>& WindowStandings();

// The window's title: the waiting note, the time left and where the people
// stand, e.g. "kx - 2:41 left - you: 4, 2nd of 7".
std::string WindowTitle();

// "1st", "2nd", "3rd", "4th", ..., "11th", ...
std::string PlaceName(int place);

// Whether the score table is shown over the picture (while F1 is held).
void WindowShowScoreTable(bool shown);
bool WindowScoreTableShown();

// Prints the final standings table on the standard output.
void ReportFinalStandings(const std::string& table);

}  // namespace kx
