#pragma once

#include <cstdint>
#include <vector>

#include "platform/window/key_choice.h"

// Gamepads press the same keys the keyboard has, so that a program that
// reads keys never needs to know a pad was there.

namespace kx {

// What one pad shows at a moment.
struct PadState {
    uint32_t buttons = 0;  // bit b is set while button b (a PadButton) is held
    int16_t stickX = 0;    // the left stick: -32768 left .. 32767 right
    int16_t stickY = 0;    // -32768 up .. 32767 down

    bool Held(int button) const { return button >= 0 && button < 32 && ((buttons >> button) & 1u) != 0; }
    void Press(int button) { buttons |= 1u << button; }
};

// How far the stick must lean on one axis before it counts: worn sticks
// rest a little off centre.
constexpr int kStickDeadZone = 10000;

// The first pad steers the first player with the arrow keys' codes, the
// second pad the second player with W A S D's. The set-1 codes a pad of
// that seat holds for this state: the actions whose buttons are held, by
// the choice in force (key_choice.h), the left stick always walking; Start
// is P, the pause; Back and Start together are Esc, so that no single
// button ends the match.
std::vector<uint8_t> PadKeyCodes(const PadState& state, int seat);

// A key a pad pressed or let go, by set-1 code.
struct PadKey {
    uint8_t code = 0;
    bool down = false;
};

// The pads' seats and the keys they hold, for any number of pads, each
// known by a number of the caller's choosing. A pad takes the first free
// seat; when both are taken it waits for one. Each call gives the presses
// and releases it makes: a held key is never pressed twice, and a code two
// pads hold (Start on both) is let go with the last one.
void PadKeysConnect(int pad);
std::vector<PadKey> PadKeysChange(int pad, const PadState& state);
// Lets go of every key the pad held.
std::vector<PadKey> PadKeysDisconnect(int pad);
// The keys were let go behind the pads' back (the window lost the focus):
// what a pad still holds is pressed again at its next change.
void PadKeysForgetHeld();
// 0 for the first player's seat, 1 for the second's, -1 for none.
int PadKeysSeat(int pad);
// No pads at all.
void PadKeysReset();

}  // namespace kx
