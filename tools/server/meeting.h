#pragma once

// One meeting connection: its opening, its wait on a lane, then the bytes
// it carries to its partner and back. The room table says who is paired;
// this carries the bytes, at a bounded pace, and closes both ends when one
// goes.

#include <memory>
#include <string>

#include "conduit.h"
#include "server_internal.h"

namespace kx::meet {

void StartMeeting(Server& server, std::unique_ptr<Conduit> conduit, AddressSlot slot);

}  // namespace kx::meet
