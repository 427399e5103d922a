#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/picture_scaler.h"

// The score table that the window lays over the picture while F1 is held,
// in the game's own 8 x 8 letters. It is an image of its own: the display
// page never sees it.

namespace kx {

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

// "1st", "2nd", "3rd", "4th", ..., "11th", ...
std::string PlaceName(int place);

// An image laid over the window's picture or beside it: ARGB with alpha,
// row by row.
struct ScoreTableImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    bool operator==(const ScoreTableImage&) const = default;
};

// Colours the people's fighters are marked in, on the map and in the table.
constexpr uint32_t kFirstPersonMark = 0xFFFFD800u;
constexpr uint32_t kSecondPersonMark = 0xFF40E0FFu;

// One line per fighter, best first: the person's mark (P1, P2), place,
// standing picture, name and score; under a heading line when one is given
// (the time left). Empty when there are no fighters.
ScoreTableImage DrawScoreTable(const std::vector<Standing>& standings, const ArgbColours& colours,
                               const std::string& heading = "");

}  // namespace kx
