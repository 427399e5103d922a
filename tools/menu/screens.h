#pragma once

#include <string>
#include <vector>

#include "menu/menu_state.h"
#include "menu/page_draw.h"

namespace kx::menu {

// Draws the menu's screen as it stands into a whole 320 x 200 page. The
// arena screen draws its map with the game's own background code, once a
// map, from the data folder.
void DrawMenu(Menu& menu, ScreenPage& page, const MenuColours& colours);

}  // namespace kx::menu
