/*
 * Builds 10 by 10 pictures from text art and derives others from them by mirroring, turning,
 * recolouring and overlaying. Each operation returns a new picture and leaves its inputs alone, so
 * calls can be nested freely. Colour 0 ties them together: FromArt leaves it wherever the art has
 * a dot, and Overlay lets the lower picture show through there. BankImage finally packs the
 * finished pictures by number.
 */
#include "demo_data/picture.h"

#include <stdexcept>

namespace kx::demo {

Picture FromArt(const Art& art, const Legend& legend) {
    Picture picture;
    for (int row = 0; row < kSide; ++row) {
        const std::string_view line = art[row];
        // Checked before any character is read, so the column index below stays within the row.
        if (line.size() != kSide) {
            throw std::logic_error("art row \"" + std::string(line) + "\" is not 10 wide");
        }
        for (int column = 0; column < kSide; ++column) {
            const char c = line[column];
            if (c == '.') {
                continue;
            }
            const auto found = legend.find(c);
            if (found == legend.end()) {
                throw std::logic_error("art row \"" + std::string(line) + "\" uses '" +
                                       std::string(1, c) + "', which its legend lacks");
            }
            picture.Set(column, row, found->second);
        }
    }
    return picture;
}

Picture MirrorLeftRight(const Picture& picture) {
    Picture out;
    for (int row = 0; row < kSide; ++row) {
        for (int column = 0; column < kSide; ++column) {
            out.Set(kSide - 1 - column, row, picture.At(column, row));
        }
    }
    return out;
}

Picture TurnClockwise(const Picture& picture) {
    Picture out;
    for (int row = 0; row < kSide; ++row) {
        for (int column = 0; column < kSide; ++column) {
            // The old row, counted from the right edge, becomes the new column: the pixel at
            // column 9, row 4 moves to column 5, row 9.
            out.Set(kSide - 1 - row, column, picture.At(column, row));
        }
    }
    return out;
}

Picture Recolour(const Picture& picture, const std::map<uint8_t, uint8_t>& swaps) {
    Picture out = picture;
    for (uint8_t& pixel : out.pixels) {
        // Each pixel is looked up once, so swaps of 1 to 2 and 2 to 3 turn a 1 into 2, not 3.
        const auto found = swaps.find(pixel);
        if (found != swaps.end()) {
            pixel = found->second;
        }
    }
    return out;
}

Picture Overlay(const Picture& bottom, const Picture& top) {
    Picture out = bottom;
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        if (top.pixels[i] != 0) {
            out.pixels[i] = top.pixels[i];
        }
    }
    return out;
}

SpriteBank BankImage(const Bank& bank) {
    SpriteBank image{};
    for (int n = 0; n < kPictures; ++n) {
        PutPicture(image, n, bank[n].pixels);
    }
    return image;
}

}  // namespace kx::demo
