#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kx {

// Something a reader passed over, or read other than it was probably meant.
// The game never asks for these and goes on as it always did; a checker
// hands a list to the readers and tells people what their files do.
struct ReadNote {
    size_t at = 0;      // byte of the file the note is about, for ordering
    std::string where;  // {MAXPLAYERS=4} (byte 17), or cell (3, 1)
    std::string what;   // what the game makes of it
};

using ReadNotes = std::vector<ReadNote>;

}  // namespace kx
