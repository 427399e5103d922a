#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/read_notes.h"
#include "platform/palette.h"
#include "state/game_state.h"

namespace kx {

// Each file format has its reader and its writer side by side, so that the
// game and the tools agree on it.

void LoadPictureBank(GameState& game, const std::string& file, int bank);
// The bank image of a picture bank file's bytes copied over the start of
// target; gives the number of data bytes its header announced. `file` names
// it in the error.
size_t DecodePictureBank(const std::string& file, const std::string& bytes, SpriteBank& target);
// A whole bank as a picture bank file: header and all 4162 bytes.
std::string EncodePictureBank(const SpriteBank& bank);

// A 10 x 10 picture's colour numbers, row by row; 0 is transparent.
using PicturePixels = std::array<uint8_t, 100>;
// Sets picture `picture` of the bank, with the width and height words the
// game draws it by.
void PutPicture(SpriteBank& bank, int picture, const PicturePixels& pixels);
// The pixels of picture `picture` of the bank as PutPicture lays them,
// whatever its width and height words say.
PicturePixels PictureAt(const SpriteBank& bank, int picture);

// Reads "GRADIENT.PAL" (created empty when missing) and sets the colour table.
void LoadPalette(GameState& game);
// The colours of a palette file's bytes; with notes, also what in them the
// game reads other than written.
ColourTable DecodePalette(const std::string& bytes, ReadNotes* notes = nullptr);
std::string EncodePalette(const ColourTable& table);

// With notes, also tells what the map's fields give other than written.
void LoadMap(GameState& game, const std::string& file, ReadNotes* notes = nullptr);
// The map of game.tileMap as 20 lines of 32 comma-separated tile numbers.
std::string EncodeMap(const GameState& game);

}  // namespace kx
