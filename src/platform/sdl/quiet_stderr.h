#pragma once

namespace kx {

// Sends standard error to /dev/null until RestoreStderr, for libraries that
// print their own lines while SDL looks for a window system (Wayland's
// "XDG_RUNTIME_DIR is invalid" among them). The game says what failed in its
// one line instead. Returns what RestoreStderr needs; -1 when nothing was
// redirected.
int SilenceStderr();
void RestoreStderr(int saved);

}  // namespace kx
