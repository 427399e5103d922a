#pragma once

// Watching a match from the page, through the kx-server that served it:
//
//   KX-MEET 1 WATCH <n> PROVE  -> WAIT, PAIRED once the host answers; then
//                                 the watch code's proof, the page calling,
//                                 and the host's one sealed message: the
//                                 stream's secret of 64 bytes
//   KX-MEET 1 WATCH <n>        -> WATCHING, then the room's stream from its
//                                 first byte, sealed under that secret
//
// The server reads neither: the digits of the watch code never leave the
// page, and the secret only ever goes sealed under the proof's keys.

#include <cstdint>
#include <string>

#include "platform/replay/watch_unseal.h"

namespace kx::web {

struct PageWatchKey {
    std::string why;       // empty once the secret came
    bool wrongCode = false;  // the host did not take the digits
    uint8_t secret[kWatchStreamSecretBytes] = {};
};
// Proves the six digits to the host of room and takes the stream's secret;
// waits at most waitMs in all.
PageWatchKey PageFetchWatchKey(uint32_t room, const std::string& digits, int waitMs);

// The room's stream as it comes, still sealed (watch_unseal.h opens it).
struct PageWatchStream {
    int socket = 0;
    std::string why;  // why the server refused it

    PageWatchStream() = default;
    PageWatchStream(const PageWatchStream&) = delete;
    PageWatchStream& operator=(const PageWatchStream&) = delete;
    ~PageWatchStream();
};
// Opens the room's stream; false, with why, when the server refuses it.
bool PageOpenWatchStream(PageWatchStream& stream, uint32_t room, int waitMs);
// The stream as a source for the watch's unsealer: it must outlive the
// watch. Its reads throw FatalError, one line, for a stream the server
// cut short (the page fell too far behind, or the room's bound).
WatchSource PageWatchSource(PageWatchStream& stream);

}  // namespace kx::web
