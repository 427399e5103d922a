#pragma once

#include <string>

namespace kx::menu {

// The menu in a window of its own on the data folder dir, until the player
// quits; gives the exit status.
int RunWindow(const std::string& dir);

}  // namespace kx::menu
