#pragma once

// The two front-ends of a linked match find each other over TCP: the host
// listens on its menu port (host_calls.h), the joining side calls with the
// match code, the code is proved without crossing the connection (as the
// game proves KX_LINK_KEY), the host's match and any files the joining side
// lacks come over, and each side is left with the settings to start kx with.

#include <sys/socket.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "menu/data_set.h"
#include "menu/host_calls.h"
#include "menu/link_offer.h"

namespace kx::menu {

struct JoinAnswer {
    bool joined = false;
    std::string why;           // one line, when not joined
    MatchSettings settings;    // the host's match as this side plays it
    std::string folder;        // where this side plays it
    Environment game;          // kx's link settings
};

// Calls the host at address ("HOST", "HOST:PORT", "[IPv6]:PORT") with the
// code, takes its match and the files this side lacks (kept in the join
// folder of `own`), and writes the mirrored match there.
JoinAnswer CallHost(const DataSet& own, const std::string& address, const std::string& code);

}  // namespace kx::menu
