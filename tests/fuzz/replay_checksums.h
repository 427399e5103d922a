#pragma once

// Every part of a replay carries a checksum, which random bytes would
// almost never match: the replay targets put the right ones in first, so
// that what follows them is read.

#include <string>

namespace kx::fuzz {

// Walks the bytes as the reader does and writes each checksum it will
// test; a length that runs past the end is left for the reader to refuse.
// With finishedHeaderLast (a stream), a header met among the blocks is the
// finished one that ends the stream, and gets its checksum too.
void MakeReplayChecksumsRight(std::string& b, bool finishedHeaderLast);

}  // namespace kx::fuzz
