/*
 * Turns TCP addresses into the text settings use and takes such text apart again. One half splits
 * HOST:PORT and checks it strictly; the other writes a bound socket address as settings the other
 * side can call. For a wildcard address it walks the caller's interface list and keeps loopback
 * results apart, as a fallback. Nothing is kept between calls, and the interface list stays the
 * caller's to free.
 */
#include "platform/port/tcp_address.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kx {

namespace {

// The length and digit checks come before strtol, which would otherwise accept a sign, leading
// spaces or trailing text. Five digits at most also keep the number well inside a long: "00080"
// passes as 80, while "0" and "65536" fail the range.
bool IsPortNumber(const std::string& port) {
    if (port.empty() || port.size() > 5) {
        return false;
    }
    for (char c : port) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    const long number = std::strtol(port.c_str(), nullptr, 10);
    return number >= 1 && number <= 65535;
}

// Reads anything that is not AF_INET as an IPv6 address, so the caller must have ruled out other
// families first.
bool IsWildcard(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        sockaddr_in v4{};
        std::memcpy(&v4, address, sizeof v4);
        return v4.sin_addr.s_addr == htonl(INADDR_ANY);
    }
    sockaddr_in6 v6{};
    std::memcpy(&v6, address, sizeof v6);
    return IN6_IS_ADDR_UNSPECIFIED(&v6.sin6_addr);
}

// Always false for IPv4, so a 169.254.x.x address stays in the list.
bool IsLinkLocal(const sockaddr* address) {
    if (address->sa_family != AF_INET6) {
        return false;
    }
    sockaddr_in6 v6{};
    std::memcpy(&v6, address, sizeof v6);
    return IN6_IS_ADDR_LINKLOCAL(&v6.sin6_addr);
}

void AddOnce(std::vector<std::string>& list, const std::string& setting) {
    if (!setting.empty() && std::find(list.begin(), list.end(), setting) == list.end()) {
        list.push_back(setting);
    }
}

}  // namespace

// The last colon divides host from port: "[::1]:80" gives "::1" and "80". Both outputs may already
// be overwritten when this returns false, so use them only on true.
bool SplitHostPort(const std::string& text, std::string& host, std::string& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        return false;
    }
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (!host.empty() && host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') {
            return false;
        }
        host = host.substr(1, host.size() - 2);
        if (host.find_first_of("[]") != std::string::npos) {
            return false;
        }
    } else if (host.find_first_of(":[]") != std::string::npos) {
        // An IPv6 address without brackets: its last group would pass for
        // the port.
        return false;
    }
    return !host.empty() && IsPortNumber(port);
}

// A colon is the only sign of IPv6 looked for, so pass the host without brackets, as SplitHostPort
// leaves it; "[::1]" would get a second pair.
std::string BracketedHost(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

std::string CallingSetting(const sockaddr* address, const std::string& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        sockaddr_in v4{};
        std::memcpy(&v4, address, sizeof v4);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        return "tcp:" + std::string(text) + ":" + port;
    }
    if (address->sa_family == AF_INET6) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, address, sizeof v6);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        return "tcp:[" + std::string(text) + "]:" + port;
    }
    return {};
}

std::vector<std::string> CallableSettings(const sockaddr* bound, const ifaddrs* interfaces,
                                          const std::string& port) {
    std::vector<std::string> settings;
    if (bound->sa_family != AF_INET && bound->sa_family != AF_INET6) {
        return settings;
    }
    if (!IsWildcard(bound)) {
        AddOnce(settings, CallingSetting(bound, port));
        return settings;
    }
    // [::] hears IPv4 calls as well.
    const bool withIpv6 = bound->sa_family == AF_INET6;
    std::vector<std::string> loopback;
    // The family is the outer loop so that all IPv4 settings come before the IPv6 ones, whatever
    // order the interfaces are in.
    for (const int family : {AF_INET, AF_INET6}) {
        if (family == AF_INET6 && !withIpv6) {
            continue;
        }
        for (const ifaddrs* i = interfaces; i != nullptr; i = i->ifa_next) {
            // An interface entry may carry no address at all, so the null test must come before
            // the family is read.
            if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != family ||
                (i->ifa_flags & IFF_UP) == 0 || IsLinkLocal(i->ifa_addr)) {
                continue;
            }
            AddOnce((i->ifa_flags & IFF_LOOPBACK) != 0 ? loopback : settings,
                    CallingSetting(i->ifa_addr, port));
        }
    }
    return settings.empty() ? loopback : settings;
}

}  // namespace kx
