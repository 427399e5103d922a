/*
 * Turns browser key names and gamepad readings into the platform's own numbers. PlaceOfDomCode
 * works out letters, digits and function keys by arithmetic, because their places run in sequence,
 * and looks up other names in kDomPlaces. PadStateOfStandardGamepad builds a fresh PadState from
 * each reading. Neither keeps anything between calls.
 */
#include "platform/window/dom_input.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace kx {

namespace {

struct DomPlace {
    const char* code;
    int place;
};

// USB usage numbers, which SDL's scancodes are.
constexpr DomPlace kDomPlaces[] = {
    {"Enter", 40}, {"Escape", 41}, {"Backspace", 42}, {"Tab", 43}, {"Space", 44}, {"Minus", 45},
    {"Equal", 46}, {"BracketLeft", 47}, {"BracketRight", 48}, {"Backslash", 49}, {"Semicolon", 51},
    {"Quote", 52}, {"Backquote", 53}, {"Comma", 54}, {"Period", 55}, {"Slash", 56}, {"CapsLock", 57},
    {"PrintScreen", 70}, {"ScrollLock", 71}, {"Pause", 72}, {"Insert", 73}, {"Home", 74}, {"PageUp", 75},
    {"Delete", 76}, {"End", 77}, {"PageDown", 78}, {"ArrowRight", 79}, {"ArrowLeft", 80}, {"ArrowDown", 81},
    {"ArrowUp", 82}, {"NumLock", 83}, {"NumpadDivide", 84}, {"NumpadMultiply", 85}, {"NumpadSubtract", 86},
    {"NumpadAdd", 87}, {"NumpadEnter", 88}, {"Numpad0", 98}, {"NumpadDecimal", 99}, {"IntlBackslash", 100},
    {"ContextMenu", 101}, {"ControlLeft", 224}, {"ShiftLeft", 225}, {"AltLeft", 226}, {"MetaLeft", 227},
    {"ControlRight", 228}, {"ShiftRight", 229}, {"AltRight", 230}, {"MetaRight", 231},
};

}  // namespace

int PlaceOfDomCode(const std::string& code) {
    // The size test comes first, so code[3] exists. KeyA gives 4 and KeyZ gives 4 + 25 = 29.
    if (code.size() == 4 && code.compare(0, 3, "Key") == 0 && code[3] >= 'A' && code[3] <= 'Z') {
        return 4 + (code[3] - 'A');
    }
    if (code.size() == 6 && code.compare(0, 5, "Digit") == 0 && code[5] >= '0' && code[5] <= '9') {
        // Zero follows nine in the USB order: Digit1 is 30, Digit9 is 38 and Digit0 is 39.
        return code[5] == '0' ? 39 : 30 + (code[5] - '1');
    }
    if (code.size() == 7 && code.compare(0, 6, "Numpad") == 0 && code[6] >= '1' && code[6] <= '9') {
        // Numpad1 to Numpad9 are 89 to 97; Numpad0 comes after them, at 98, so it stands in the
        // table.
        return 89 + (code[6] - '1');
    }
    if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
        const int n = std::atoi(code.c_str() + 1);
        // atoi stops at the first character that isn't a digit and would read F1x as 1, so the
        // whole tail is checked too. F12 gives 57 + 12 = 69.
        if (n >= 1 && n <= 12 && code.find_first_not_of("0123456789", 1) == std::string::npos) {
            return 57 + n;
        }
    }
    for (const DomPlace& known : kDomPlaces) {
        if (code == known.code) {
            return known.place;
        }
    }
    return 0;
}

PadState PadStateOfStandardGamepad(const std::vector<bool>& buttons, double stickX, double stickY) {
    // Our buttons, in the standard layout's order; -1 for the triggers,
    // which SDL counts as axes and the game never reads.
    constexpr int kOurs[] = {kPadA, kPadB, kPadX, kPadY, kPadLeftShoulder, kPadRightShoulder, -1, -1, kPadBack,
                             kPadStart, kPadLeftStick, kPadRightStick, kPadUp, kPadDown, kPadLeft, kPadRight,
                             kPadGuide};
    PadState state;
    for (size_t b = 0; b < buttons.size() && b < std::size(kOurs); ++b) {
        if (buttons[b] && kOurs[b] >= 0) {
            state.Press(kOurs[b]);
        }
    }
    auto axis = [](double value) {
        // Clamping before scaling keeps the result within int16_t: 0.5 becomes 16384, and 1.5
        // becomes 32767, the same as 1.0.
        const double scaled = std::round(std::clamp(value, -1.0, 1.0) * 32767.0);
        return static_cast<int16_t>(std::max(scaled, -32768.0));
    };
    state.stickX = axis(stickX);
    state.stickY = axis(stickY);
    return state;
}

}  // namespace kx
