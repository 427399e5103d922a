/*
 * Turns the port number the configuration gave into one finding about what opening that port does
 * here. An environment variable named after the port decides it, and the first serial device path
 * stands in when the variable is unset. A value that cannot be read ends the check with an error;
 * otherwise the text built on the way becomes a warning for a hot seat and plain information for a
 * real link.
 */
#include "kx_tool/check_link.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/port/tcp_address.h"
#include "state/shown_bytes.h"

namespace kx::tool {

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool ReadsAsAddress(const std::string& text) {
    std::string host;
    std::string port;
    return SplitHostPort(text, host, port);
}

}  // namespace

void CheckLinkPort(CheckReport& report, const GameState& game) {
    // With port 4 the variable is KX_COM4; ports 0 and 5 give no finding here.
    if (game.linked == 0 || game.comPort < 1 || game.comPort > 4) {
        return;  // no port is opened, or the missing one is an error of its own
    }
    const std::string port = "COM" + std::to_string(game.comPort);
    const std::string variable = "KX_" + port;
    const char* setting = std::getenv(variable.c_str());
    std::string opens;
    if (setting == nullptr) {
        // Device numbers start at 0, so COM1 is /dev/ttyS0.
        opens = "opens /dev/ttyS" + std::to_string(game.comPort - 1) + " (" + variable + " is not set)";
    } else {
        const std::string value = setting;
        const bool tcp = StartsWith(value, "tcp:");
        const bool listen = StartsWith(value, "tcp-listen:");
        // At most one of the two flags is true, as the fourth character is ':' in one prefix and
        // '-' in the other. The 4 and 11 given to substr are the lengths of these prefixes.
        if (value.empty() || (tcp && !ReadsAsAddress(value.substr(4))) ||
            (listen && !ReadsAsAddress(value.substr(11)))) {
            // kx refuses it in these words when it opens the link.
            AddError(report, variable + "=" + ShowBytes(value) +
                                 " is neither a device path nor tcp:HOST:PORT nor tcp-listen:ADDRESS:PORT" +
                                 (std::count(value.begin(), value.end(), ':') > 2
                                      ? " (an IPv6 address goes in brackets: tcp:[::1]:7777)"
                                      : ""));
            return;
        }
        // A value with neither prefix is taken as a device path as it stands.
        opens = tcp      ? "calls " + value.substr(4) + " over TCP (" + variable + ")"
                : listen ? "listens on " + value.substr(11) + " over TCP for the other side to call (" + variable + ")"
                         : "opens " + value + " (" + variable + ")";
    }
    const std::string what = "the link's port " + port + " " + opens;
    if (game.tookGame != 0) {
        AddWarning(report, "KX.DAT", "COMPORT",
                   what + ": the hot-seat match opens it too and waits there for the other side before its "
                          "first frame, though it never exchanges a line; leave COMPORT out for a hot seat");
    } else {
        AddInfo(report, "KX.DAT", "COMPORT", what + ": the match waits there for the other side before its first frame");
    }
}

}  // namespace kx::tool
