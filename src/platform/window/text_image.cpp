/*
 * Turns text into pixels of an ARGB image. DrawTextLines measures the longest line, fills the
 * image with the background and hands each line to DrawText. DrawText sets only the lit pixels of
 * a letter, so what the image already held stays visible between the strokes.
 */
#include "platform/window/text_image.h"

#include <algorithm>

#include "platform/window/font8x8.h"

namespace kx {

namespace {

constexpr int kRim = 2;
constexpr int kLineHeight = 10;

}  // namespace

void DrawText(ScoreTableImage& image, int x, int y, const std::string& text, uint32_t colour) {
    for (const char ch : text) {
        const Glyph& glyph = FontGlyph(ch);
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                const int px = x + c;
                const int py = y + r;
                // The highest bit of a glyph row is its leftmost pixel. The bounds are checked
                // pixel by pixel, so a letter across the edge is cut there, not dropped whole.
                if ((glyph[static_cast<size_t>(r)] & (0x80 >> c)) != 0 && px >= 0 && px < image.width && py >= 0 &&
                    py < image.height) {
                    image.pixels[static_cast<size_t>(py) * static_cast<size_t>(image.width) +
                                 static_cast<size_t>(px)] = colour;
                }
            }
        }
        x += 8;
    }
}

ScoreTableImage DrawTextLines(const std::vector<TextLine>& lines, uint32_t background) {
    ScoreTableImage image;
    if (lines.empty()) {
        return image;
    }
    size_t longest = 0;
    for (const TextLine& line : lines) {
        longest = std::max(longest, line.text.size());
    }
    image.width = static_cast<int>(longest) * 8 + 2 * kRim;
    // A line with empty text still takes its 10 rows, so it can serve as a spacer. Three lines
    // make 30 - 2 + 4 = 32 rows.
    image.height = static_cast<int>(lines.size()) * kLineHeight - 2 + 2 * kRim;
    image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), background);
    int y = kRim;
    for (const TextLine& line : lines) {
        const int x = (image.width - static_cast<int>(line.text.size()) * 8) / 2;
        DrawText(image, x, y, line.text, line.colour);
        y += kLineHeight;
    }
    return image;
}

}  // namespace kx
