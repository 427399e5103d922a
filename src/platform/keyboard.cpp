#include "platform/keyboard.h"

#include <array>
#include <deque>

#include "platform/backend.h"
#include "platform/replay.h"
#include "platform/window/key_choice.h"

namespace kx {

namespace {

constexpr int kHighestCode = 127;

std::deque<KeyEvent> keyEvents;
std::deque<char> typedChars;
std::array<bool, kHighestCode + 1> held{};
std::array<bool, kHighestCode + 1> wentDown{};
bool capturing = false;

}  // namespace

void KeyboardClearLockStates() { BackendClearLockStates(); }

void KeyboardStartCapture() { capturing = true; }

void KeyboardStopCapture() { capturing = false; }

bool KeyboardPollEvent(KeyEvent& event) {
    if (ReplayPlaying()) {
        return ReplayNextKey(event);
    }
    if (keyEvents.empty()) {
        ReplayNoteKeyPoll(nullptr);
        return false;
    }
    event = keyEvents.front();
    keyEvents.pop_front();
    ReplayNoteKeyPoll(&event);
    return true;
}

bool KeyboardReadTypedChar(char& ch) {
    if (typedChars.empty()) {
        return false;
    }
    ch = typedChars.front();
    typedChars.pop_front();
    return true;
}

bool KeyboardTakePress(uint8_t code) {
    if (code > kHighestCode) {
        return false;
    }
    const bool pressed = held[code] || wentDown[code];
    wentDown[code] = false;
    return pressed;
}

void KeyboardDeliver(uint8_t code, bool down) {
    if (code == 0 || code > kHighestCode) {
        return;
    }
    if (ReplayViewerKey(code, down)) {
        return;
    }
    // Held keys are followed even while not capturing, so that a focus loss
    // can still release what the person is holding.
    held[code] = down;
    wentDown[code] = wentDown[code] || down;
    if (capturing) {
        keyEvents.push_back(KeyEvent{code, down});
    }
}

void KeyboardDeliverTypedChar(char ch) {
    // While the game reads keys by scan code, the old keyboard handler saw
    // nothing, so no characters were typed.
    if (!capturing) {
        typedChars.push_back(ch);
    }
}

void KeyboardReleaseAll() {
    for (int code = 1; code <= kHighestCode; ++code) {
        if (held[static_cast<size_t>(code)]) {
            KeyboardDeliver(static_cast<uint8_t>(code), false);
        }
    }
}

void ResetKeyboard() {
    keyEvents.clear();
    typedChars.clear();
    held.fill(false);
    wentDown.fill(false);
    capturing = false;
    UseKeyChoice(DefaultKeyChoice(), true);
}

}  // namespace kx
