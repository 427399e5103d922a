#pragma once

#include <ifaddrs.h>
#include <sys/socket.h>

#include <string>
#include <vector>

namespace kx {

// Splits "HOST:PORT" as a link setting writes it. HOST is a name, an IPv4
// address or an IPv6 address in brackets ([::1], [fe80::1%eth0]); PORT is a
// number 1..65535. False when the text is none of these.
bool SplitHostPort(const std::string& text, std::string& host, std::string& port);

// HOST as it goes before ":PORT": an IPv6 address in brackets, anything
// else as it is.
std::string BracketedHost(const std::string& host);

// "tcp:HOST:PORT" for an IPv4 or IPv6 socket address, as the other side
// would write it; empty for any other family.
std::string CallingSetting(const sockaddr* address, const std::string& port);

// What the other side can call to reach a listener bound to `bound`: that
// address itself, or for 0.0.0.0 ([::]) every IPv4 (and IPv6) address of
// this machine's interfaces that are up. Loopback addresses count only when
// there is nothing else; IPv6 link-local ones never do, as they mean nothing
// without the caller's own interface name.
std::vector<std::string> CallableSettings(const sockaddr* bound, const ifaddrs* interfaces,
                                          const std::string& port);

}  // namespace kx
