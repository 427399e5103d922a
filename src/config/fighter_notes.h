#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config/read_notes.h"
#include "state/game_state.h"

namespace kx {

struct UnmatchedEntry {
    size_t open = 0;
    std::string name;  // upper-cased, as the scan compares it
    int laterMatch = 0;  // the fighter that name addresses once the pass is over
};

// The notes of the fighter pass and what it remembers along the way.
struct FighterNotes {
    ReadNotes* notes = nullptr;
    std::map<std::string, size_t> valueSetAt;  // "fighter/KEY" -> its last entry
    std::map<int, size_t> namedAt;             // slot -> its last PLAYER entry
    std::vector<UnmatchedEntry> unmatched;
};

// [name.KEY=...] with text[keyStart, e) matching no key, for fighter j.
void NoteUnknownFighterKey(FighterNotes& fn, std::string_view text, size_t open, size_t keyStart,
                           size_t e, int j);
// A known key of fighter j with its value text[valueStart, f); key is
// SPRITEFILE, SPEED, LIFE, WEAPONNAME or WEAPONDATA=SUBKEY.
void NoteFighterValue(FighterNotes& fn, std::string_view text, size_t open, int j, std::string_view key,
                      size_t valueStart, size_t f);
// A WEAPONDATA sub-key text[subStart, c) that matches none.
void NoteUnknownSubKey(FighterNotes& fn, std::string_view text, size_t open, size_t subStart, size_t c);
// FREEZE, ROTATE or EXPLODEPASSWALLS, whose ":" is at c.
void NoteFlagSubKey(FighterNotes& fn, std::string_view text, size_t open, int j, std::string_view subKey,
                    size_t c);
// [PLAYER.name=n] with the name text[nameStart, e), noted before it is
// applied, so that the slot's old name is still there.
void NotePlayerEntry(FighterNotes& fn, const GameState& game, std::string_view text, size_t open,
                     size_t nameStart, size_t e, size_t f, int16_t slot);
// The entries no fighter took, now that every name is known, and names
// that two fighters share.
void NoteFighterOutcome(FighterNotes& fn, const GameState& game, std::string_view text);

}  // namespace kx
