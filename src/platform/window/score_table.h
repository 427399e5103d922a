#pragma once

#include <cstdint>
#include <vector>

#include "platform/window/picture_scaler.h"
#include "platform/window/window_status.h"

// The score table that the window lays over the picture while F1 is held,
// in the game's own 8 x 8 letters. It is an image of its own: the display
// page never sees it.

namespace kx {

struct ScoreTableImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // ARGB with alpha, row by row
};

// Colours the people's fighters are marked in, on the map and in the table.
constexpr uint32_t kFirstPersonMark = 0xFFFFD800u;
constexpr uint32_t kSecondPersonMark = 0xFF40E0FFu;

// One line per fighter, best first: the person's mark, place, standing
// picture, name and score. Empty when there are no fighters.
ScoreTableImage DrawScoreTable(const std::vector<Standing>& standings, const ArgbColours& colours);

}  // namespace kx
