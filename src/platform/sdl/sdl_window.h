#pragma once

// The game's picture in the window of kx_present, with the title, the score
// table (F1) and the people's marks the game's side of the window asks for.

namespace kx {

// Shows the display page at the next SdlWindowRefresh.
void SdlWindowMarkDirty();
// After the events: brings the title, the score table and the marks up to
// date and shows what changed.
void SdlWindowRefresh();
// Whether F1, which shows the score table, is held; forgotten with the
// focus.
void SdlWindowScoreKey(bool held);
// No window any more: the next one starts from a clean slate.
void SdlWindowReset();

}  // namespace kx
