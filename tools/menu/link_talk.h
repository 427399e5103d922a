#pragma once

// The two front-ends of a linked match find each other over TCP: the host
// listens on its menu port (host_calls.h), the joining side calls with the
// match code (link_join.h), the code is proved without crossing the
// connection (as the game proves KX_LINK_KEY), the host's match and any
// files the joining side lacks come over, and each side is left with the
// settings to start kx with.

#include <string>

#include "menu/host_calls.h"
#include "menu/link_connection.h"

namespace kx::menu {

// The joining side proves the code to the host, and the host to it;
// `wrong` tells a wrong code apart from a broken exchange.
bool ProveCode(Connection& c, const std::string& code, bool& wrong, std::string& why);

}  // namespace kx::menu
