#pragma once

// The joining side's call to the host, over a socket: to its address, or
// through a meeting server's room. The talk once connected is link_join.h's.

#include <string>

#include "menu/link_join.h"

namespace kx::menu {

// Calls the host at address ("HOST", "HOST:PORT", "[IPv6]:PORT") with the
// code, takes its match and the files this side lacks (kept in the join
// folder of `own`), and writes the mirrored match there. The whole call
// has a deadline, and `stop` may end it at any moment.
JoinAnswer CallHost(const DataSet& own, const std::string& address, const std::string& code,
                    const StopCheck& stop = {});

// The same through the meeting server at HOST:PORT: the room of the code
// ("7-482913") is asked for there, and its digits proved to the host at
// the other end of the room, as on a direct call.
JoinAnswer CallHostThrough(const DataSet& own, const std::string& server, const std::string& roomCode,
                           const StopCheck& stop = {});

}  // namespace kx::menu
