#pragma once

#include <string>

namespace kx::menu {

// The menu in a window of its own on the data folder dir, until the player
// quits; gives the exit status. named: the player chose dir (--data), not
// only started the menu there.
int RunWindow(const std::string& dir, bool named = true);

}  // namespace kx::menu
