#pragma once

#include <cstdint>

#include "menu/menu_state.h"
#include "platform/window/pad_keys.h"

namespace kx::menu {

// A key by its place on the keyboard (its set-1 code), or a direction of a
// pad, as the menu reads it on the screen it shows. On the join screen
// letters and digits are typed (they come as text), and a pad's
// directions edit the field.
bool InputOfKey(const Menu& menu, uint8_t code, bool fromPad, Input& input);

// A pad's buttons, each press once: A chooses (ticks on a list), B goes
// back, Start plays. `before` is what the pad showed last.
bool InputOfPad(const Menu& menu, const PadState& now, PadState& before, Input& input);

}  // namespace kx::menu
