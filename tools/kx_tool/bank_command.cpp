// kx-tool bank export|import: picture banks to and from PNG sheets.

#include <cstdio>
#include <string>

#include "config/asset_files.h"
#include "kx_tool/bank_checks.h"
#include "kx_tool/bank_sheet.h"
#include "kx_tool/commands.h"
#include "kx_tool/tool_common.h"
#include "platform/files.h"
#include "state/errors.h"

namespace kx::tool {

namespace {

// The palette named by --palette, else the GRADIENT.PAL beside `near`;
// false when there is none.
bool FindPalette(const Arguments& arguments, const std::string& near, ColourTable& table) {
    // A palette named on the command line wins, and the neighbouring file is then not even looked
    // for.
    if (arguments.Has("--palette")) {
        table = ReadPaletteFile(arguments.options.at("--palette"));
        return true;
    }
    // The name is simply appended, so the directory part has to bring its own separator, or be
    // empty.
    const std::string beside = DirectoryPart(near) + "GRADIENT.PAL";
    // A missing neighbour is no error here. The table stays untouched and the caller decides:
    // Export falls back to greys, Import goes on without a palette.
    if (!FileExists(beside)) {
        return false;
    }
    table = ReadPaletteFile(beside);
    return true;
}

// Gives each note a warning of its own, in the form "file: picture 7: what is wrong".
void WarnAll(const std::string& file, const ReadNotes& notes) {
    for (const ReadNote& note : notes) {
        Warn(file + ": " + note.where + ": " + note.what);
    }
}

// One picture, enlarged, on its own: for icons and previews.
std::string PicturePng(const SpriteBank& bank, int picture, int scale, const ColourTable& table) {
    // The picture is always taken as 10 x 10, whatever its header says.
    const int side = 10 * scale;
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * side);
    const PicturePixels data = PictureAt(bank, picture);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Integer division repeats each source pixel scale times in both directions: at scale
            // 3, x = 7 reads column 2, as do 6 and 8.
            pixels[static_cast<size_t>(y) * side + x] = data[(y / scale) * 10 + x / scale];
        }
    }
    return EncodeIndexedPng(side, side, pixels, ColourMapOf(table, true));
}

// Writes either one enlarged picture or the whole bank as a sheet. The warnings about short files
// and odd headers belong to the sheet alone, since the single picture returns before them.
int Export(int argc, char** argv) {
    const Arguments arguments = ParseArguments(argc, argv, 3, 2, {"--palette", "--picture", "--scale"});
    const std::string& bankFile = arguments.positional[0];
    const std::string& out = arguments.positional[1];
    SpriteBank bank{};
    // The length is kept for the sheet's check further down, because a short file is still
    // exported.
    const size_t length = DecodePictureBank(bankFile, ReadWholeFile(bankFile), bank);
    ColourTable table{};
    if (!FindPalette(arguments, bankFile, table)) {
        Warn(bankFile + ": no GRADIENT.PAL beside it and no --palette: the colours are shown as greys");
        table = GreyRamp();
    }
    if (arguments.Has("--picture")) {
        // Counted from 0, as in the notes of the bank checks.
        const int picture = IntegerOption(arguments, "--picture", 0, 0, kPicturesPerBank - 1);
        const int scale = IntegerOption(arguments, "--scale", 1, 1, 64);
        WriteOutput(out, PicturePng(bank, picture, scale, table));
        return 0;
    }
    // Reached only without --picture, so a lone --scale is refused rather than silently ignored.
    if (arguments.Has("--scale")) {
        throw UsageError{"--scale goes with --picture; a sheet is always drawn pixel for pixel"};
    }
    if (length < static_cast<size_t>(kBankBytes)) {
        Warn(bankFile + ": the file holds " + std::to_string(length) +
             " of the 4162 bytes of a bank; the rest reads as empty pictures");
    }
    // Only the number of notes is used here; the details of each header are not printed.
    ReadNotes shapes = PictureShapeNotes(bank);
    if (!shapes.empty()) {
        Warn(bankFile + ": " + std::to_string(shapes.size()) +
             " pictures are not 10 x 10; a sheet shows their 100 bytes as 10 x 10 and writes them back so");
    }
    WriteOutput(out, EncodeIndexedPng(kSheetWidth, kSheetHeight, DrawSheet(bank, table), ColourMapOf(table, true)));
    return 0;
}

