// The page's keys and gamepads, by the browser's names and orders, reach
// the game as the window's do.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/dom_input.h"
#include "platform/window/key_places.h"

namespace kx {
namespace {

TEST(DomKeys, NamesReachTheOldKeyboardsCodes) {
    // Pairs a browser key name with the scan code expected after both lookups, from name to place
    // and from place to code. Arrow keys use the bare code without a prefix, so ArrowUp is 0x48.
    struct Case {
        const char* code;
        uint8_t setOne;
    };
    const Case cases[] = {
        {"KeyA", 0x1E},       {"KeyZ", 0x2C},       {"Digit1", 0x02},     {"Digit0", 0x0B},
        {"Enter", 0x1C},      {"Escape", 0x01},     {"Space", 0x39},      {"ArrowUp", 0x48},
        {"ArrowDown", 0x50},  {"ArrowLeft", 0x4B},  {"ArrowRight", 0x4D}, {"ControlLeft", 0x1D},
        {"ShiftRight", 0x36}, {"AltLeft", 0x38},    {"F1", 0x3B},         {"F10", 0x44},
        {"F12", 0x58},        {"Numpad5", 0x4C},    {"Numpad0", 0x52},    {"NumpadAdd", 0x4E},
        {"Backquote", 0x29},  {"Slash", 0x35},      {"Tab", 0x0F},        {"Backspace", 0x0E},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SetOneCodeOfPlace(PlaceOfDomCode(c.code)), c.setOne) << c.code;
    }
}

TEST(DomKeys, NamesOfNoKeyOfOursAreNone) {
    // Names must match whole and in exact case. F0 and F13 sit just outside the function keys, and
    // "F1x" would pass a parser that stopped after the number. Place 0 means no key.
    for (const char* code : {"", "Key", "KeyAA", "Keya", "F0", "F13", "F1x", "Digit", "Numpad", "Lang1", "Fn"}) {
        EXPECT_EQ(PlaceOfDomCode(code), 0) << code;
    }
}

TEST(StandardGamepad, ButtonsInTheBrowsersOrderAreOurs) {
    struct Case {
        size_t standard;
        int ours;
    };
    // Indexes 6 and 7 are left out because they are the triggers, tested separately below.
    const Case cases[] = {{0, kPadA},   {1, kPadB},     {2, kPadX},   {3, kPadY},     {4, kPadLeftShoulder},
                          {5, kPadRightShoulder}, {8, kPadBack}, {9, kPadStart}, {10, kPadLeftStick},
                          {11, kPadRightStick},   {12, kPadUp},  {13, kPadDown}, {14, kPadLeft},
                          {15, kPadRight},        {16, kPadGuide}};
    for (const Case& c : cases) {
        std::vector<bool> buttons(17, false);
        buttons[c.standard] = true;
        const PadState state = PadStateOfStandardGamepad(buttons, 0, 0);
        // Each kPad constant is a bit position, not a mask. Comparing the whole word also shows
        // that no other button is set.
        EXPECT_EQ(state.buttons, 1u << c.ours) << "standard button " << c.standard;
    }
    // The triggers are axes to the game, which never reads them.
    std::vector<bool> triggers(17, false);
    triggers[6] = triggers[7] = true;
    EXPECT_EQ(PadStateOfStandardGamepad(triggers, 0, 0).buttons, 0u);
}

TEST(StandardGamepad, StickSpansTheWholeRangeAndNoMore) {
    // An empty button list is accepted, so the stick can be tested alone.
    EXPECT_EQ(PadStateOfStandardGamepad({}, 1.0, -1.0).stickX, 32767);
    EXPECT_EQ(PadStateOfStandardGamepad({}, 1.0, -1.0).stickY, -32767);
    // Values beyond 1 are clamped before they reach the 16-bit range, where they could wrap.
    EXPECT_EQ(PadStateOfStandardGamepad({}, 3.0, -7.0).stickX, 32767);
    EXPECT_EQ(PadStateOfStandardGamepad({}, 3.0, -7.0).stickY, -32767);
    // Half of 32767 is 16383.5, which rounds up to 16384; truncation would give 16383.
    EXPECT_EQ(PadStateOfStandardGamepad({}, 0.0, 0.5).stickY, 16384);
}

}  // namespace
}  // namespace kx
