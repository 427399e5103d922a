#pragma once

namespace kx {

// What the program's exit status tells whoever started it (a script, the
// other PC's operator). The README's table of exit statuses lists the same.

// The match was played and "KX2.DAT" written, also when the other side of a
// linked match ended it first.
constexpr int kExitMatchPlayed = 0;

// Stopped by an error before the scores could be written: a bad KX.DAT or
// data file, no display, no other side at start-up, a KX2.DAT that cannot
// be written. "KX2.DAT" is left as it was.
constexpr int kExitFatalError = 1;

// A malformed line from the other side of a linked match ended the match;
// "KX2.DAT" was written with the scores as they stood.
constexpr int kExitLinkCorrupted = 2;

}  // namespace kx
