#pragma once

#include <string>
#include <vector>

#include "config/read_notes.h"

namespace kx::tool {

// What check found, in the order it found it: an error, a warning about
// something the game reads other than was probably meant, or (info) what
// the match depends on outside the data set, which is no problem.
struct Finding {
    bool error = false;  // kx would not start
    std::string line;    // file: entry or cell: what the game will do
    bool info = false;
};

struct CheckReport {
    std::vector<Finding> findings;
};

void AddError(CheckReport& report, const std::string& message);
void AddWarning(CheckReport& report, const std::string& file, const std::string& where, const std::string& what);
void AddInfo(CheckReport& report, const std::string& file, const std::string& where, const std::string& what);
// A reader's notes on one file, in the order of the file; a note said more
// than three times over is told three times and then counted.
void AddNotes(CheckReport& report, const std::string& file, ReadNotes notes);

// Reads the data folder dir as kx would (its KX.DAT and every file that
// names) and tells what the game will make of each.
CheckReport CheckFolder(const std::string& dir);
// Reads one map file as kx reads a map, whatever KX.DAT names.
CheckReport CheckMapFile(const std::string& path);

// Prints every finding and a last line that sums up the errors and
// warnings; gives the exit status: 1 when kx would not start, else 0.
int PrintReport(const CheckReport& report);

}  // namespace kx::tool
