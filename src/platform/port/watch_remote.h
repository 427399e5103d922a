#pragma once

#include <string>

namespace kx {

// kx --watch SERVER CODE: proves the watch code to the match's host through
// the server (HOST:PORT), takes the stream's secret, and watches the stream
// unsealed, delaySeconds behind, as a watch of a FIFO plays. A host that
// takes no code for a while after wrong ones is waited for, and said so.
// Throws FatalError, one line: a code that is none, a code the host
// refused, a server or room that is not there.
void ReplayWatchFromServer(const std::string& server, const std::string& code, double delaySeconds);

}  // namespace kx
