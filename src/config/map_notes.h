#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/read_notes.h"

namespace kx {

// What the map reader hands over field by field, so that the notes can tell
// a field by its place in its line: a line that holds more or fewer than
// the 32 fields of a row moves every later cell, whatever the fields say.
struct MapField {
    size_t at = 0;            // byte of the file where the field starts
    std::string text;         // as written
    int16_t tile = 0;         // as read
    int cell = 0;             // 0..639, row by row
    bool endsLine = false;    // its separator was a CR (LF)
};

struct MapNoteTaker {
    ReadNotes* notes = nullptr;  // nothing is kept when null
    std::vector<MapField> fields;
};

void TakeMapField(MapNoteTaker& taker, MapField field);

// Turns what was taken into notes; `rest` is the text the reader left
// unread once it has all 640 fields (empty when it stopped early).
void FinishMapNotes(MapNoteTaker& taker, size_t restAt, std::string_view rest);

}  // namespace kx
