#include "platform/window/score_table.h"

#include <algorithm>
#include <string>

#include "platform/window/font8x8.h"

namespace kx {

namespace {

constexpr int kMargin = 4;
constexpr int kLineHeight = 12;
constexpr int kMarkColumn = kMargin;
constexpr int kPlaceColumn = kMarkColumn + 10;
constexpr int kPictureColumn = kPlaceColumn + 4 * 8 + 2;
constexpr int kNameColumn = kPictureColumn + 14;
constexpr int kNameLetters = 19;
constexpr int kScoreLetters = 6;
constexpr int kWidth = kNameColumn + (kNameLetters + 1 + kScoreLetters) * 8 + kMargin;
constexpr uint32_t kBackground = 0xD0000000u;
constexpr uint32_t kText = 0xFFFFFFFFu;

void Put(ScoreTableImage& image, int x, int y, uint32_t colour) {
    if (x >= 0 && x < image.width && y >= 0 && y < image.height) {
        image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)] = colour;
    }
}

void Text(ScoreTableImage& image, int x, int y, const std::string& text, uint32_t colour) {
    for (const char ch : text) {
        const Glyph& glyph = FontGlyph(ch);
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                if ((glyph[static_cast<size_t>(r)] & (0x80 >> c)) != 0) {
                    Put(image, x + c, y + r, colour);
                }
            }
        }
        x += 8;
    }
}

}  // namespace

std::string PlaceName(int place) {
    const int lastTwo = place % 100;
    const int last = place % 10;
    const char* suffix = "th";
    if (lastTwo < 11 || lastTwo > 13) {
        suffix = last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
    }
    return std::to_string(place) + suffix;
}

ScoreTableImage DrawScoreTable(const std::vector<Standing>& standings, const ArgbColours& colours) {
    ScoreTableImage image;
    if (standings.empty()) {
        return image;
    }
    image.width = kWidth;
    image.height = 2 * kMargin + static_cast<int>(standings.size()) * kLineHeight - 2;
    image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), kBackground);
    int y = kMargin;
    for (const Standing& s : standings) {
        const uint32_t colour = s.person == 1 ? kFirstPersonMark : s.person == 2 ? kSecondPersonMark : kText;
        if (s.person != 0) {
            Text(image, kMarkColumn, y + 1, std::to_string(s.person), colour);
        }
        Text(image, kPlaceColumn, y + 1, PlaceName(s.place), colour);
        for (int r = 0; r < 10; ++r) {
            for (int c = 0; c < 10; ++c) {
                const uint8_t pixel = s.picture[static_cast<size_t>(r * 10 + c)];
                if (pixel != 0) {
                    Put(image, kPictureColumn + c, y + r, colours[pixel]);
                }
            }
        }
        Text(image, kNameColumn, y + 1, s.name.substr(0, kNameLetters), colour);
        std::string score = std::to_string(s.score);
        score.insert(0, static_cast<size_t>(kScoreLetters) - std::min<size_t>(score.size(), kScoreLetters), ' ');
        Text(image, kNameColumn + (kNameLetters + 1) * 8, y + 1, score, colour);
        y += kLineHeight;
    }
    return image;
}

}  // namespace kx
