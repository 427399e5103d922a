#include "demo_data/picture.h"

#include <stdexcept>

namespace kx::demo {

namespace {

constexpr int kBankImageBytes = kPictures * 104 + 2;

void PutWord(std::string& out, unsigned value) {
    out.push_back(static_cast<char>(value & 0xFFu));
    out.push_back(static_cast<char>((value >> 8) & 0xFFu));
}

}  // namespace

Picture FromArt(const Art& art, const Legend& legend) {
    Picture picture;
    for (int row = 0; row < kSide; ++row) {
        const std::string_view line = art[row];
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
            out.Set(kSide - 1 - row, column, picture.At(column, row));
        }
    }
    return out;
}

Picture Recolour(const Picture& picture, const std::map<uint8_t, uint8_t>& swaps) {
    Picture out = picture;
    for (uint8_t& pixel : out.pixels) {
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

std::string EncodeBank(const Bank& bank) {
    std::string out;
    out.reserve(7 + kBankImageBytes);
    out.push_back(static_cast<char>(0xFD));
    // Where the bank sat in memory when it was saved; the game ignores it.
    PutWord(out, 0x9000);
    PutWord(out, 0x0000);
    PutWord(out, kBankImageBytes);
    for (const Picture& picture : bank) {
        PutWord(out, kSide * 8);  // width in bits: 10 pixels of 8 bits
        PutWord(out, kSide);
        for (uint8_t pixel : picture.pixels) {
            out.push_back(static_cast<char>(pixel));
        }
    }
    PutWord(out, 0);  // the spare word
    return out;
}

}  // namespace kx::demo
