#pragma once

#include <cstdint>

#include "menu/menu_state.h"
#include "platform/window/pad_keys.h"
#include "platform/window/present.h"

namespace kx::menu {

// A key of the keyboard pressed, as the menu reads it on the screen it
// shows. The menu goes by the key's place and the code the old keyboard
// sent from there, never by the code a choice of the game's keys gives it:
// its keys stay where its screens say, whatever keys the players chose
// (and on a web page, whatever choice the last match left in force). On
// the join screen letters and digits are typed (they come as text).
bool InputOfKey(const Menu& menu, const PresentEvent& key, Input& input);

// A character typed: "?" opens the help, except where it could be typed.
bool InputOfText(const Menu& menu, char typed, Input& input);

// A pad's buttons and directions (its d-pad or its left stick), each press
// once: A chooses (ticks on a list), B goes back, Start plays, the
// directions move, or on the join screen edit the field. The buttons are
// the pad's own, whatever buttons the players chose for the game. `before`
// is what the pad showed last.
bool InputOfPad(const Menu& menu, const PadState& now, PadState& before, Input& input);

}  // namespace kx::menu
