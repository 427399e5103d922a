#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/window/key_places.h"

// The keys and pad buttons each player chose for each of the game's
// actions. The game reads fixed set-1 codes (the arrow keys and Space for
// the first player, W A S D and Tab for the second); a choice only says
// which key, by its place on the keyboard, sends which of those codes, so
// it changes nothing of the game itself.

namespace kx {

enum class KeyAction { kUp, kDown, kLeft, kRight, kFire };
constexpr int kActionCount = 5;
constexpr int kChoiceSeats = 2;
constexpr int kKeysPerAction = 2;
constexpr int kButtonsPerAction = 2;

// Pad buttons as SDL's game controllers number them.
enum PadButton : int {
    kPadA, kPadB, kPadX, kPadY, kPadBack, kPadGuide, kPadStart, kPadLeftStick, kPadRightStick,
    kPadLeftShoulder, kPadRightShoulder, kPadUp, kPadDown, kPadLeft, kPadRight, kPadMisc,
    kPadPaddle1, kPadPaddle2, kPadPaddle3, kPadPaddle4, kPadTouchpad,
    kPadButtonCount,
    // Any of A, B, X and Y: the fire button of a pad that was never set.
    kPadFaceButtons = kPadButtonCount,
    kNoPadButton = -1,
};

struct ActionKeys {
    std::array<int, kKeysPerAction> keys{};  // places; 0 for none
    std::array<int, kButtonsPerAction> buttons{kNoPadButton, kNoPadButton};
};

struct KeyChoice {
    // seats[0] is the first player, seats[1] the second.
    std::array<std::array<ActionKeys, kActionCount>, kChoiceSeats> seats;

    ActionKeys& Of(int seat, KeyAction action) { return seats[seat][static_cast<int>(action)]; }
    const ActionKeys& Of(int seat, KeyAction action) const { return seats[seat][static_cast<int>(action)]; }
};

bool operator==(const ActionKeys& a, const ActionKeys& b);
bool operator==(const KeyChoice& a, const KeyChoice& b);

// The keys the game always had: the arrow keys, Space and Ctrl for the
// first player, W A S D, Tab and F for the second, the d-pad and any face
// button on either pad.
KeyChoice DefaultKeyChoice();

// The set-1 code the game reads for this action of this seat, from its
// first or second key: the same for walking, two for firing (Space and Ctrl,
// Tab and F), which the game reads one after the other.
uint8_t ActionCode(int seat, KeyAction action, int slot = 0);
// "up", "down", "left", "right", "fire".
const char* ActionWord(KeyAction action);
// "player 1 fire".
std::string ActionTitle(int seat, KeyAction action);

// What already uses the key at place, other than slot `slot` of this
// action (slot -1: none of it): another action, or one of the game's own
// keys. "" when the key may be chosen here. The cheats (both Shift keys
// with a letter or digit) are the first player's only, as only one person
// plays where they work.
std::string KeyTakenBy(const KeyChoice& choice, int seat, KeyAction action, int slot, int place);
// The same for a pad button; each seat has its own pad, so only the
// seat's own actions and the pause count.
std::string ButtonTakenBy(const KeyChoice& choice, int seat, KeyAction action, int slot, int button);

// The set-1 code each place sends under this choice. The chosen keys of the
// first player, and of the second when secondSeat, send their actions'
// codes (a second fire key the second fire code); a key that sent one of those codes before and is no longer chosen
// sends nothing. Every other key sends its own code, so the game's own keys
// and the cheats stay where they were. As on the old keyboard, a chosen
// key's twin (the right Ctrl for the left, the keypad's 8 for Up) goes with
// it unless it is chosen itself or is one of the game's own keys.
using KeyCodeTable = std::array<uint8_t, kKeyPlaceCount>;
KeyCodeTable KeyCodesOf(const KeyChoice& choice, bool secondSeat);

// Whether the pad state holds any of the buttons chosen for an action.
bool ButtonsHeld(const ActionKeys& keys, uint32_t held);

// The choice in force for the keyboard and the pads of this program; the
// default one until a program sets another.
void UseKeyChoice(const KeyChoice& choice, bool secondSeat);
const KeyChoice& KeyChoiceInForce();
uint8_t ChosenCodeOf(int place);

// Pad buttons by the names SDL's mappings give them ("a", "dpup",
// "leftshoulder"; "abxy" for any face button), and the short names a screen
// shows ("A", "Up", "LB").
std::string PadButtonName(int button);
std::string PadButtonLabel(int button);
int PadButtonOfName(const std::string& name);  // kNoPadButton for none

}  // namespace kx
