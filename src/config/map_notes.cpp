#include "config/map_notes.h"

#include <algorithm>

#include "config/config_scan.h"
#include "config/number_rule.h"
#include "state/game_state.h"

namespace kx {

namespace {

constexpr int kRowFields = kMapColumns;

std::string CellName(int cell) {
    return "cell (" + std::to_string(cell % kRowFields + 1) + ", " + std::to_string(cell / kRowFields + 1) + ")";
}

std::string Cells(int n) { return n == 1 ? "1 cell" : std::to_string(n) + " cells"; }

// The fields of one line of the file, [first, end) of the taken fields.
struct Line {
    size_t first = 0;
    size_t end = 0;
    bool ended = false;
};

std::vector<Line> SplitLines(const std::vector<MapField>& fields) {
    std::vector<Line> lines;
    Line line;
    for (size_t k = 0; k < fields.size(); ++k) {
        if (fields[k].endsLine) {
            line.end = k + 1;
            line.ended = true;
            lines.push_back(line);
            line = Line{k + 1, k + 1, false};
        }
    }
    if (line.first < fields.size()) {
        line.end = fields.size();
        lines.push_back(line);
    }
    return lines;
}

bool EmptyLine(const std::vector<MapField>& fields, const Line& line) {
    return line.end - line.first == 1 && fields[line.first].text.empty();
}

// The file is written a row to a line when some line holds several fields;
// a map of one number a line, or all on one line, has no rows to keep.
bool RowsByLines(const std::vector<MapField>& fields, const std::vector<Line>& lines) {
    size_t withFields = 0;
    bool several = false;
    for (const Line& line : lines) {
        withFields += EmptyLine(fields, line) ? 0 : 1;
        several = several || line.end - line.first > 1;
    }
    return withFields > 1 && several;
}

// How an empty field is told: by the note on its line, as a 0 in a line of
// 32 fields, or as a field that moves every later one.
enum class EmptyField { InLineNote, InFullRow, MovesOn };

void NoteField(ReadNotes& notes, const MapField& field, EmptyField empty) {
    std::string what;
    if (field.text.empty()) {
        if (empty == EmptyField::InFullRow) {
            what = "an empty field reads as tile 0";
        } else if (empty == EmptyField::MovesOn) {
            what = "an empty field (two commas in a row, a comma at a line end, an empty line) reads as 0 "
                   "and takes a cell: every later cell moves on by one";
        }
    } else if (field.text.find('\t') != std::string::npos && HowNumberReads(field.text).blanksInside) {
        what = "a tab does not end a field: " + Quoted(field.text) + " is one field, its digits run together and read as " +
               std::to_string(field.tile) + "; separate the numbers with commas";
    } else if (field.text.find('\n') != std::string::npos) {
        what = "a line feed without a carriage return joins its neighbours into one field " + Quoted(field.text) +
               ", read as " + std::to_string(field.tile) + "; end lines with CR LF";
    } else {
        what = NumberQuirk("the tile", field.text);
    }
    if (!what.empty()) {
        notes.push_back({field.at, CellName(field.cell), what});
    }
}

// A line of other than 32 fields, in a map written a row to a line.
void NoteLine(ReadNotes& notes, const std::vector<MapField>& fields, const Line& line, size_t number) {
    const std::string where = "line " + std::to_string(number);
    const size_t at = fields[line.first].at;
    if (EmptyLine(fields, line)) {
        notes.push_back({at, where + ", " + CellName(fields[line.first].cell),
                         "an empty line reads as one field 0 and takes a cell: every later field lands 1 cell "
                         "further on than its line suggests"});
        return;
    }
    const int count = static_cast<int>(line.end - line.first);
    if (count == kRowFields) {
        return;
    }
    int empty = 0;
    for (size_t k = line.first; k < line.end; ++k) {
        empty += fields[k].text.empty() ? 1 : 0;
    }
    std::string what = "holds " + std::to_string(count) + " fields";
    if (empty > 0) {
        what += " (" + std::to_string(empty) + " of them empty, read as 0: two commas in a row or a comma at the line end)";
    }
    what += ", not the 32 of a row: every later field lands " +
            (count > kRowFields ? Cells(count - kRowFields) + " further on" : Cells(kRowFields - count) + " earlier") +
            " than its line suggests";
    // The first field that lands elsewhere: the 33rd of this line, or the
    // first of the next one.
    const int moved = fields[line.first].cell + std::min(count, kRowFields);
    notes.push_back({at, where + (moved < kMapColumns * kMapRows ? ", from " + CellName(moved) : std::string()), what});
}

}  // namespace

void TakeMapField(MapNoteTaker& taker, MapField field) {
    if (taker.notes != nullptr) {
        taker.fields.push_back(std::move(field));
    }
}

void FinishMapNotes(MapNoteTaker& taker, size_t restAt, std::string_view rest) {
    if (taker.notes == nullptr) {
        return;
    }
    ReadNotes& notes = *taker.notes;
    const std::vector<MapField>& fields = taker.fields;
    const std::vector<Line> lines = SplitLines(fields);
    const bool rows = RowsByLines(fields, lines);
    size_t number = 0;
    for (const Line& line : lines) {
        ++number;
        // A line the reader did not finish is cut by the end of the map or
        // of the file, not by its writer.
        EmptyField empty = EmptyField::MovesOn;
        if (rows && line.ended) {
            NoteLine(notes, fields, line, number);
            empty = line.end - line.first == kRowFields ? EmptyField::InFullRow : EmptyField::InLineNote;
        }
        for (size_t k = line.first; k < line.end; ++k) {
            NoteField(notes, fields[k], empty);
        }
    }
    if (rest.find_first_not_of(" \t\r\n") != std::string_view::npos) {
        notes.push_back({restAt, "after cell (32, 20)", "the text after the 640th field is not read"});
    }
    taker.fields.clear();
}

}  // namespace kx
