#pragma once

// The bytes of one connection between two front-ends, as the platform
// carries them: a socket natively; on the page, a WebSocket to the meeting
// of the server that served it (page.js's number for it stands where the
// socket's descriptor would). Everything above it, the lines, the
// deadlines and the seal, is the same on both.

#include <cstddef>
#include <string>

namespace kx::menu {

enum class Received {
    kBytes,    // some were appended
    kNothing,  // none came within the slice
    kGone,     // the other side hung up
    kBroken,   // the connection failed: `why` says how
};
// Waits up to sliceMs for bytes and appends what came.
Received ReceiveSome(int handle, int sliceMs, std::string& into, std::string& why);

// Sends what can go now, without waiting: how many bytes went, or -1 once
// the other side is gone.
long SendSome(int handle, const char* data, size_t size);
// Waits up to sliceMs for room to send more.
void AwaitRoom(int handle, int sliceMs);

void CloseHandle(int handle);

}  // namespace kx::menu
