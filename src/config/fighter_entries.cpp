#include "config/fighter_entries.h"

#include <string_view>

#include "config/config_scan.h"
#include "config/fighter_notes.h"
#include "config/number_rule.h"
#include "state/errors.h"

namespace kx {

namespace {

constexpr size_t kNameWidth = 20;
constexpr size_t kWeaponNameWidth = 40;

std::string FixedWidth(std::string_view text, size_t width) {
    std::string field(text.substr(0, width));
    field.resize(width, ' ');
    return field;
}

// A stored name is addressed by the entry name upper-cased and padded to
// the stored name's first blank plus one. So a name of 20 letters (no
// blank) or one with a blank inside can be stored but never addressed, and
// an unnamed fighter (empty field) matches nothing.
bool NameMatches(const std::string& field, const std::string& entryName) {
    const size_t blank = field.find(' ');
    const size_t b = blank == std::string::npos ? 0 : blank + 1;
    return field == entryName + std::string(21 - b, ' ');
}

// The fighter the entry name addresses, the lowest number first; 0 if none.
int MatchFighter(const GameState& game, const std::string& entryName) {
    for (int j = 1; j <= game.maxPlayers && j < static_cast<int>(game.players.size()); ++j) {
        if (NameMatches(game.players[j].name, entryName)) {
            return j;
        }
    }
    return 0;
}

size_t ValueEnd(std::string_view text, size_t open, size_t p) {
    const size_t f = FindFrom(text, ']', p);
    if (f == std::string_view::npos) {
        FailEntry(text, open, "]");
    }
    return f;
}

void ApplyWeaponData(GameState& game, int j, std::string_view text, size_t open, size_t& p,
                     FighterNotes* fn) {
    const size_t c = FindFrom(text, ':', p);
    if (c == std::string_view::npos) {
        FailEntry(text, open, ":");
    }
    const std::string subKey = UpperLetters(TextBetween(text, p, c));
    PlayerRecord& fighter = game.players[j];
    // Flags are set by their entry; what follows the ":" is never read.
    int16_t* flag = nullptr;
    if (subKey == "EXPLODEPASSWALLS") {
        flag = &fighter.explodePassWalls;
    } else if (subKey == "FREEZE") {
        flag = &fighter.freeze;
    } else if (subKey == "ROTATE") {
        flag = &fighter.rotate;
    }
    if (flag != nullptr) {
        if (fn != nullptr) {
            NoteFlagSubKey(*fn, text, open, j, subKey, c);
        }
        *flag = 1;
        return;
    }
    int16_t* target = nullptr;
    if (subKey == "POWER") {
        target = &fighter.power;
    } else if (subKey == "DELAY") {
        target = &fighter.delay;
    } else if (subKey == "EXPLODE") {
        target = &fighter.explode;
    } else if (subKey == "SPEED") {
        target = &game.projectileSpeed[j];
    } else if (subKey == "DRUNK") {
        target = &fighter.drunk;
    } else if (subKey == "SPREAD") {
        target = &fighter.spread;
    } else {
        if (fn != nullptr) {
            NoteUnknownSubKey(*fn, text, open, p, c);
        }
        return;
    }
    p = c + 1;
    const size_t f = ValueEnd(text, open, p);
    if (fn != nullptr) {
        NoteFighterValue(*fn, text, open, j, "WEAPONDATA=" + subKey, p, f);
    }
    *target = ReadNumber(TextBetween(text, p, f));
}

// p is the first character after the "." and is left where the scan goes on.
void ApplyFighterEntry(GameState& game, int j, std::string_view text, size_t open, size_t& p,
                       FighterNotes* fn) {
    const size_t e = FindFrom(text, '=', p);
    if (e == std::string_view::npos) {
        FailEntry(text, open, "=");
    }
    const std::string key = UpperLetters(TextBetween(text, p, e));
    if (key == "WEAPONDATA") {
        p = e + 1;
        ApplyWeaponData(game, j, text, open, p, fn);
        return;
    }
    if (key != "SPRITEFILE" && key != "SPEED" && key != "LIFE" && key != "WEAPONNAME") {
        if (fn != nullptr) {
            NoteUnknownFighterKey(*fn, text, open, p, e, j);
        }
        return;
    }
    p = e + 1;
    const size_t f = ValueEnd(text, open, p);
    if (fn != nullptr) {
        NoteFighterValue(*fn, text, open, j, key, p, f);
    }
    const std::string_view value = TextBetween(text, p, f);
    PlayerRecord& fighter = game.players[j];
    if (key == "SPRITEFILE") {
        game.spriteFiles[j] = std::string(value);
    } else if (key == "SPEED") {
        fighter.speed = ReadNumber(value);
    } else if (key == "LIFE") {
        fighter.life = ReadNumber(value);
    } else {
        fighter.weaponName = FixedWidth(value, kWeaponNameWidth);
    }
}

// [PLAYER.name=n]; p is the first character after the "." and is left
// where the scan goes on.
void ApplyPlayerEntry(GameState& game, std::string_view text, size_t open, size_t& p, FighterNotes* fn) {
    const size_t e = FindFrom(text, '=', p);
    if (e == std::string_view::npos) {
        FailEntry(text, open, "=");
    }
    const std::string_view newName = TextBetween(text, p, e);
    const size_t nameStart = p;
    p = e + 1;
    const size_t f = ValueEnd(text, open, p);
    const int16_t slot = ReadNumber(TextBetween(text, p, f));
    if (fn != nullptr) {
        NotePlayerEntry(*fn, game, text, open, nameStart, e, f, slot);
    }
    // The fighter table ends at maxPlayers; a slot beyond it would be written
    // past the end.
    if (slot < 0 || slot > game.maxPlayers || slot >= static_cast<int>(game.players.size())) {
        throw FatalError("KX.DAT: entry \"" + EntryExcerpt(text, open) + "\" at byte " +
                         std::to_string(open + 1) + " names fighter " + std::to_string(slot) +
                         ", outside 0.." + std::to_string(game.maxPlayers));
    }
    game.players[slot].name = FixedWidth(UpperLetters(newName), kNameWidth);
}

}  // namespace

// Like the global pass, this one steps into values rather than past them, so
// a "[" inside a value opens another entry; files rely on that, so it stays.
void ReadFighterEntries(GameState& game, ReadNotes* notes) {
    FighterNotes noting;
    noting.notes = notes;
    FighterNotes* fn = notes != nullptr ? &noting : nullptr;
    const std::string_view text = game.configText;
    const size_t bound = text.size();  // configLength, bounded by the text itself
    for (size_t p = 0; p < bound; ++p) {
        if (text[p] != '[') {
            continue;
        }
        const size_t open = p;
        p = p + 1;
        const size_t d = FindFrom(text, '.', p);
        if (d == std::string_view::npos) {
            FailEntry(text, open, ".");
        }
        const std::string entryName = UpperLetters(TextBetween(text, p, d));
        const int j = MatchFighter(game, entryName);
        if (j != 0) {
            p = d + 1;
            ApplyFighterEntry(game, j, text, open, p, fn);
        } else if (entryName == "PLAYER") {
            p = d + 1;
            ApplyPlayerEntry(game, text, open, p, fn);
        } else if (fn != nullptr) {
            fn->unmatched.push_back({open, entryName, 0});
        }
    }
    if (fn != nullptr) {
        for (UnmatchedEntry& entry : fn->unmatched) {
            entry.laterMatch = MatchFighter(game, entry.name);
        }
        NoteFighterOutcome(*fn, game, text);
    }
}

}  // namespace kx
