#include "video/pages.h"

#include <cstring>

namespace kx {

void CopyPage(const ScreenPage& source, ScreenPage& destination) {
    std::memcpy(destination.data(), source.data(), kPageSize);
}

void DrawSprite(int x, int y, const SpriteBank& bank, int picture, ScreenPage& page) {
    // Picture numbers come from pose + step, headings and the link; a number
    // outside the bank names no picture and must not read past it.
    if (picture < 0 || picture >= kPicturesPerBank) {
        return;
    }
    const uint8_t* data = bank.data() + static_cast<size_t>(picture) * kPictureBytes;
    const int width = (data[0] | (data[1] << 8)) / 8;
    const int height = data[2];
    const uint8_t* pixels = data + 4;
    // The target offset is linear, so a picture off the left or right side
    // continues on the neighbouring row, as it always did. Only bytes outside
    // the page itself are skipped.
    long offset = static_cast<long>(y) * kScreenWidth + x;
    int consumed = 0;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            // A picture is at most 100 bytes; wider or taller headers would
            // read into the next picture, never past the bank.
            if (consumed >= kPictureBytes - 4) {
                return;
            }
            const uint8_t v = pixels[consumed++];
            const long target = offset + c;
            if (v != 0 && target >= 0 && target < kPageSize) {
                page[static_cast<size_t>(target)] = v;
            }
        }
        offset += kScreenWidth;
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
