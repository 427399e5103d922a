#pragma once

#include <cstdint>

// What each backend (SDL window or in-memory) supplies to the common
// platform code.

namespace kx {

int64_t BackendMicroseconds();       // monotonic, from an arbitrary start
void BackendSleepUntil(int64_t us);  // may return early
void BackendPumpEvents();            // window and key events, present
bool BackendOpenDisplay();           // false when no display exists
void BackendCloseDisplay();
void BackendMarkDisplayDirty();
void BackendRequestQuit();

}  // namespace kx
