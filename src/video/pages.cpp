#include "video/pages.h"

#include <algorithm>
#include <cstring>

#include "platform/display.h"

namespace kx {

void CopyPage(const ScreenPage& source, ScreenPage& destination) {
    std::memcpy(destination.data(), source.data(), kPageSize);
}

// Where the source bytes are nonzero, 0xFF; elsewhere 0x00.
static inline uint64_t OpaqueMask(uint64_t s) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const uint64_t nonzero = (((s & kLow7) + kLow7) | s) & ~kLow7;
    return (nonzero >> 7) * 0xFF;
}

// Eight pixels at once: every nonzero source byte replaces its target byte.
static inline void BlendEight(const uint8_t* source, uint8_t* target) {
    uint64_t s = 0;
    std::memcpy(&s, source, 8);
    if (s == 0) {
        return;
    }
    const uint64_t mask = OpaqueMask(s);
    if (mask == ~uint64_t{0}) {
        std::memcpy(target, &s, 8);
        return;
    }
    uint64_t t = 0;
    std::memcpy(&t, target, 8);
    t = (t & ~mask) | (s & mask);
    std::memcpy(target, &t, 8);
}

// The last two pixels of a 10-pixel row.
static inline void BlendTwo(const uint8_t* source, uint8_t* target) {
    uint16_t s = 0;
    std::memcpy(&s, source, 2);
    if (s == 0) {
        return;
    }
    uint16_t t = 0;
    std::memcpy(&t, target, 2);
    const auto mask = static_cast<uint16_t>(OpaqueMask(s));
    t = static_cast<uint16_t>((t & ~mask) | (s & mask));
    std::memcpy(target, &t, 2);
}

// One row of n pixels, eight at a time where it can.
static inline void BlendRow(const uint8_t* pixels, uint8_t* target, int n) {
    int c = 0;
    for (; c + 8 <= n; c += 8) {
        BlendEight(pixels + c, target + c);
    }
    for (; c + 2 <= n; c += 2) {
        BlendTwo(pixels + c, target + c);
    }
    if (c < n && pixels[c] != 0) {
        target[c] = pixels[c];
    }
}

void DrawSprite(int x, int y, const SpriteBank& bank, int picture, ScreenPage& page) {
    // Picture numbers come from pose + step, headings and the link; a number
    // outside the bank names no picture and must not read past it.
    if (picture < 0 || picture >= kPicturesPerBank) {
        return;
    }
    const size_t base = static_cast<size_t>(picture) * kPictureBytes;
    const uint8_t* data = bank.data() + base;
    const int width = (data[0] | (data[1] << 8)) / 8;
    const int height = data[2];
    const uint8_t* pixels = data + 4;
    if (width <= 0 || height <= 0) {
        return;
    }
    // Width x height pixels are read in order, on into the following
    // pictures when a header asks for more than 100 (a 10 x 11 picture draws
    // a row made of the next picture's header and first pixels). The end of
    // the bank is the one bound: the old game read on past it.
    const long available = kBankBytes - static_cast<long>(base) - 4;
    const long count = std::min(static_cast<long>(width) * height, available);
    const int fullRows = static_cast<int>(count / width);
    const int rest = static_cast<int>(count % width);
    // The target offset is linear, so a picture off the left or right side
    // continues on the neighbouring row, as it always did. Only bytes outside
    // the page itself are skipped.
    const long first = static_cast<long>(y) * kScreenWidth + x;
    long last = first + static_cast<long>(fullRows) * kScreenWidth + rest - 1;
    if (fullRows > 0) {
        last = std::max(last, first + static_cast<long>(fullRows - 1) * kScreenWidth + width - 1);
    }
    if (first >= 0 && last < kPageSize) {
        // The common case, every frame for every fighter, shot and blast.
        uint8_t* target = page.data() + first;
        if (width == 10 && height == 10) {
            // Every picture of the game: rows of 8 + 2 pixels, unrolled.
            for (int r = 0; r < 10; ++r, target += kScreenWidth, pixels += 10) {
                BlendEight(pixels, target);
                BlendTwo(pixels + 8, target + 8);
            }
            return;
        }
        for (int r = 0; r < fullRows; ++r, target += kScreenWidth, pixels += width) {
            BlendRow(pixels, target, width);
        }
        BlendRow(pixels, target, rest);
        return;
    }
    for (long k = 0; k < count; ++k) {
        const long target = first + (k / width) * kScreenWidth + k % width;
        if (pixels[k] != 0 && target >= 0 && target < kPageSize) {
            page[static_cast<size_t>(target)] = pixels[k];
        }
    }
}

void CopyScreen(GameState& game, int source, int destination) {
    ScreenPage& frame = *game.framePage;
    ScreenPage& background = *game.backgroundPage;
    if (source == kBackgroundPage && destination == kFramePage) {
        CopyPage(background, frame);
    } else if (source == kFramePage && destination == kBackgroundPage) {
        CopyPage(frame, background);
    } else if (source == kBackgroundPage && destination == kDisplayPage) {
        DisplayCopyFrom(background);
    } else if (source == kFramePage && destination == kDisplayPage) {
        DisplayCopyFrom(frame);
    } else if (source == kDisplayPage && destination == kFramePage) {
        DisplayCopyTo(frame);
    } else if (source == kDisplayPage && destination == kBackgroundPage) {
        DisplayCopyTo(background);
    }
}

}  // namespace kx
