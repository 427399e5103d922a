/*
 * Ties the place number, set-1 code and name of a key together in one table and answers lookups in
 * either direction. Codes by place come from an array built once out of the table; the other
 * lookups walk the table itself. Twins are not listed anywhere: two keys are twins because their
 * rows carry the same code, so editing a code also changes the pairs.
 */
#include "platform/window/key_places.h"

#include <array>
#include <cctype>

namespace kx {

namespace {

struct KeyPlace {
    // Used as an index into the array of codes, so it must lie below kKeyPlaceCount and appear in
    // one row of the table.
    int place;
    uint8_t code;
    const char* name;
};

// The extra keys of the enhanced keyboard share the codes of their keypad
// or left-hand twins, because the old keyboard sent them as a prefix byte
// followed by exactly those codes.
constexpr KeyPlace kKeyPlaces[] = {
    {41, 1, "Escape"},
    {30, 2, "1"}, {31, 3, "2"}, {32, 4, "3"}, {33, 5, "4"}, {34, 6, "5"},
    {35, 7, "6"}, {36, 8, "7"}, {37, 9, "8"}, {38, 10, "9"}, {39, 11, "0"},
    {45, 12, "-"}, {46, 13, "="}, {42, 14, "Backspace"},
    {43, 15, "Tab"},
    {20, 16, "Q"}, {26, 17, "W"}, {8, 18, "E"}, {21, 19, "R"}, {23, 20, "T"},
    {28, 21, "Y"}, {24, 22, "U"}, {12, 23, "I"}, {18, 24, "O"}, {19, 25, "P"},
    {47, 26, "["}, {48, 27, "]"},
    {40, 28, "Return"}, {88, 28, "Keypad Enter"},
    {224, 29, "Left Ctrl"}, {228, 29, "Right Ctrl"},
    {4, 30, "A"}, {22, 31, "S"}, {7, 32, "D"}, {9, 33, "F"}, {10, 34, "G"},
    {11, 35, "H"}, {13, 36, "J"}, {14, 37, "K"}, {15, 38, "L"},
    {51, 39, ";"}, {52, 40, "'"}, {53, 41, "`"},
    {225, 42, "Left Shift"},
    {49, 43, "\\"}, {50, 43, "#"},
    {29, 44, "Z"}, {27, 45, "X"}, {6, 46, "C"}, {25, 47, "V"}, {5, 48, "B"},
    {17, 49, "N"}, {16, 50, "M"},
    {54, 51, ","}, {55, 52, "."},
    {56, 53, "/"}, {84, 53, "Keypad /"},
    {229, 54, "Right Shift"},
    {85, 55, "Keypad *"},
    {226, 56, "Left Alt"}, {230, 56, "Right Alt"},
    {44, 57, "Space"},
    {57, 58, "CapsLock"},
    {58, 59, "F1"}, {59, 60, "F2"}, {60, 61, "F3"}, {61, 62, "F4"}, {62, 63, "F5"},
    {63, 64, "F6"}, {64, 65, "F7"}, {65, 66, "F8"}, {66, 67, "F9"}, {67, 68, "F10"},
    {83, 69, "Numlock"}, {71, 70, "ScrollLock"},
    {95, 71, "Keypad 7"}, {74, 71, "Home"},
    {96, 72, "Keypad 8"}, {82, 72, "Up"},
    {97, 73, "Keypad 9"}, {75, 73, "PageUp"},
    {86, 74, "Keypad -"},
    {92, 75, "Keypad 4"}, {80, 75, "Left"},
    {93, 76, "Keypad 5"},
    {94, 77, "Keypad 6"}, {79, 77, "Right"},
    {87, 78, "Keypad +"},
    {89, 79, "Keypad 1"}, {77, 79, "End"},
    {90, 80, "Keypad 2"}, {81, 80, "Down"},
    {91, 81, "Keypad 3"}, {78, 81, "PageDown"},
    {98, 82, "Keypad 0"}, {73, 82, "Insert"},
    {99, 83, "Keypad ."}, {76, 83, "Delete"},
    // SDL gives this place no name; the one here is ours.
    {100, 86, "NonUSBackslash"},
    {68, 87, "F11"}, {69, 88, "F12"},
    {227, 91, "Left GUI"}, {231, 92, "Right GUI"}, {101, 93, "Application"},
};

constexpr int kPlaces = static_cast<int>(sizeof kKeyPlaces / sizeof kKeyPlaces[0]);

const KeyPlace* Find(int place) {
    for (const KeyPlace& k : kKeyPlaces) {
        if (k.place == place) {
            return &k;
        }
    }
    return nullptr;
}

// Works on a copy, and goes through unsigned char because tolower is undefined for negative
// values.
std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace

uint8_t SetOneCodeOfPlace(int place) {
    // Filled at the first call and kept; C++ makes this first filling happen once even with
    // several threads. Places without a row stay 0.
    static const std::array<uint8_t, kKeyPlaceCount> codes = [] {
        std::array<uint8_t, kKeyPlaceCount> table{};
        for (const KeyPlace& k : kKeyPlaces) {
            table[static_cast<size_t>(k.place)] = k.code;
        }
        return table;
    }();
    return place >= 0 && place < kKeyPlaceCount ? codes[static_cast<size_t>(place)] : 0;
}

std::string KeyPlaceName(int place) {
    const KeyPlace* k = Find(place);
    return k == nullptr ? "" : k->name;
}

// The first row that matches wins, so names must differ by more than case. Spaces count: "left
// ctrl" finds 224, "leftctrl" finds nothing.
int KeyPlaceOfName(const std::string& name) {
    const std::string wanted = Lower(name);
    for (const KeyPlace& k : kKeyPlaces) {
        if (Lower(k.name) == wanted) {
            return k.place;
        }
    }
    return 0;
}

int TwinPlaceOf(int place) {
    const KeyPlace* k = Find(place);
    if (k == nullptr) {
        return 0;
    }
    // Gives the first other row with the code: 228 (Right Ctrl, code 29) finds 224, and 82 (Up,
    // code 72) finds 96. No code stands in more than two rows, so twins point at each other; a
    // third row with the same code would never be returned.
    for (const KeyPlace& other : kKeyPlaces) {
        if (other.code == k->code && other.place != place) {
            return other.place;
        }
    }
    return 0;
}

// No row has place 0, so a caller can count up from 0 and stop at the first 0 it gets.
int KeyPlaceAt(int index) { return index >= 0 && index < kPlaces ? kKeyPlaces[index].place : 0; }

}  // namespace kx
