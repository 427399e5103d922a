/*
 * Looks through a finished bank for pictures that would misbehave in play and reports them as
 * notes, without changing the bank or refusing it. The shape check reads the raw header bytes,
 * while the two colour checks share one search for the lethal colours and differ in which pictures
 * may contain them. Every check walks the bank in order and gives a picture at most one note,
 * carrying its number counted from 0.
 */
#include "kx_tool/bank_checks.h"

#include <string>

#include "config/asset_files.h"

namespace kx::tool {

namespace {

// The lethal colour a picture uses, or 0.
int LethalColourIn(const SpriteBank& bank, int picture) {
    // Stops at the first lethal pixel, so a picture with both colours is reported under the one
    // met first.
    for (const uint8_t pixel : PictureAt(bank, picture)) {
        if (pixel == kLethalColourA || pixel == kLethalColourB) {
            return pixel;
        }
    }
    // Zero can mean "none" only because neither lethal colour is number 0.
    return 0;
}

std::string PictureName(int picture) { return "picture " + std::to_string(picture); }

}  // namespace

// An empty result means that every header reads as 10 x 10.
ReadNotes PictureShapeNotes(const SpriteBank& bank) {
    ReadNotes notes;
    for (int n = 0; n < kPicturesPerBank; ++n) {
        const uint8_t* data = bank.data() + static_cast<size_t>(n) * kPictureBytes;
        // The header words are stored low byte first.
        const int widthWord = data[0] | (data[1] << 8);
        const int heightWord = data[2] | (data[3] << 8);
        // The width word counts eight per pixel, so 80 means 10; the division drops any remainder.
        const int width = widthWord / 8;
        // Only the low byte of the height word counts: 266 (0x010A) still gives 10.
        const int height = heightWord & 0xFF;
        if (width != 10 || height != 10) {
            // The product decides the wording: 0 x 10 draws nothing, 12 x 10 needs 120 bytes and
            // runs past the picture's 100, and 5 x 10 uses the first 50.
            const int count = width * height;
            const std::string drawn = count == 0   ? "it is not drawn at all"
                                      : count > 100 ? "it is drawn so, reading on into the bytes of the pictures after it"
                                                    : "it is drawn so, from the first " + std::to_string(count) +
                                                          " of its 100 pixels";
            notes.push_back({static_cast<size_t>(n), PictureName(n),
                             "its header gives " + std::to_string(width) + " x " + std::to_string(height) +
                                 " pixels (words " + std::to_string(widthWord) + ", " +
                                 std::to_string(heightWord) + "), not 10 x 10: " + drawn});
        }
    }
    return notes;
}

ReadNotes FighterBankNotes(const SpriteBank& bank) {
    ReadNotes notes;
    for (int n = 0; n < kPicturesPerBank; ++n) {
        const int lethal = LethalColourIn(bank, n);
        if (lethal == 0) {
            continue;
        }
        // Pictures 32 to 35 are the shots, where a lethal colour hurts others; in any other
        // picture it kills the fighter wearing it.
        const bool shot = n >= 32 && n <= 35;
        notes.push_back({static_cast<size_t>(n), PictureName(n),
                         "uses the lethal colour " + std::to_string(lethal) +
                             (shot ? ": the fighter's shots kill whoever they are drawn over, and with "
                                     "UNFAIRFIRE blow up at once"
                                   : ": the fighter dies from its own picture as soon as it shows it")});
    }
    return notes;
}

// Both ends of the range are included and counted from 0, so the caller must first subtract 1 from
// numbers counted from 1.
ReadNotes TileBankNotes(const SpriteBank& bank, int explodeFirst, int explodeLast) {
    ReadNotes notes;
    for (int n = 0; n < kPicturesPerBank; ++n) {
        const bool explosion = n >= explodeFirst && n <= explodeLast;
        const int lethal = LethalColourIn(bank, n);
        // One pixel of either colour is enough for an explosion picture to pass.
        if (explosion && lethal == 0) {
            notes.push_back({static_cast<size_t>(n), PictureName(n),
                             "is an explosion picture without the lethal colours 90 or 92: blasts drawn "
                             "with it kill nobody"});
        } else if (!explosion && lethal != 0) {
            notes.push_back({static_cast<size_t>(n), PictureName(n),
                             "uses the lethal colour " + std::to_string(lethal) +
                                 " but is no explosion picture: a fighter that touches it where it is "
                                 "drawn dies"});
        }
    }
    return notes;
}

}  // namespace kx::tool
