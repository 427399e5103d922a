#pragma once

#include <cstdint>
#include <vector>

// Gamepads steer the fighters by pressing the same keys the keyboard has:
// the game reads the key table and never knows a pad was there.

namespace kx {

// What one pad shows at a moment.
struct PadState {
    bool up = false;  // the d-pad
    bool down = false;
    bool left = false;
    bool right = false;
    int16_t stickX = 0;  // the left stick: -32768 left .. 32767 right
    int16_t stickY = 0;  // -32768 up .. 32767 down
    bool fire = false;   // any face button
    bool start = false;
    bool back = false;
};

// How far the stick must lean on one axis before it counts: worn sticks
// rest a little off centre.
constexpr int kStickDeadZone = 10000;

// The first pad steers the first player with the arrow keys' codes, the
// second pad the second player with W A S D's. The set-1 codes a pad of
// that seat holds for this state: its directions and fire; Start is P, the
// pause; Back and Start together are Esc, so that no single button ends
// the match.
std::vector<uint8_t> PadKeyCodes(const PadState& state, int seat);

// Used by the backends, with a number of their own choosing for each pad.
// A pad takes the first free seat; when both are taken it waits for one.
void PadConnected(int pad);
void PadChanged(int pad, const PadState& state);
// Lets go of every key the pad held.
void PadDisconnected(int pad);
// The keys were let go behind the pads' back (the window lost the focus):
// what a pad still holds is pressed again at its next change.
void PadsForgetHeldKeys();

// 0 for the first player's seat, 1 for the second's, -1 for none.
int PadSeat(int pad);

}  // namespace kx
