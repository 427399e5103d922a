/*
 * Turns what the fighter pass meets into notes, each tied to the place of an entry, and leaves the
 * game state as it is. FighterNotes carries the memory between calls: where each value was last
 * set, where each slot was last named, and which entries found no fighter. PLAYER entries have to
 * be noted before they are applied, since the rename check compares with the slot's old name.
 * NoteFighterOutcome belongs after the whole pass, because it judges unmatched entries, shared
 * names and speeds left at 0 by the final state.
 */
#include "config/fighter_notes.h"

#include "config/config_scan.h"
#include "config/number_rule.h"

namespace kx {

namespace {

constexpr size_t kNameWidth = 20;
constexpr size_t kWeaponNameWidth = 40;

std::string Fighter(int j) { return "fighter " + std::to_string(j); }

// A "[" or a line end inside the value means that the "]" the scan found closes some later entry,
// not this one.
bool RunsOn(std::string_view value) {
    return value.find_first_of("[\r\n") != std::string_view::npos;
}

void Note(FighterNotes& fn, std::string_view text, size_t open, std::string what) {
    NoteEntry(*fn.notes, text, open, std::move(what));
}

// Entries are remembered under ids such as 3/SPEED. The place is overwritten after the note, so a
// third entry points back at the second, not the first.
void NoteRepeat(FighterNotes& fn, std::string_view text, size_t open, int j, std::string_view key) {
    const std::string id = std::to_string(j) + "/" + std::string(key);
    const auto seen = fn.valueSetAt.find(id);
    if (seen != fn.valueSetAt.end()) {
        Note(fn, text, open,
             std::string(key) + " of " + Fighter(j) + " is set again; the last one counts (the one before is at " +
                 BytePlace(seen->second) + ")");
    }
    fn.valueSetAt[id] = open;
}

// Takes off the blanks that fill up a stored name; a field of blanks alone gives an empty string.
std::string Trimmed(const std::string& field) {
    const size_t end = field.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : field.substr(0, end + 1);
}

// The fighter whose name holds a "." and begins with `name` up to it: the
// one an entry [NAME.X.KEY=...] was probably meant for. 0 if none.
int DottedNameFor(const GameState& game, const std::string& name) {
    for (int j = 1; j <= game.maxPlayers && j < static_cast<int>(game.players.size()); ++j) {
        const std::string& field = game.players[j].name;
        // The length test comes first so that field[name.size()] lies inside the field. The name
        // DR finds DR.X but not DRAKE, whose third character is no dot.
        if (field.size() > name.size() && field.compare(0, name.size(), name) == 0 && field[name.size()] == '.') {
            return j;
        }
    }
    return 0;
}

// A fighter walks SPEED pixels a frame (a computer fighter that times
// DIFFICULTY / 2) and its shots fly WEAPONDATA=SPEED: 0, which is what no
// entry leaves, moves nothing. Told only for a fighter its entries reach,
// and its walk only where this PC moves it.
void NoteStandingStill(FighterNotes& fn, const GameState& game, std::string_view text, int j) {
    // The slash keeps fighters apart: without it, 1 would also match the ids of fighter 12. The
    // map is sorted, so lower_bound lands on the first id with this prefix if there is one.
    const std::string prefix = std::to_string(j) + "/";
    const auto reached = fn.valueSetAt.lower_bound(prefix);
    if (reached == fn.valueSetAt.end() || reached->first.compare(0, prefix.size(), prefix) != 0) {
        return;
    }
    const auto tell = [&](std::string_view key, const std::string& effect) {
        // The note goes to the entry that set the value or, failing that, to the PLAYER entry that
        // named the fighter. With neither there is no place to point at, and nothing is said.
        const auto set = fn.valueSetAt.find(prefix + std::string(key));
        if (set != fn.valueSetAt.end()) {
            Note(fn, text, set->second, std::string(key) + " is 0: " + effect);
        } else if (fn.namedAt.count(j) != 0) {
            Note(fn, text, fn.namedAt[j],
                 Fighter(j) + " has no " + std::string(key) + " entry, so it is 0: " + effect);
        }
    };
    // The fighters the other PC of a link moves come with their places.
    const bool movedHere = j == game.playerOne ? true
                           : j == game.playerTwo ? game.tookGame != 0
                                                 : !(game.linked != 0 && game.master == 0);
    // The fighter playerOne counts as moved here in every case, playerTwo only in a hot seat, and
    // the rest unless this PC is linked without being master. The check of the shots below does
    // not depend on this.
    if (game.players[j].speed == 0 && movedHere) {
        tell("SPEED", Fighter(j) + " only walks on the spot");
    }
    if (game.projectileSpeed[j] == 0) {
        tell("WEAPONDATA=SPEED", "the shots of " + Fighter(j) + " never fly forward");
    }
}

}  // namespace

// The key reaches to the "=" at e; a "]" or a line end within it shows that this "=" lies beyond
// the entry.
void NoteUnknownFighterKey(FighterNotes& fn, std::string_view text, size_t open, size_t keyStart,
                           size_t e, int j) {
    const std::string_view key = TextBetween(text, keyStart, e);
    if (key.find_first_of("]\r\n") != std::string_view::npos) {
        Note(fn, text, open, RunsOnNote('=', "the entry", "its key", e) + " and matches nothing; ignored");
    } else {
        Note(fn, text, open, "unknown key " + Quoted(key) + " for " + Fighter(j) + "; ignored");
    }
}

void NoteFighterValue(FighterNotes& fn, std::string_view text, size_t open, int j, std::string_view key,
                      size_t valueStart, size_t f) {
    // Recorded before the early return below, so even a value that runs on counts as set for later
    // repeats and for NoteStandingStill.
    NoteRepeat(fn, text, open, j, key);
    const std::string_view value = TextBetween(text, valueStart, f);
    if (RunsOn(value)) {
        Note(fn, text, open, RunsOnNote(']', "the line or entry", "the value", f));
        return;
    }
    if (key == "SPRITEFILE") {
        if (!value.empty() && (value.front() == ' ' || value.back() == ' ')) {
            Note(fn, text, open, "the blanks around the file name " + Quoted(value) + " are part of it");
        }
    } else if (key == "WEAPONNAME") {
        // Exactly 40 characters still fit; the note starts at 41.
        if (value.size() > kWeaponNameWidth) {
            Note(fn, text, open, "the weapon name is cut to its first 40 characters");
        }
    } else {
        const std::string quirk = NumberQuirk(key, value);
        if (!quirk.empty()) {
            Note(fn, text, open, quirk);
        }
    }
}

void NoteUnknownSubKey(FighterNotes& fn, std::string_view text, size_t open, size_t subStart, size_t c) {
    const std::string_view subKey = TextBetween(text, subStart, c);
    if (subKey.find_first_of("]\r\n") != std::string_view::npos) {
        Note(fn, text, open,
             RunsOnNote(':', "the entry", "the WEAPONDATA key", c) + " and matches nothing; ignored");
    } else {
        Note(fn, text, open, "unknown WEAPONDATA key " + Quoted(subKey) + "; ignored");
    }
}

void NoteFlagSubKey(FighterNotes& fn, std::string_view text, size_t open, int j, std::string_view subKey,
                    size_t c) {
    // Without a closing "]" the value counts as empty. A value that runs on gets no note here.
    const size_t f = FindFrom(text, ']', c);
    const std::string_view value = TextBetween(text, c + 1, f == std::string_view::npos ? c + 1 : f);
    if (!RunsOn(value)) {
        const std::string quirk = FlagValueQuirk(std::string(subKey) + " for " + Fighter(j), value);
        if (!quirk.empty()) {
            Note(fn, text, open, quirk);
        }
    }
}

void NotePlayerEntry(FighterNotes& fn, const GameState& game, std::string_view text, size_t open,
                     size_t nameStart, size_t e, size_t f, int16_t slot) {
    const std::string_view name = TextBetween(text, nameStart, e);
    const std::string_view value = TextBetween(text, e + 1, f);
    const std::string quirk = NumberQuirk("the fighter's number", value);
    if (!quirk.empty() && !RunsOn(value)) {
        Note(fn, text, open, quirk);
    }
    // Only the first remark that fits the name is made, so a name of 25 characters that also holds
    // a blank is told only for its length. One of 19 characters goes on to the blank and dot
    // tests.
    if (RunsOn(name) || name.find(']') != std::string_view::npos) {
        Note(fn, text, open, RunsOnNote('=', "the entry", "the name", e));
    } else if (name.empty()) {
        Note(fn, text, open, "the name is empty: no entry can reach " + Fighter(slot));
    } else if (name.size() >= kNameWidth) {
        Note(fn, text, open,
             "the name has " + std::to_string(name.size()) +
                 " characters: it is stored, but no entry can reach a name of 20 or more; use at most 19");
    } else if (name.find(' ') != std::string_view::npos) {
        Note(fn, text, open, "the name " + Quoted(name) + " holds a blank: no entry can reach it");
    } else if (name.find('.') != std::string_view::npos) {
        Note(fn, text, open,
             "the name " + Quoted(name) + " holds a \".\": an entry's name ends at its first \".\", so no "
             "entry can reach it");
    }
    if (slot == 0) {
        Note(fn, text, open, "fighter 0 is no fighter: its entries are never read");
    }
    // The slot may be negative or too large, so both ends are checked before it indexes players.
    if (slot >= 0 && slot < static_cast<int>(game.players.size())) {
        // Brings the new name into the form of the stored ones, cut to 20, in capitals and filled
        // up with blanks, so bob after BOB is no rename.
        std::string field = UpperLetters(name.substr(0, kNameWidth));
        field.resize(kNameWidth, ' ');
        const auto before = fn.namedAt.find(slot);
        if (before != fn.namedAt.end() && game.players[slot].name != field) {
            Note(fn, text, open,
                 "renames " + Fighter(slot) + " (named at " + BytePlace(before->second) +
                     "): what was set stays, and later entries for the old name reach nobody");
        }
        fn.namedAt[slot] = open;
    }
}

void NoteFighterOutcome(FighterNotes& fn, const GameState& game, std::string_view text) {
    // Each entry gets the first reason that fits: its name ran on, its fighter was named later, a
    // dotted name begins with it, or no fighter has that name.
    for (const UnmatchedEntry& entry : fn.unmatched) {
        const int dotted = DottedNameFor(game, entry.name);
        if (RunsOn(entry.name) || entry.name.find(']') != std::string::npos) {
            Note(fn, text, entry.open, "no \".\" before the entry ends: its name runs on to the next \".\"; ignored");
        } else if (entry.laterMatch != 0) {
            Note(fn, text, entry.open,
                 "stands before the PLAYER entry that names " + Fighter(entry.laterMatch) +
                     " " + entry.name + "; ignored");
        } else if (dotted != 0) {
            Note(fn, text, entry.open,
                 "no fighter is named " + Quoted(entry.name) + ": " + Fighter(dotted) + " is named " +
                     Quoted(Trimmed(game.players[dotted].name)) +
                     ", and an entry's name ends at its first \".\"; ignored");
        } else {
            Note(fn, text, entry.open, "no fighter is named " + Quoted(entry.name) + "; ignored");
        }
    }
    for (int j = 2; j <= game.maxPlayers && j < static_cast<int>(game.players.size()); ++j) {
        // The search stops at the lowest k, so when fighters 1, 2 and 3 share a name, both 2 and 3
        // are told that entries go to 1. A fighter without a PLAYER entry is left out, as there is
        // no place to point at.
        for (int k = 1; k < j; ++k) {
            const std::string& name = game.players[j].name;
            if (!name.empty() && name == game.players[k].name && fn.namedAt.count(j) != 0) {
                Note(fn, text, fn.namedAt[j],
                     Fighter(j) + " has the name of " + Fighter(k) + ": every entry for it goes to " + Fighter(k));
                break;
            }
        }
    }
    for (int j = 1; j <= game.maxPlayers && j < static_cast<int>(game.players.size()); ++j) {
        NoteStandingStill(fn, game, text, j);
    }
}

}  // namespace kx
