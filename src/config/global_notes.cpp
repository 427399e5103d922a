/*
 * Tells where the global pass passes an entry over or reads it differently from how it looks; it
 * writes only the notes and its own memory. An entry goes to NoteUnknownGlobalKey or to
 * NoteGlobalEntry, which picks the check by the form of the value. GlobalNoteMemory links entries
 * that affect one another, such as PLAYERTWO and TOOKGAME. NoteGlobalEntry has to run before its
 * entry is applied, and NoteGlobalOutcome after the pass has settled the pop-ups.
 */
#include "config/global_notes.h"

#include "config/config_scan.h"
#include "config/number_rule.h"

namespace kx {

namespace {

constexpr size_t kNone = std::string_view::npos;

bool RunsOn(std::string_view value) { return value.find_first_of("{\r\n") != std::string_view::npos; }

bool IsFileKey(std::string_view key) { return key == "TILESET" || key == "MAP"; }

// Looks at the same two characters the option reader takes, then at the value up to "}", which may
// be longer or shorter. {DIFFICULTY=123} reads 12 and is told as cut; {DIFFICULTY=4} reads "4}"
// and gets the advice to write two digits. The test for no number comes first, since the other
// notes state the number that was read.
void NoteTwoCharacters(ReadNotes& notes, std::string_view text, size_t open, std::string_view key,
                       size_t p) {
    const std::string_view read = TextBetween(text, p, p + 2);
    const size_t f = FindFrom(text, '}', p);
    const std::string_view value = TextBetween(text, p, f == kNone ? text.size() : f);
    const std::string gives = std::string(key) + " is " + std::to_string(ReadNumber(read));
    if (!HowNumberReads(read).found) {
        NoteEntry(notes, text, open, Quoted(read) + " holds no number: " + std::string(key) + " is 0");
    } else if (value.size() > 2 && !RunsOn(value)) {
        NoteEntry(notes, text, open, "only the two characters " + Quoted(read) + " are read: " + gives);
    } else if (value.size() < 2) {
        NoteEntry(notes, text, open,
                  "the two characters read are " + Quoted(read) + ": " + gives +
                      "; write two digits, as in 04");
    } else if (!HowNumberReads(read).whole) {
        NoteEntry(notes, text, open, "only the number at the start of " + Quoted(read) + " is read: " + gives);
    } else if (HowNumberReads(read).rounded) {
        NoteEntry(notes, text, open, Quoted(read) + " is rounded to a whole number, a half to the even one: " + gives);
    }
}

// The second number starts at p + 3 whatever the first looks like, so the value has to be five
// characters long. 37,40 stands for pictures 36..39, because the file counts from 1, and gets no
// note.
void NoteTileRange(ReadNotes& notes, std::string_view text, size_t open, size_t p) {
    const std::string_view first = TextBetween(text, p, p + 2);
    const std::string_view last = TextBetween(text, p + 3, p + 5);
    const size_t f = FindFrom(text, '}', p);
    const std::string_view value = TextBetween(text, p, f == kNone ? text.size() : f);
    const bool wellFormed = value.size() == 5 && HowNumberReads(first).whole && HowNumberReads(last).whole;
    if (!wellFormed) {
        NoteEntry(notes, text, open,
                  "read as the characters " + Quoted(first) + " and " + Quoted(last) +
                      ": explosion pictures " + std::to_string(ReadNumber(first) - 1) + ".." +
                      std::to_string(ReadNumber(last) - 1) + "; write two digits each, as in 37,40");
    }
}

void NoteBraced(ReadNotes& notes, std::string_view text, size_t open, std::string_view key, size_t p) {
    const size_t f = FindFrom(text, '}', p);
    if (f == kNone) {
        return;  // the game stops on this one
    }
    const std::string_view value = TextBetween(text, p, f);
    // The "}" found belongs to a later entry here. File keys get no number in the note, since
    // their value is used as text.
    if (RunsOn(value)) {
        std::string what = RunsOnNote('}', "the line or entry", "the value", f);
        if (!IsFileKey(key)) {
            what += " and " + std::string(key) + " is " + std::to_string(ReadNumber(value));
        }
        NoteEntry(notes, text, open, what);
        return;
    }
    if (IsFileKey(key)) {
        if (!value.empty() && (value.front() == ' ' || value.back() == ' ')) {
            NoteEntry(notes, text, open, "the blanks around the file name " + Quoted(value) + " are part of it");
        }
        return;
    }
    const std::string quirk = NumberQuirk(key, value);
    if (!quirk.empty()) {
        NoteEntry(notes, text, open, quirk);
    }
}

void NoteFlag(ReadNotes& notes, GlobalNoteMemory& memory, const GameState& game, std::string_view text,
              size_t open, std::string_view key, size_t e) {
    const size_t f = FindFrom(text, '}', e);
    // Without a "}" the value counts as empty.
    const std::string_view value = TextBetween(text, e + 1, f == kNone ? e + 1 : f);
    const std::string quirk = RunsOn(value) ? std::string() : FlagValueQuirk(key, value);
    if (key == "POPUPS") {
        // The end of the pass may turn pop-ups off again, which is then the news.
        memory.popUpsValueNote = quirk;
    } else if (!quirk.empty()) {
        NoteEntry(notes, text, open, quirk);
    }
    // tookGame is still 0 here because TOOKGAME is not applied yet. {PLAYERTWO=2}{TOOKGAME=1} gets
    // this note; the other order does not, as PLAYERTWO then finds tookGame set and does not link.
    // After MASTER, SLAVE or COMPORT the link was asked for by name, so nothing is said.
    if (key == "TOOKGAME" && game.tookGame == 0 && memory.playerTwoLinkedAt != kNone && !memory.linkNamed) {
        NoteEntry(notes, text, open,
                  "stands after the PLAYERTWO entry at " + BytePlace(memory.playerTwoLinkedAt) +
                      ", which has already made the match linked: write TOOKGAME first for a hot seat");
    }
    if (key == "POPUPS") {
        memory.popUpsAt = open;
    }
    if (key == "MASTER" || key == "SLAVE") {
        memory.linkNamed = true;
    }
}

// Computer fighters walk SPEED x DIFFICULTY / 2 pixels a frame, and the
// shots of every fighter not steered at this keyboard fly WEAPONDATA=SPEED
// x DIFFICULTY / 2: at 0 neither moves.
void NoteStillDifficulty(ReadNotes& notes, const GlobalNoteMemory& memory, const GameState& game,
                         std::string_view text) {
    // Without a count of fighters that kx accepts there is no match to tell of.
    if (game.difficulty != 0 || game.maxPlayers < 0 || game.maxPlayers > kMaxFighters) {
        return;
    }
    // With maxPlayers 2 and fighters 1 and 2 as playerOne and playerTwo, no computer fighter
    // walks; the shots of fighter 2 are still told, unless tookGame puts it at this keyboard. A
    // third fighter makes computerWalks true on an unlinked PC. A fighter that sets computerWalks
    // also sets shotsOfOthers, so the first text below covers both.
    bool computerWalks = false;
    bool shotsOfOthers = false;
    for (int j = 1; j <= game.maxPlayers; ++j) {
        // On the following side of a link the other PC moves them.
        computerWalks = computerWalks || (j != game.playerOne && j != game.playerTwo &&
                                          !(game.linked != 0 && game.master == 0));
        shotsOfOthers = shotsOfOthers || (j != game.playerOne && !(j == game.playerTwo && game.tookGame != 0));
    }
    std::string what;
    if (computerWalks) {
        what = "the computer fighters walk SPEED x DIFFICULTY / 2 pixels a frame, so they only walk on the spot; the "
               "shots of every fighter not steered at this keyboard fly WEAPONDATA=SPEED x DIFFICULTY / 2, so "
               "they never fly forward";
    } else if (shotsOfOthers) {
        what = "the shots of every fighter not steered at this keyboard fly WEAPONDATA=SPEED x DIFFICULTY / 2 "
               "pixels a frame, so they never fly forward";
    } else {
        return;
    }
    // Points at the last DIFFICULTY entry, or at the end of the text when there is none.
    const auto entry = memory.valueSetAt.find("DIFFICULTY");
    if (entry != memory.valueSetAt.end()) {
        NoteEntry(notes, text, entry->second, "DIFFICULTY is 0: " + what);
    } else {
        notes.push_back({text.size(), "DIFFICULTY", "no entry sets it, so it is 0: " + what});
    }
}

}  // namespace

// A key that runs past its entry is told as such before its blanks are considered.
// knownWhenTrimmed covers an entry like { MAP=a}, which is ignored because the lookup compares the
// blank too.
void NoteUnknownGlobalKey(ReadNotes& notes, std::string_view text, size_t open, size_t keyStart,
                          size_t e, bool knownWhenTrimmed) {
    const std::string_view key = TextBetween(text, keyStart, e);
    if (key.find_first_of("}\r\n") != std::string_view::npos) {
        NoteEntry(notes, text, open, RunsOnNote('=', "the entry", "its key", e) + " and matches nothing; ignored");
    } else if (knownWhenTrimmed) {
        NoteEntry(notes, text, open, "the blanks in the key " + Quoted(key) + " are part of it, so it matches nothing; ignored");
    } else {
        NoteEntry(notes, text, open, "unknown key " + Quoted(key) + "; ignored");
    }
}

void NoteGlobalEntry(ReadNotes& notes, GlobalNoteMemory& memory, const GameState& game,
                     std::string_view text, size_t open, std::string_view key, ValueForm form,
                     size_t e) {
    const size_t p = e + 1;
    // Flags leave before the repeat check, so a flag given twice is not told.
    if (form == ValueForm::Flag) {
        NoteFlag(notes, memory, game, text, open, key, e);
        return;
    }
    const auto seen = memory.valueSetAt.find(key);
    if (seen != memory.valueSetAt.end()) {
        NoteEntry(notes, text, open,
                  std::string(key) + " is set again; the last one counts (the one before is at " +
                      BytePlace(seen->second) + ")");
    }
    memory.valueSetAt[std::string(key)] = open;
    // The same test as in SetBracedOption: with tookGame 0 this entry is about to set linked.
    if (key == "PLAYERTWO" && game.tookGame == 0) {
        memory.playerTwoLinkedAt = open;
    }
    if (key == "COMPORT") {
        memory.linkNamed = true;
    }
    switch (form) {
    case ValueForm::TwoCharacters:
        NoteTwoCharacters(notes, text, open, key, p);
        break;
    case ValueForm::TileRange:
        NoteTileRange(notes, text, open, p);
        break;
    case ValueForm::UpToBrace:
        NoteBraced(notes, text, open, key, p);
        break;
    // Not reached, since flags returned above; it keeps the switch complete.
    case ValueForm::Flag:
        break;
    }
}

void NoteGlobalOutcome(ReadNotes& notes, const GlobalNoteMemory& memory, const GameState& game,
                       std::string_view text) {
    // A POPUPS entry sets popUps to 1, so a 0 here means that the end of the pass turned it off,
    // and that news replaces any remark on the value. If tookGame and linked are both set, the
    // hot-seat wording is used.
    if (memory.popUpsAt != kNone && game.popUps == 0) {
        NoteEntry(notes, text, memory.popUpsAt,
                  game.tookGame != 0 ? "no pop-up bonuses in a hot-seat match: POPUPS is turned off"
                                     : "no pop-up bonuses in a linked match: POPUPS is turned off");
    } else if (memory.popUpsAt != kNone && !memory.popUpsValueNote.empty()) {
        NoteEntry(notes, text, memory.popUpsAt, memory.popUpsValueNote);
    }
    NoteStillDifficulty(notes, memory, game, text);
}

}  // namespace kx
