// kx-tool palette export|import: GRADIENT.PAL to and from a GIMP palette or
// a PNG of 16 x 16 swatches.

#include <sstream>
#include <string>

#include "config/asset_files.h"
#include "kx_tool/commands.h"
#include "kx_tool/tool_common.h"
#include "platform/files.h"
#include "state/errors.h"

namespace kx::tool {

namespace {

constexpr int kSwatch = 16;  // pixels a side of one colour's swatch
// With 16 swatches of 16 pixels, the picture is 256 pixels a side.
constexpr int kSwatchesPerRow = 16;

// Writes the text form that ReadGimpPalette takes back: the four header lines are ones it checks
// or skips, and the "colour 18" after the three numbers is a label it does not read. The order of
// the lines alone carries the colour number.
std::string GimpPalette(const ColourTable& table, const std::string& name) {
    std::string text = "GIMP Palette\nName: " + name + "\nColumns: 16\n#\n";
    for (int i = 0; i < 256; ++i) {
        const ColourEntry& c = table[i];
        char line[64];
        std::snprintf(line, sizeof(line), "%3d %3d %3d\tcolour %d\n", EightBit(c.red), EightBit(c.green),
                      EightBit(c.blue), i);
        text += line;
    }
    return text;
}

std::string SwatchPng(const ColourTable& table) {
    const int side = kSwatch * kSwatchesPerRow;
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Integer division gives the swatch's row and column: the pixel at x 40, y 20 lies in
            // row 1, column 2, so it gets colour 1 * 16 + 2 = 18.
            pixels[static_cast<size_t>(y) * side + x] = static_cast<uint8_t>((y / kSwatch) * 16 + x / kSwatch);
        }
    }
    return EncodeIndexedPng(side, side, pixels, ColourMapOf(table, false));
}

// Expects values of 0..255; the casts would wrap 256 to 0. ReadGimpPalette checks the range first,
// and the bytes of a PNG pixel cannot leave it.
ColourEntry FromEightBit(int red, int green, int blue) {
    return ColourEntry{SixBit(static_cast<uint8_t>(red)), SixBit(static_cast<uint8_t>(green)),
                       SixBit(static_cast<uint8_t>(blue))};
}

// Colours are numbered by their order in the file, skipping blank lines, # lines and the Name and
// Columns headers. A file with fewer than 256 colours is accepted with a warning, one with more is
// refused.
ColourTable ReadGimpPalette(const std::string& file) {
    std::istringstream in(ReadWholeFile(file));
    std::string line;
    std::getline(in, line);
    // rfind with position 0 tests for a prefix, so a first line ending in a carriage return passes
    // too.
    if (line.rfind("GIMP Palette", 0) != 0) {
        throw FatalError(file + ": not a GIMP palette (its first line is not \"GIMP Palette\")");
    }
    ColourTable table{};
    int count = 0;
    // The first line is already consumed, so the loop's first line counts as 2 in messages.
    int lineNumber = 1;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#' || line.rfind("Name:", 0) == 0 || line.rfind("Columns:", 0) == 0) {
            continue;
        }
        std::istringstream fields(line);
        int red = -1;
        int green = -1;
        int blue = -1;
        // Read as int so that 300 or -5 is seen and refused instead of wrapping into a byte.
        // Whatever follows the third number, usually the colour's name, is ignored.
        if (!(fields >> red >> green >> blue) || red < 0 || red > 255 || green < 0 || green > 255 || blue < 0 ||
            blue > 255) {
            throw FatalError(file + ": line " + std::to_string(lineNumber) +
                             " is no colour of three numbers 0..255");
        }
        // Checked before the store: table has 256 entries, so count may reach 256 but never index
        // it.
        if (count == 256) {
            throw FatalError(file + ": more than 256 colours (line " + std::to_string(lineNumber) + ")");
        }
        table[count++] = FromEightBit(red, green, blue);
    }
    if (count < 256) {
        Warn(file + ": " + std::to_string(count) + " colours; colours " + std::to_string(count) +
             "..255 are black");
    }
    return table;
}

// Takes one pixel from each of the 16 x 16 swatches and ignores its alpha. The swatch size follows
// from the picture, so a scaled copy works too, down to 16 x 16 pixels, where a swatch is a single
// pixel.
ColourTable ReadSwatchPng(const std::string& file) {
    const PngPicture picture = ReadPng(file);
    if (picture.width % kSwatchesPerRow != 0 || picture.height % kSwatchesPerRow != 0) {
        throw FatalError(file + ": " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                         " pixels do not split into 16 x 16 swatches");
    }
    // For a 256 x 256 picture w and h are 16, and colour 18 is read at x = 2 * 16 + 8 = 40, y = 1
    // * 16 + 8 = 24.
    const int w = picture.width / kSwatchesPerRow;
    const int h = picture.height / kSwatchesPerRow;
    ColourTable table{};
    for (int i = 0; i < 256; ++i) {
        // The middle of each swatch, away from any grid a paint program drew.
        const int x = (i % 16) * w + w / 2;
        const int y = (i / 16) * h + h / 2;
        const Rgba& p = picture.pixels[static_cast<size_t>(y) * picture.width + x];
        table[i] = FromEightBit(p[0], p[1], p[2]);
    }
    return table;
}

int Export(int argc, char** argv) {
    const Arguments arguments = ParseArguments(argc, argv, 3, 2, {});
    const std::string& in = arguments.positional[0];
    const std::string& out = arguments.positional[1];
    const ColourTable table = ReadPaletteFile(in);
    if (EndsWith(out, ".gpl")) {
        // The palette is named after the input file without its folders. With no slash,
        // find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole name.
        WriteOutput(out, GimpPalette(table, in.substr(in.find_last_of('/') + 1)));
    } else if (EndsWith(out, ".png")) {
        WriteOutput(out, SwatchPng(table));
    } else {
        throw UsageError{"the output is a .gpl or a .png file"};
    }
    return 0;
}

// The reverse of Export: here the ending of the input chooses the reader, and the output's ending
// is not looked at. Both readers return a full table or throw, so nothing is written for a bad
// input.
int Import(int argc, char** argv) {
    const Arguments arguments = ParseArguments(argc, argv, 3, 2, {});
    const std::string& in = arguments.positional[0];
    const std::string& out = arguments.positional[1];
    if (EndsWith(in, ".gpl")) {
        WriteOutput(out, EncodePalette(ReadGimpPalette(in)));
    } else if (EndsWith(in, ".png")) {
        WriteOutput(out, EncodePalette(ReadSwatchPng(in)));
    } else {
        throw UsageError{"the input is a .gpl or a .png file"};
    }
    return 0;
}

}  // namespace

int RunPalette(int argc, char** argv) {
    return RunAction(argc, argv, "palette", {{"export", Export}, {"import", Import}});
}

}  // namespace kx::tool
