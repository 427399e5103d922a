#pragma once

#include "platform/window/present.h"

// The game's picture in the window of kx_present, with the title, the score
// table (F1) and the people's marks the game's side of the window asks for.

namespace kx {

// Shows the display page at the next GameWindowRefresh.
void GameWindowMarkDirty();
// After the events: brings the title, the score table and the marks up to
// date and shows what changed.
void GameWindowRefresh();
// Whether F1, which shows the score table, is held; forgotten with the
// focus.
void GameWindowScoreKey(bool held);
// Takes the window's events for the game (a key: a program's own key,
// F1's table, or the game's; a typed character; the focus lost, every key
// let go; the window closed, a quit request), then refreshes the window.
void GameWindowPump();
// No window any more: the next one starts from a clean slate.
void GameWindowReset();

}  // namespace kx