// Turns a sheet back into a bank: read the sheet, match its colours to palette numbers, warn about
// doubtful pictures, then write. Warnings never stop the writing, but a wrong option does.
int Import(int argc, char** argv) {
    const Arguments arguments = ParseArguments(argc, argv, 3, 2, {"--palette", "--explode"}, {"--tiles"});
    const std::string& sheetFile = arguments.positional[0];
    const std::string& bankFile = arguments.positional[1];
    const PngPicture sheet = ReadPng(sheetFile);
    ColourTable table{};
    // The palette is looked for beside the bank to be written, not beside the sheet.
    const bool havePalette = FindPalette(arguments, bankFile, table);
    // The bank being replaced decides between numbers of one colour.
    SpriteBank previous{};
    bool havePrevious = false;
    if (FileExists(bankFile)) {
        try {
            DecodePictureBank(bankFile, ReadWholeFile(bankFile), previous);
            // Set only once decoding has succeeded; after a failure the half-filled bank must not
            // be used, and ReadSheet gets a null pointer instead.
            havePrevious = true;
        } catch (const FatalError&) {
            // Not a bank: nothing to keep from it, and it is written over.
        }
    }
    std::vector<std::string> guessed;
    // ReadSheet gets null for whichever of the palette and the old bank could not be found, and
    // lists in guessed the colours it had to choose a number for.
    const SpriteBank bank = ReadSheet(sheetFile, sheet, havePalette ? &table : nullptr,
                                      havePrevious ? &previous : nullptr, guessed);
    if (!guessed.empty()) {
        std::string list;
        for (const std::string& colour : guessed) {
            list += (list.empty() ? "" : ", ") + colour;
        }
        Warn(sheetFile + ": " + std::to_string(guessed.size()) +
             (guessed.size() == 1 ? " colour is" : " colours are") +
             " shown by several numbers of the palette and taken as the lowest: " + list);
    }
    if (arguments.Has("--tiles")) {
        // As EXPLODETILE writes them: counted from 1.
        int first = 37;
        // The defaults 37 and 40 are the demo tile set's explosion pictures 36 to 39, counted from
        // 1.
        int last = 40;
        if (arguments.Has("--explode")) {
            const std::string& range = arguments.options.at("--explode");
            // Both numbers must be read, in range and in order: "37" yields only one, and "40,37"
            // runs backwards. The count is tested first, so a half-read pair is never compared.
            if (std::sscanf(range.c_str(), "%d,%d", &first, &last) != 2 || first < 1 || last > 40 || first > last) {
                throw UsageError{"--explode takes two picture numbers from 1 to 40, as in 37,40"};
            }
        }
        // The check counts from 0, so 37,40 becomes 36 and 39.
        WarnAll(bankFile, TileBankNotes(bank, first - 1, last - 1));
    } else if (arguments.Has("--explode")) {
        throw UsageError{"--explode goes with --tiles"};
    } else {
        // Without --tiles the bank is judged as a fighter's, where no picture is expected to hold
        // a lethal colour.
        WarnAll(bankFile, FighterBankNotes(bank));
    }
    // Writing comes last, so a bad option or a sheet that fails to read leaves the old bank as it
    // was.
    WriteOutput(bankFile, EncodePictureBank(bank));
    return 0;
}

}  // namespace

// Hands over to Export or Import according to the action word after "bank".
int RunBank(int argc, char** argv) {
    return RunAction(argc, argv, "bank", {{"export", Export}, {"import", Import}});
}

}  // namespace kx::tool
