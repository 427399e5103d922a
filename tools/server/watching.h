#pragma once

// The watch lane's connections: the host's source, whose bytes go into the
// room's kept stream, and the watchers, each written that stream at its
// own pace from the first byte. The source is never held up by a watcher;
// a watcher that loses too much ground is dropped.

#include <memory>

#include "conduit.h"
#include "server_internal.h"

namespace kx::meet {

// A meeting connection whose opening the room table took for the watch
// lane; `answer` is the line to send first.
void StartWatching(Server& server, std::unique_ptr<Conduit> conduit, AddressSlot slot, EndId id,
                   const MeetOutcome& outcome, bool source);

// A line for a watch source among its WATCHERS lines ("PROVE <t>");
// nothing when it is gone or ending.
void TellSourceLine(Server& server, EndId source, const std::string& line);

// Ends one watch connection; false when `id` is none.
bool CloseWatching(Server& server, EndId id);

// Every watch connection, at once.
void CloseAllWatching(Server& server);

}  // namespace kx::meet
