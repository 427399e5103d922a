#pragma once

#include <string>

namespace kx {

// A copy of the replay's bytes, sent as they are made to wherever
// KX_REPLAY_STREAM names (a path, a FIFO, or fd:N), for someone watching
// the match live. The sink never holds the match up: it writes only what
// the other end takes at once and keeps the rest for the next frame; one
// that falls too far behind is dropped with one warning line, and the
// match and its file go on.

// Opens the sink when KX_REPLAY_STREAM is set; a sink that cannot be opened
// is one warning line.
void StreamSinkOpen();
bool StreamSinkOn();
// Queues bytes and sends what the other end takes now.
void StreamSinkSend(const std::string& bytes);
// Sends what is still queued; called once a frame.
void StreamSinkPush();
// The match is over: what is queued is given a moment (at most about a
// second) to go, and the sink is closed.
void StreamSinkClose();
// Closes it at once, as a recording that gives up does.
void StreamSinkDrop();

}  // namespace kx
