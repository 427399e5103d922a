/*
 * Turns the state of gamepads into presses and releases of set-1 key codes. PadKeyCodes works out
 * which codes a state stands for, and Hold compares them with what the pad held before to find the
 * changes. Seats and held codes live in one map shared by all the calls, without a lock, so the
 * calls must not overlap between threads.
 */
#include "platform/window/pad_keys.h"

#include <algorithm>
#include <map>

namespace kx {

namespace {

constexpr int kSeats = 2;

constexpr uint8_t kPauseKey = 25;  // P
constexpr uint8_t kEscKey = 1;

struct Pad {
    // -1 while the pad waits for a seat; PadKeyCodes then gives it no codes.
    int seat = -1;
    std::vector<uint8_t> held;  // the codes this pad has pressed
};

std::map<int, Pad> pads;

bool SeatTaken(int seat) {
    return std::any_of(pads.begin(), pads.end(), [seat](const auto& entry) { return entry.second.seat == seat; });
}

// The lowest free seat is taken, and the loop ends once the pad has one. If none is free the pad
// stays at -1 and tries again at its next connect or change.
void TakeFreeSeat(Pad& pad) {
    for (int seat = 0; seat < kSeats && pad.seat < 0; ++seat) {
        if (!SeatTaken(seat)) {
            pad.seat = seat;
        }
    }
}

bool HeldByAnyPad(uint8_t code) {
    for (const auto& [id, pad] : pads) {
        if (std::find(pad.held.begin(), pad.held.end(), code) != pad.held.end()) {
            return true;
        }
    }
    return false;
}

std::vector<PadKey> Hold(Pad& pad, const std::vector<uint8_t>& codes) {
    std::vector<PadKey> keys;
    const std::vector<uint8_t> before = pad.held;
    // Must be set before the releases are worked out, as HeldByAnyPad looks at this pad too. If
    // two pads hold P and one lets go, the other still has it and no release is sent.
    pad.held = codes;
    for (uint8_t code : before) {
        if (!HeldByAnyPad(code)) {
            keys.push_back(PadKey{code, false});
        }
    }
    for (uint8_t code : codes) {
        if (std::find(before.begin(), before.end(), code) == before.end()) {
            keys.push_back(PadKey{code, true});
        }
    }
    return keys;
}

}  // namespace

std::vector<uint8_t> PadKeyCodes(const PadState& state, int seat) {
    std::vector<uint8_t> codes;
    if (seat < 0 || seat >= kSeats) {
        return codes;
    }
    const auto& actions = KeyChoiceInForce().seats[seat];
    const auto add = [&codes, seat](bool held, KeyAction action) {
        if (held) {
            codes.push_back(ActionCode(seat, action));
        }
    };
    const auto chosen = [&actions, &state](KeyAction action) {
        return ButtonsHeld(actions[static_cast<int>(action)], state.buttons);
    };
    // The lean must exceed the dead zone: 10000 is still rest, 10001 walks. Buttons and stick add
    // up, so opposite directions can be held together.
    add(chosen(KeyAction::kRight) || state.stickX > kStickDeadZone, KeyAction::kRight);
    add(chosen(KeyAction::kLeft) || state.stickX < -kStickDeadZone, KeyAction::kLeft);
    add(chosen(KeyAction::kDown) || state.stickY > kStickDeadZone, KeyAction::kDown);
    add(chosen(KeyAction::kUp) || state.stickY < -kStickDeadZone, KeyAction::kUp);
    add(chosen(KeyAction::kFire), KeyAction::kFire);
    const bool start = state.Held(kPadStart);
    const bool back = state.Held(kPadBack);
    const auto addCode = [&codes](bool held, uint8_t code) {
        if (held) {
            codes.push_back(code);
        }
    };
    // Adding Back while Start is held swaps the codes: P is let go and Esc pressed.
    addCode(start && !back, kPauseKey);
    addCode(start && back, kEscKey);
    return codes;
}

void PadKeysConnect(int id) {
    Pad& pad = pads[id];
    if (pad.seat < 0) {
        TakeFreeSeat(pad);
    }
}

std::vector<PadKey> PadKeysChange(int id, const PadState& state) {
    Pad& pad = pads[id];
    if (pad.seat < 0) {
        TakeFreeSeat(pad);
    }
    return Hold(pad, PadKeyCodes(state, pad.seat));
}

std::vector<PadKey> PadKeysDisconnect(int id) {
    const auto found = pads.find(id);
    if (found == pads.end()) {
        return {};
    }
    // The keys are let go while the pad is still in the map; erasing it then frees its seat.
    std::vector<PadKey> keys = Hold(found->second, {});
    pads.erase(found);
    return keys;
}

void PadKeysForgetHeld() {
    for (auto& [id, pad] : pads) {
        // Seats stay as they are, and no releases are reported.
        pad.held.clear();
    }
}

int PadKeysSeat(int id) {
    const auto found = pads.find(id);
    return found == pads.end() ? -1 : found->second.seat;
}

void PadKeysReset() { pads.clear(); }

}  // namespace kx
