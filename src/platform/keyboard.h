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

// Whether the key is held now or went down since the last time this was
// asked, captured or not: the waits outside the game's own reading of keys
// (for the other side of the link) still let a quick tap of Esc end them.
bool KeyboardTakePress(uint8_t code);

// Takes the players' choice of keys and pad buttons from kx-keys.cfg in the
// current folder, when there is one: each line that cannot be followed is
// one warning, and its action keeps its usual keys. The second player's
// choice counts when secondPlayerHere (a hot seat); otherwise the keys it
// took keep their own codes, which the cheats may use. A replay being
// played back brings its own keys, and nothing is read.
void KeyboardUseChosenKeys(bool secondPlayerHere);

// Used by the backends to deliver events.
void KeyboardDeliver(uint8_t code, bool down);
void KeyboardDeliverTypedChar(char ch);
// Releases every held key (the window lost the focus).
void KeyboardReleaseAll();

}  // namespace kx
