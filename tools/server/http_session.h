#pragma once

// One HTTP connection: requests for the page's files, answered from the
// site, or the one request that turns it into a WebSocket meeting
// (GET /meet with an Origin the server allows).

#include <boost/beast/core/flat_buffer.hpp>

#include "conduit.h"
#include "server_internal.h"

namespace kx::meet {

// The path a page opens its WebSocket on.
inline constexpr const char* kMeetPath = "/meet";

void StartHttp(Server& server, Plain stream, boost::beast::flat_buffer first, AddressSlot slot);
void StartHttp(Server& server, Secure stream, boost::beast::flat_buffer first, AddressSlot slot);

// Whether a page at `origin` may meet here; `host` is the Host the page
// was asked by, `secure` whether over TLS.
bool OriginAllowed(const ServerOptions& options, std::string_view origin, std::string_view host, bool secure);

}  // namespace kx::meet
