/*
 * Holds which keys and pad buttons two players use, and turns the choice into a table from a key's
 * place to the set-1 code the game receives. The game's codes stay fixed; a new choice only
 * changes which place sends them. KeyTakenBy and ButtonTakenBy report clashes but block nothing:
 * UseKeyChoice stores what it is given and rebuilds the table with KeyCodesOf, and ChosenCodeOf
 * reads that table. The choice and its table are shared state and must change together.
 */
#include "platform/window/key_choice.h"

#include <algorithm>
#include <cctype>

namespace kx {

namespace {

// Places by SDL's numbers (see key_places.cpp).
constexpr int kEscape = 41, kP = 19, kF1 = 58, kF2 = 59, kF12 = 69, kReturn = 40;
constexpr int kLeftShift = 225, kRightShift = 229;
constexpr int kUp = 82, kDown = 81, kLeft = 80, kRight = 79, kSpace = 44, kLeftCtrl = 224;
constexpr int kW = 26, kS = 22, kA = 4, kD = 7, kTab = 43, kF = 9;

// The set-1 codes the game reads for each seat's actions, in KeyAction
// order, for the first and the second key. The game reads the two fire
// keys one after the other, and each fires (both held, a rapid-fire fighter
// fires twice a frame), so the second fire key keeps a code of its own.
constexpr uint8_t kActionCodes[kChoiceSeats][kActionCount][kKeysPerAction] = {
    {{72, 72}, {80, 80}, {75, 75}, {77, 77}, {57, 29}},
    {{17, 17}, {31, 31}, {30, 30}, {32, 32}, {15, 33}},
};

struct Reserved {
    int place;
    const char* use;
};

constexpr Reserved kGameKeys[] = {
    {kEscape, "the end of the match"}, {kP, "the pause"},       {kF1, "the score table"},
    {kF2, "the sound switch"},         {kF12, "the screenshot"}, {kReturn, "Alt+Enter (window or full screen)"},
};

// The cheats: both Shift keys with I F A E S B X M or a digit 1..9.
constexpr int kCheatPlaces[] = {kLeftShift, kRightShift, 12, 9, 4, 8, 22, 5, 27, 16,
                                30,         31,          32, 33, 34, 35, 36, 37, 38};

// Indexed by pad button number, and all lower case because PadButtonOfName lowers its input before
// comparing. The extra last entry stands for the four face buttons together.
constexpr const char* kButtonNames[] = {
    "a",          "b",           "x",      "y",        "back",    "guide",   "start",
    "leftstick",  "rightstick",  "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft",
    "dpright",    "misc1",       "paddle1", "paddle2", "paddle3", "paddle4", "touchpad",
    "abxy",
};
constexpr const char* kButtonLabels[] = {
    "A",  "B",  "X",  "Y",    "Back", "Guide", "Start", "LS", "RS", "LB", "RB",
    "Up", "Down", "Left", "Right", "Misc", "Pdl1", "Pdl2", "Pdl3", "Pdl4", "Touch", "ABXY",
};
static_assert(sizeof kButtonNames / sizeof kButtonNames[0] == kPadButtonCount + 1);
static_assert(sizeof kButtonLabels / sizeof kButtonLabels[0] == kPadButtonCount + 1);

// Order matters: currentCodes is computed from current, and these variables are initialised from
// the top down.
KeyChoice current = DefaultKeyChoice();
KeyCodeTable currentCodes = KeyCodesOf(current, true);

// The game's own use of a place, or "".
std::string GameUse(int seat, int place) {
    for (const Reserved& r : kGameKeys) {
        if (r.place == place) {
            return r.use;
        }
    }
    // Only the first seat is kept off the cheat keys. The second seat's defaults S, A and F (22, 4
    // and 9) are on that list, so checking it there would refuse them.
    if (seat == 0 && std::find(std::begin(kCheatPlaces), std::end(kCheatPlaces), place) != std::end(kCheatPlaces)) {
        return place == kLeftShift || place == kRightShift ? "the cheats (both Shift keys)"
                                                           : "a cheat (both Shift keys and " + KeyPlaceName(place) + ")";
    }
    return "";
}

// A mask lets one button be compared with the group of four: A overlaps the face buttons. A number
// out of range gives 0 and overlaps nothing.
uint32_t ButtonBits(int button) {
    if (button == kPadFaceButtons) {
        return (1u << kPadA) | (1u << kPadB) | (1u << kPadX) | (1u << kPadY);
    }
    return button >= 0 && button < kPadButtonCount ? 1u << button : 0u;
}

// Whether the key at place is chosen for any action of any seat.
bool Chosen(const KeyChoice& choice, int place) {
    for (const auto& seat : choice.seats) {
        for (const ActionKeys& a : seat) {
            if (std::find(a.keys.begin(), a.keys.end(), place) != a.keys.end()) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool operator==(const ActionKeys& a, const ActionKeys& b) { return a.keys == b.keys && a.buttons == b.buttons; }

bool operator==(const KeyChoice& a, const KeyChoice& b) { return a.seats == b.seats; }

KeyChoice DefaultKeyChoice() {
    KeyChoice c;
    const int keys[kChoiceSeats][kActionCount][kKeysPerAction] = {
        {{kUp, 0}, {kDown, 0}, {kLeft, 0}, {kRight, 0}, {kSpace, kLeftCtrl}},
        {{kW, 0}, {kS, 0}, {kA, 0}, {kD, 0}, {kTab, kF}},
    };
    const int buttons[kActionCount] = {kPadUp, kPadDown, kPadLeft, kPadRight, kPadFaceButtons};
    for (int seat = 0; seat < kChoiceSeats; ++seat) {
        for (int a = 0; a < kActionCount; ++a) {
            ActionKeys& action = c.seats[seat][a];
            // A key of 0 is an empty slot, which KeyCodesOf passes over.
            action.keys = {keys[seat][a][0], keys[seat][a][1]};
            action.buttons = {buttons[a], kNoPadButton};
        }
    }
    return c;
}

uint8_t ActionCode(int seat, KeyAction action, int slot) { return kActionCodes[seat][static_cast<int>(action)][slot]; }

const char* ActionWord(KeyAction action) {
    constexpr const char* kWords[] = {"up", "down", "left", "right", "fire"};
    return kWords[static_cast<int>(action)];
}

std::string ActionTitle(int seat, KeyAction action) {
    return "player " + std::to_string(seat + 1) + " " + ActionWord(action);
}

// Says what already uses a place, or "" if it is free. The first answer wins: a key without a
// code, then the game's own use, then a slot of either seat. With the defaults, asking for W (26)
// for player one passes the first two tests and gives "player 2 up".
std::string KeyTakenBy(const KeyChoice& choice, int seat, KeyAction action, int slot, int place) {
    if (SetOneCodeOfPlace(place) == 0) {
        return "no key the game knows";
    }
    const std::string game = GameUse(seat, place);
    if (!game.empty()) {
        return game;
    }
    for (int s = 0; s < kChoiceSeats; ++s) {
        for (int a = 0; a < kActionCount; ++a) {
            const ActionKeys& other = choice.seats[s][a];
            for (int k = 0; k < kKeysPerAction; ++k) {
                // The slot being set doesn't clash with itself, so its present key may be chosen
                // again; the action's other slot does count.
                const bool self = s == seat && a == static_cast<int>(action) && k == slot;
                if (!self && other.keys[k] == place) {
                    return ActionTitle(s, static_cast<KeyAction>(a));
                }
            }
        }
    }
    return "";
}

std::string ButtonTakenBy(const KeyChoice& choice, int seat, KeyAction action, int slot, int button) {
    if (button == kPadStart) {
        return "the pause";
    }
    if (button == kPadBack) {
        return "the end of the match (Back with Start)";
    }
    // Only this seat is searched, so both seats may use the same buttons, as the defaults do. With
    // fire on the face buttons, asking for A as seat 0's up gives "player 1 fire".
    for (int a = 0; a < kActionCount; ++a) {
        const ActionKeys& other = choice.seats[seat][a];
        for (int b = 0; b < kButtonsPerAction; ++b) {
            const bool self = a == static_cast<int>(action) && b == slot;
            if (!self && (ButtonBits(other.buttons[b]) & ButtonBits(button)) != 0) {
                return ActionTitle(seat, static_cast<KeyAction>(a));
            }
        }
    }
    return "";
}

// Works in two passes: the chosen keys claim their codes first, then each place gets its result.
// One pass would not do, because a place's result depends on whether its twin was claimed, and the
// twin may come later.
KeyCodeTable KeyCodesOf(const KeyChoice& choice, bool secondSeat) {
    const int seats = secondSeat ? 2 : 1;
    KeyCodeTable owner{};
    bool isActionCode[256] = {};
    for (int s = 0; s < seats; ++s) {
        for (int a = 0; a < kActionCount; ++a) {
            for (int k = 0; k < kKeysPerAction; ++k) {
                const uint8_t code = kActionCodes[s][a][k];
                const int place = choice.seats[s][a].keys[k];
                // Marked even when the slot has no key, so that the key whose own code this is
                // falls silent unless it is chosen.
                isActionCode[code] = true;
                if (place > 0 && place < kKeyPlaceCount) {
                    owner[static_cast<size_t>(place)] = code;
                }
            }
        }
    }
    KeyCodeTable table{};
    for (int place = 0; place < kKeyPlaceCount; ++place) {
        const auto at = static_cast<size_t>(place);
        const int twin = TwinPlaceOf(place);
        const uint8_t own = SetOneCodeOfPlace(place);
        if (owner[at] != 0) {
            table[at] = owner[at];
        } else if (twin != 0 && owner[static_cast<size_t>(twin)] != 0 && !Chosen(choice, place) &&
                   GameUse(1, place).empty()) {
            // A twin with no use of its own acts like the chosen key. Passing seat 1 to GameUse
            // skips the cheat list, so only the game's fixed keys are held back here.
            table[at] = owner[static_cast<size_t>(twin)];
        } else {
            // A key that isn't chosen keeps its own code unless that is an action's code. Once up
            // has moved elsewhere, a key whose own code is 72 sends 0, or it would still steer.
            // With one seat only that seat's codes are silenced, so 17 goes through.
            table[at] = isActionCode[own] ? 0 : own;
        }
    }
    return table;
}

bool ButtonsHeld(const ActionKeys& keys, uint32_t held) {
    for (int button : keys.buttons) {
        if ((ButtonBits(button) & held) != 0) {
            return true;
        }
    }
    return false;
}

void UseKeyChoice(const KeyChoice& choice, bool secondSeat) {
    current = choice;
    currentCodes = KeyCodesOf(choice, secondSeat);
}

const KeyChoice& KeyChoiceInForce() { return current; }

uint8_t ChosenCodeOf(int place) {
    // 0 stands both for a number out of range and for a key that sends nothing.
    return place >= 0 && place < kKeyPlaceCount ? currentCodes[static_cast<size_t>(place)] : 0;
}

std::string PadButtonName(int button) {
    return button >= 0 && button <= kPadFaceButtons ? kButtonNames[button] : "";
}

std::string PadButtonLabel(int button) {
    return button >= 0 && button <= kPadFaceButtons ? kButtonLabels[button] : "";
}

int PadButtonOfName(const std::string& name) {
    std::string wanted = name;
    for (char& c : wanted) {
        // The cast is needed because tolower is undefined for a negative char other than EOF.
        // LeftShoulder becomes leftshoulder and gives 9.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (int b = 0; b <= kPadFaceButtons; ++b) {
        if (wanted == kButtonNames[b]) {
            return b;
        }
    }
    return kNoPadButton;
}

}  // namespace kx
