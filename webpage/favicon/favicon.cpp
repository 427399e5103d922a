// The page's icon, made when the page is built: the first fighter of the
// demo data set, facing the person, in the demo set's colours, three times
// its size on a 32 x 32 icon with a clear ground. Written as a .ico file of
// one 32-bit picture, which every browser shows.
//   kx-favicon FILE

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "demo_data/fighters.h"
#include "demo_data/palette.h"
#include "demo_data/roster.h"
#include "platform/files.h"
#include "platform/window/picture_scaler.h"

namespace {

constexpr int kIcon = 32;
constexpr int kScale = 3;
constexpr int kFacing = 14;  // walking down, its first step

void PutU16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void PutU32(std::string& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

std::string Icon() {
    using namespace kx;
    const demo::Picture face = demo::MakeFighterBank(demo::Roster().front())[kFacing];
    const ArgbColours colours = ToArgbColours(demo::DemoPalette());
    const int margin = (kIcon - demo::kSide * kScale) / 2;
    // Bottom row first, as the format keeps them; colour 0 is the clear ground.
    std::string pixels;
    for (int y = kIcon - 1; y >= 0; --y) {
        for (int x = 0; x < kIcon; ++x) {
            const int column = (x - margin) / kScale;
            const int row = (y - margin) / kScale;
            const bool inside = x >= margin && y >= margin && column < demo::kSide && row < demo::kSide;
            const uint8_t colour = inside ? face.At(column, row) : 0;
            PutU32(pixels, colour == 0 ? 0 : (0xFF000000u | colours[colour]));
        }
    }
    const std::string mask(kIcon * kIcon / 8, '\0');  // the alpha above says what is clear
    std::string picture;
    PutU32(picture, 40);         // the picture's header
    PutU32(picture, kIcon);
    PutU32(picture, kIcon * 2);  // the colours and the mask, one above the other
    PutU16(picture, 1);
    PutU16(picture, 32);
    for (int k = 0; k < 6; ++k) {
        PutU32(picture, 0);
    }
    picture += pixels + mask;
    std::string file;
    PutU16(file, 0);
    PutU16(file, 1);  // an icon
    PutU16(file, 1);  // of one picture
    file += static_cast<char>(kIcon);
    file += static_cast<char>(kIcon);
    file += std::string(2, '\0');
    PutU16(file, 1);
    PutU16(file, 32);
    PutU32(file, static_cast<uint32_t>(picture.size()));
    PutU32(file, 22);
    return file + picture;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kx-favicon FILE\n");
        return 2;
    }
    // Emscripten starts with a umask that lets no one read a new file.
    ::umask(022);
    try {
        kx::WriteFileAtomic(argv[1], Icon());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kx-favicon: %s\n", error.what());
        return 1;
    }
    return 0;
}
