#pragma once

#include <cstdint>

namespace kx {

// A press or release of one key, by PC scan code of set 1 (1..127).
struct KeyEvent {
    uint8_t code = 0;
    bool down = false;
};

// Clears the lock states (Caps, Num, Scroll Lock) and the remembered
// modifier states.
void KeyboardClearLockStates();

// While capturing, key events are queued for KeyboardPollEvent and no
// typed characters reach the character queue.
void KeyboardStartCapture();
void KeyboardStopCapture();

// Takes the next queued key event; false when there is none.
bool KeyboardPollEvent(KeyEvent& event);

// Takes the next typed character; false when the queue is empty.
bool KeyboardReadTypedChar(char& ch);

// Whether the key is held now, captured or not: the waits before the
// game reads keys (the other side of the link) still let Esc end them.
bool KeyboardHeld(uint8_t code);

// Used by the backends to deliver events.
void KeyboardDeliver(uint8_t code, bool down);
void KeyboardDeliverTypedChar(char ch);
// Releases every held key (the window lost the focus).
void KeyboardReleaseAll();

}  // namespace kx
