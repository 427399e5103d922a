#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/score_table.h"

// Lines of text in the 8 x 8 font as an image of their own, for what a
// window shows beside or over its picture.

namespace kx {

struct TextLine {
    std::string text;
    uint32_t colour = 0xFFFFFFFFu;  // ARGB
};

// One line every 10 pixels, each centred, on a background that reaches 2
// pixels beyond the letters (ARGB with alpha; 0 is clear). Empty when
// there are no lines.
ScoreTableImage DrawTextLines(const std::vector<TextLine>& lines, uint32_t background);

// Draws text into an image from (x, y), one 8 x 8 cell a character; what
// falls outside is left out.
void DrawText(ScoreTableImage& image, int x, int y, const std::string& text, uint32_t colour);

}  // namespace kx
