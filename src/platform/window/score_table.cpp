/*
 * Draws the standings as one ARGB image, line by line from the top, for the window to lay over its
 * picture. DrawScoreTable fixes the image's size from the number of lines before it draws
 * anything. Letters then go through DrawText and the small pictures through Put, and both leave
 * out what falls outside the image. The column positions are chained constants, so widening one
 * column moves those to its right and widens the image with it.
 */
#include "platform/window/score_table.h"

#include <algorithm>
#include <string>

#include "platform/window/text_image.h"

namespace kx {

namespace {

constexpr int kMargin = 4;
constexpr int kLineHeight = 12;
constexpr int kMarkColumn = kMargin;
// "P1" and a blank before the place, so that "P1  7TH" never reads as "17TH".
constexpr int kPlaceColumn = kMarkColumn + 3 * 8 + 2;
// The place has room for four letters, which "99th" just fills.
constexpr int kPictureColumn = kPlaceColumn + 4 * 8 + 2;
constexpr int kNameColumn = kPictureColumn + 14;
constexpr int kNameLetters = 19;
// Six letters hold the longest 16-bit score, "-32768".
constexpr int kScoreLetters = 6;
constexpr int kWidth = kNameColumn + (kNameLetters + 1 + kScoreLetters) * 8 + kMargin;
constexpr uint32_t kBackground = 0xD0000000u;
constexpr uint32_t kText = 0xFFFFFFFFu;

void Put(ScoreTableImage& image, int x, int y, uint32_t colour) {
    if (x >= 0 && x < image.width && y >= 0 && y < image.height) {
        image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)] = colour;
    }
}

}  // namespace

std::string PlaceName(int place) {
    const int lastTwo = place % 100;
    const int last = place % 10;
    const char* suffix = "th";
    // 11, 12 and 13 take "th" in spite of their last digit, in higher hundreds too: 111 gives
    // "111th", while 21 gives "21st".
    if (lastTwo < 11 || lastTwo > 13) {
        suffix = last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
    }
    return std::to_string(place) + suffix;
}

ScoreTableImage DrawScoreTable(const std::vector<Standing>& standings, const ArgbColours& colours,
                               const std::string& heading) {
    ScoreTableImage image;
    if (standings.empty()) {
        return image;
    }
    const int lines = static_cast<int>(standings.size()) + (heading.empty() ? 0 : 1);
    image.width = kWidth;
    // The last line needs no gap below it, hence the 2 taken off: three lines make 8 + 36 - 2 = 42
    // rows.
    image.height = 2 * kMargin + lines * kLineHeight - 2;
    image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), kBackground);
    int y = kMargin;
    if (!heading.empty()) {
        DrawText(image, (kWidth - static_cast<int>(heading.size()) * 8) / 2, y + 1, heading, kText);
        y += kLineHeight;
    }
    for (const Standing& s : standings) {
        const uint32_t colour = s.person == 1 ? kFirstPersonMark : s.person == 2 ? kSecondPersonMark : kText;
        if (s.person != 0) {
            DrawText(image, kMarkColumn, y + 1, "P" + std::to_string(s.person), colour);
        }
        DrawText(image, kPlaceColumn, y + 1, PlaceName(s.place), colour);
        for (int r = 0; r < 10; ++r) {
            for (int c = 0; c < 10; ++c) {
                const uint8_t pixel = s.picture[static_cast<size_t>(r * 10 + c)];
                if (pixel != 0) {
                    Put(image, kPictureColumn + c, y + r, colours[pixel]);
                }
            }
        }
        DrawText(image, kNameColumn, y + 1, s.name.substr(0, kNameLetters), colour);
        std::string score = std::to_string(s.score);
        // Blanks in front line up the last digits: 42 gets four of them. The min keeps the
        // unsigned subtraction from wrapping if a score ever had more than six letters.
        score.insert(0, static_cast<size_t>(kScoreLetters) - std::min<size_t>(score.size(), kScoreLetters), ' ');
        DrawText(image, kNameColumn + (kNameLetters + 1) * 8, y + 1, score, colour);
        y += kLineHeight;
    }
    return image;
}

}  // namespace kx
