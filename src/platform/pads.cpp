/*
 * Forwards pad events to the pad-key functions and sends the key changes they return, in order, to
 * KeyboardDeliver, so that pad presses take the same path as the keyboard's.
 */
#include "platform/pads.h"

#include "platform/backend.h"
#include "platform/keyboard.h"

namespace kx {

namespace {

void Deliver(const std::vector<PadKey>& keys) {
    for (const PadKey& key : keys) {
        KeyboardDeliver(key.code, key.down);
    }
}

}  // namespace

void PadConnected(int pad) { PadKeysConnect(pad); }

void PadChanged(int pad, const PadState& state) { Deliver(PadKeysChange(pad, state)); }

void PadDisconnected(int pad) { Deliver(PadKeysDisconnect(pad)); }

void PadsForgetHeldKeys() { PadKeysForgetHeld(); }

int PadSeat(int pad) { return PadKeysSeat(pad); }

void ResetPads() { PadKeysReset(); }

}  // namespace kx
