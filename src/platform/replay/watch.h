#pragma once

#include <cstdint>
#include <string>

namespace kx {

// Watching a match live: its replay, read from a source while the match
// that writes it goes on, played a chosen delay behind it. A watcher that
// joins late plays from the first frame 4 times as fast until it is back
// within the delay; asked to catch up, it goes as fast as it can.

// source: a path (a FIFO, or a file still being written) or "-" for
// standard input. Waits for the replay's start, then plays it back. Throws
// FatalError, one line, for a source that cannot be read or is no replay.
void WatchStart(const std::string& source, double delaySeconds);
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
