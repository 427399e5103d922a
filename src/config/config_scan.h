#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "config/read_notes.h"

namespace kx {

// Helpers shared by the two passes over "KX.DAT". Positions are 0-based
// offsets into configText.

// Upper-cases the letters a to z only; every other byte is kept.
std::string UpperLetters(std::string_view text);

// The first `wanted` at or after `from`, or npos. A `from` past the end
// finds nothing.
size_t FindFrom(std::string_view text, char wanted, size_t from);

// text[from, to), clipped to the text.
std::string_view TextBetween(std::string_view text, size_t from, size_t to);

// Stops the program for an entry that opens at `open` and lacks `missing`:
//   KX.DAT: entry "{MAXPLAYERS" at byte 17 has no "="
[[noreturn]] void FailEntry(std::string_view text, size_t open, std::string_view missing);

// The start of an entry as it stands in the file, for error messages: from
// the opening bracket to its close or the end of the line, shortened when
// long, with unprintable bytes shown as "?".
std::string EntryExcerpt(std::string_view text, size_t open);

// Notes on the entry that opens at `open`, found where a person would look
// for it: {MAP =x} (byte 40).
void NoteEntry(ReadNotes& notes, std::string_view text, size_t open, std::string what);

// Text as a note quotes it: unprintable bytes as "?", cut when long.
std::string Quoted(std::string_view text);

// A place in the file as notes name it: "byte 18" for offset 17.
std::string BytePlace(size_t at);

// The note on a part of an entry that lacks its `separator` before `ends`
// ("the entry", "the line or entry") and so runs on to the one at `at`:
//   no "=" before the entry ends: its key runs on to the "=" at byte 31
std::string RunsOnNote(char separator, std::string_view ends, std::string_view part, size_t at);

// What a value of `key` gives, with the number rule's verdict on its text:
// "" when the value is the number as written, otherwise every way it
// differs (only a part or none of the text counts, blanks inside skipped,
// a fraction rounded, a 16-bit wrap) and the value the game uses.
std::string NumberQuirk(std::string_view key, std::string_view value);

// What a flag's value gives when it reads as off or as no number at all:
// the flag is set by its entry whatever follows, so `flag` ("GRASSDIRT",
// "FREEZE for fighter 2") is set all the same. "" for a blank value or a
// number other than 0.
std::string FlagValueQuirk(std::string_view flag, std::string_view value);

}  // namespace kx
