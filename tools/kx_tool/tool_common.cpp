/*
 * Shared helpers for the tool's commands: reading the command line, converting colours and
 * handling files and paths. RunAction picks an action by argv[2] and hands it the whole argv;
 * ParseArguments sorts words into options and file names, and IntegerOption then reads a number
 * from that result. Wrong input from the command line leaves these three as a UsageError.
 */
#include "kx_tool/tool_common.h"

#include <cstdio>

#include "config/asset_files.h"
#include "platform/files.h"

namespace kx::tool {

Arguments ParseArguments(int argc, char** argv, int first, size_t positionalCount,
                         const std::set<std::string>& valued, const std::set<std::string>& flags) {
    Arguments arguments;
    for (int i = first; i < argc; ++i) {
        const std::string word = argv[i];
        // A bare "--" and words with a single dash count as file names.
        if (word.size() > 2 && word.compare(0, 2, "--") == 0) {
            if (valued.count(word) != 0) {
                if (i + 1 >= argc) {
                    throw UsageError{word + " needs a value"};
                }
                // The next word is taken whatever it looks like, even another option. A repeated
                // option keeps its last value.
                arguments.options[word] = argv[++i];
            } else if (flags.count(word) != 0) {
                arguments.options[word] = "";
            } else {
                throw UsageError{"unknown option " + word};
            }
        } else {
            arguments.positional.push_back(word);
        }
    }
    if (arguments.positional.size() != positionalCount) {
        throw UsageError{"expected " + std::to_string(positionalCount) + " file names, got " +
                         std::to_string(arguments.positional.size())};
    }
    for (const std::string& word : arguments.positional) {
        if (word.empty()) {
            throw UsageError{"a file name is empty"};
        }
    }
    return arguments;
}

int RunAction(int argc, char** argv, const std::string& command, std::initializer_list<Action> actions) {
    const std::string word = argc > 2 ? argv[2] : "";
    std::string names;
    size_t k = 0;
    for (const Action& action : actions) {
        if (word == action.name) {
            return action.run(argc, argv);
        }
        // The list is built during the search, ready for the error: three names read "a, b or c",
        // two read "a or b".
        names += (k == 0 ? "" : k + 1 == actions.size() ? " or " : ", ") + std::string(action.name);
        ++k;
    }
    throw UsageError{command + " needs " + names};
}

// The fallback is returned without a range check. Given text must be one to five digits, so signs,
// an empty value and anything above 99999 are refused, while "007" gives 7.
int IntegerOption(const Arguments& arguments, const std::string& option, int fallback, int low, int high) {
    const auto found = arguments.options.find(option);
    if (found == arguments.options.end()) {
        return fallback;
    }
    const std::string& text = found->second;
    int value = 0;
    bool digits = !text.empty() && text.size() <= 5;
    for (const char c : text) {
        digits = digits && c >= '0' && c <= '9';
        value = value * 10 + (c - '0');
    }
    if (!digits || value < low || value > high) {
        throw UsageError{option + " takes a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high)};
    }
    return value;
}

// The window widens colours so; the files show what the window shows.
uint8_t EightBit(uint8_t sixBit) { return WidenColourComponent(sixBit); }

// Adding 127, about half of 255, rounds to nearest: 130 gives (8190 + 127) / 255 = 32.
uint8_t SixBit(uint8_t eightBit) { return static_cast<uint8_t>((eightBit * 63 + 127) / 255); }

std::array<Rgba, 256> ColourMapOf(const ColourTable& table, bool zeroTransparent) {
    std::array<Rgba, 256> map{};
    for (size_t i = 0; i < 256; ++i) {
        map[i] = Rgba{EightBit(table[i].red), EightBit(table[i].green), EightBit(table[i].blue), 255};
    }
    // Only the alpha of colour 0 changes; its red, green and blue stay.
    if (zeroTransparent) {
        map[0][3] = 0;
    }
    return map;
}

ColourTable ReadPaletteFile(const std::string& file) { return DecodePalette(ReadWholeFile(file)); }

// "out/a.png" gives "out/" and "a.png" gives "./", so a file name can be appended directly. Only
// "/" separates.
std::string DirectoryPart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

void WriteOutput(const std::string& file, const std::string& bytes) { WriteFileAtomic(file, bytes); }

void Warn(const std::string& message) { std::fprintf(stderr, "kx-tool: warning: %s\n", message.c_str()); }

// Only the tail of text is lowered, so ending must be given in lower case: "A.PNG" matches ".png"
// but never ".PNG".
bool EndsWith(const std::string& text, const std::string& ending) {
    if (text.size() < ending.size()) {
        return false;
    }
    std::string tail = text.substr(text.size() - ending.size());
    for (char& c : tail) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return tail == ending;
}

}  // namespace kx::tool
