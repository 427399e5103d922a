#pragma once

#include <cstdint>
#include <string>

namespace kx {

// Watching a match live: its replay, read from a source while the match
// that writes it goes on, played a chosen delay behind it. A watcher that
// joins late plays from the first frame 4 times as fast until it is back
// within the delay; asked to catch up, it goes as fast as it can.

// Where the replay's bytes come from: a descriptor, a connection, a page's
// WebSocket, or one of these unsealed on the way (watch_unseal.h).
struct WatchSource {
    // Reads up to `size` bytes into `into`, waiting at most waitMs for the
    // first of them; the count, 0 when none came in that while, -1 once the
    // stream has ended. Throws FatalError, one line, for a broken one.
    long (*read)(void* context, char* into, size_t size, int waitMs) = nullptr;
    void* context = nullptr;
};

// source: a path (a FIFO, or a file still being written) or "-" for
// standard input. Waits for the replay's start, then plays it back. Throws
// FatalError, one line, for a source that cannot be read or is no replay.
void WatchStart(const std::string& source, double delaySeconds);

// The same from any source, which stays the caller's and must outlive the
// watch; name is how titles and messages call it.
void WatchStartFrom(WatchSource source, double delaySeconds, std::string name);

// A descriptor as a source: a FIFO, a pipe, a socket, or a regular file
// still being written, which ends once it has not grown for a while. The
// descriptor is made non-blocking and stays the caller's to close; the
// record must outlive the watch. Throws FatalError when it cannot be read.
struct WatchFd {
    int fd = -1;
    bool isFile = false;
    int64_t lastBytesUs = 0;
    std::string name;
};
WatchSource WatchFdSource(WatchFd& fd);
bool WatchOn();
void WatchReset();

// Holds the frame about to start until it has come whole and lies the delay
// behind the match; reads on while it waits. Throws FatalError when the
// stream ends before its match did, or is damaged.
void WatchFrameStarts(uint32_t frame);
// Reads what has come, without waiting: while paused.
void WatchPump();
// Play the match from as near to its present as the delay allows.
void WatchCatchUp();
// "watching NAME - 0:42, 3 s behind", with "catching up" when so.
std::string WatchTitle(uint32_t frame);

// The match played to its end: waits a moment for the stream's last bytes
// and keeps the replay in folder, as the recording side named it. Nothing
// is kept when the watcher stopped first.
void WatchKeep(const std::string& folder);

}  // namespace kx
