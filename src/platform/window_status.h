#pragma once

#include <string>

namespace kx {

// What the window tells the person around the game's picture. Nothing here
// reaches the picture itself, the scores or the link.

// A note on what the program is waiting for (the other side of a link),
// for the window's title; empty once it no longer waits.
void WindowSetWaitingNote(const std::string& note);
const std::string& WindowWaitingNote();

}  // namespace kx
