#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kx_tool/png_file.h"
#include "platform/palette.h"

namespace kx::tool {

// A wrong command line; main prints the usage of the subcommand.
struct UsageError {
    std::string message;
};

struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // "--scale" -> "3"; a flag maps to ""

    bool Has(const std::string& option) const { return options.count(option) != 0; }
};

// Reads argv[first..argc) against the options a subcommand knows: those in
// `valued` take the next word, those in `flags` none. Throws UsageError for
// an unknown option or a wrong number of positional words.
Arguments ParseArguments(int argc, char** argv, int first, size_t positionalCount,
                         const std::set<std::string>& valued, const std::set<std::string>& flags = {});

// One action of a command, as argv[2] names it.
struct Action {
    const char* name;
    int (*run)(int argc, char** argv);
};

// Runs the action argv[2] names. Throws UsageError naming the command's
// actions ("map needs export, import or render") for any other word or none.
int RunAction(int argc, char** argv, const std::string& command, std::initializer_list<Action> actions);

// A whole number option between low and high, or fallback when absent.
int IntegerOption(const Arguments& arguments, const std::string& option, int fallback, int low, int high);

// The game's colours are 6 bits a component; files for paint programs have
// 8. Up: v x 255 / 63 rounded. Down: v x 63 / 255 rounded, so that every
// 6-bit value comes back unchanged from its 8-bit form.
uint8_t EightBit(uint8_t sixBit);
uint8_t SixBit(uint8_t eightBit);

// The colour table as 8-bit colours; colour 0 fully transparent when asked.
std::array<Rgba, 256> ColourMapOf(const ColourTable& table, bool zeroTransparent);

// A palette file read through the game's reader.
ColourTable ReadPaletteFile(const std::string& file);

// The directory part of a path ("." for a bare name), with a slash.
std::string DirectoryPart(const std::string& path);

// Replaces the file whole (temporary file and rename).
void WriteOutput(const std::string& file, const std::string& bytes);

// One line on stderr that does not stop the tool.
void Warn(const std::string& message);

bool EndsWith(const std::string& text, const std::string& ending);

}  // namespace kx::tool
