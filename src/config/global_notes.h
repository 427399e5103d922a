#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "config/read_notes.h"
#include "state/game_state.h"

namespace kx {

// How the value of a global key is taken.
enum class ValueForm { TwoCharacters, TileRange, UpToBrace, Flag };

// What the note taker remembers across the global pass.
struct GlobalNoteMemory {
    std::map<std::string, size_t, std::less<>> valueSetAt;  // key -> its last entry
    size_t playerTwoLinkedAt = std::string_view::npos;      // a PLAYERTWO that made the match linked
    bool linkNamed = false;                                 // MASTER, SLAVE or COMPORT seen
    size_t popUpsAt = std::string_view::npos;
    std::string popUpsValueNote;  // said only when pop-ups stay on
};

// An entry whose key (text[keyStart, e)) matches none; `knownWhenTrimmed`
// when it would match without the blanks around it.
void NoteUnknownGlobalKey(ReadNotes& notes, std::string_view text, size_t open, size_t keyStart,
                          size_t e, bool knownWhenTrimmed);

// A known key whose "=" is at e, noted before the game applies it, so that
// the state seen is the one the entry meets.
void NoteGlobalEntry(ReadNotes& notes, GlobalNoteMemory& memory, const GameState& game,
                     std::string_view text, size_t open, std::string_view key, ValueForm form,
                     size_t e);

// What the end of the pass undoes.
void NoteGlobalOutcome(ReadNotes& notes, const GlobalNoteMemory& memory, const GameState& game,
                       std::string_view text);

}  // namespace kx
