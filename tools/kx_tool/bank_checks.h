#pragma once

#include "config/read_notes.h"
#include "state/game_state.h"

namespace kx::tool {

// What a bank's pictures will do in play that was probably not meant. Each
// note is about one picture ("picture 7").

// Pictures whose header is no 10 x 10 picture.
ReadNotes PictureShapeNotes(const SpriteBank& bank);

// A fighter drawn in a lethal colour is killed by its own picture: the
// game finds deaths by reading those colours back from the screen.
ReadNotes FighterBankNotes(const SpriteBank& bank);

// The tile set: explosion pictures first..last (counted from 0) must kill,
// and nothing else in it should.
ReadNotes TileBankNotes(const SpriteBank& bank, int explodeFirst, int explodeLast);

}  // namespace kx::tool
