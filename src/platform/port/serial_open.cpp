/*
 * Picks where a COM port's bytes come from and returns it as one SerialChannel. A replay's
 * playback wins over a channel offered beforehand, and that wins over the port's environment
 * setting or default device. OpenNamed sorts a setting by its prefix. The start-up wait is shared
 * state that lasts from just before that opening until SerialOpen leaves, by return or by throw.
 */
#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/serial.h"
#include "platform/port/serial_internal.h"
#include "platform/replay.h"
#include "platform/port/tcp_address.h"
#include "state/errors.h"
#include "state/shown_bytes.h"

namespace kx {

namespace {

// A text shorter than the prefix compares unequal, so no length check is needed. A tcp-listen:
// setting does not match tcp: because its fourth character is a hyphen.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::unique_ptr<SerialChannel> OpenNamed(const std::string& portName, const std::string& value) {
    const std::string variable = "KX_" + portName;
    // Built before the form is known, as several branches throw it. tcp:host:7777 has two colons;
    // tcp:::1:7777 has four and so gets the hint about brackets.
    const std::string unreadable = variable + "=" + ShowBytes(value) +
                                   " is neither a device path nor tcp:HOST:PORT nor "
                                   "tcp-listen:ADDRESS:PORT nor meet:HOST:PORT" +
                                   (std::count(value.begin(), value.end(), ':') > 2
                                        ? " (an IPv6 address goes in brackets: tcp:[::1]:7777)"
                                        : "");
    std::string host;
    std::string port;
    if (StartsWith(value, "tcp:")) {
        if (!SplitHostPort(value.substr(4), host, port)) {
            throw FatalError(unreadable);
        }
        return ConnectTcpChannel(host, port, variable);
    }
    if (StartsWith(value, "tcp-listen:")) {
        if (!SplitHostPort(value.substr(11), host, port)) {
            throw FatalError(unreadable);
        }
        return ListenTcpChannel(host, port, variable);
    }
    if (StartsWith(value, "meet:")) {
        if (!SplitHostPort(value.substr(5), host, port)) {
            throw FatalError(unreadable);
        }
        // The split only checked the form; the server goes on as one HOST:PORT text.
        return MeetTcpChannel(value.substr(5), variable);
    }
    if (value.empty()) {
        throw FatalError(unreadable);
    }
    return OpenDeviceChannel(value, portName);
}

// Ends the start-up wait however the opening ends.
struct OpenWaitScope {
    explicit OpenWaitScope(const std::string& what) { SerialOpenWait() = LinkWait{what}; }
    ~OpenWaitScope() { LinkWaitEnds(SerialOpenWait()); }
    OpenWaitScope(const OpenWaitScope&) = delete;
    OpenWaitScope& operator=(const OpenWaitScope&) = delete;
};

std::unique_ptr<SerialChannel>& OfferedChannel() {
    static std::unique_ptr<SerialChannel> offered;
    return offered;
}

}  // namespace

void SerialOfferChannel(std::unique_ptr<SerialChannel> channel) { OfferedChannel() = std::move(channel); }

std::unique_ptr<SerialChannel> SerialOpen(int comPort) {
    if (auto replayed = ReplayPlaybackChannel()) {
        return replayed;
    }
    // Taken whatever comPort is, as the range is checked only below.
    if (OfferedChannel()) {
        return ReplayWrapChannel(std::move(OfferedChannel()));
    }
    if (comPort < 1 || comPort > 4) {
        throw FatalError("Bad file name or number");
    }
    const std::string portName = "COM" + std::to_string(comPort);
    const char* setting = std::getenv(("KX_" + portName).c_str());
    // COM1 falls back to /dev/ttyS0 and COM4 to /dev/ttyS3. A variable set to nothing gets no
    // fallback: OpenNamed refuses its empty value.
    const std::string value =
        setting != nullptr ? setting : "/dev/ttyS" + std::to_string(comPort - 1);
    const std::string name = portName + " (" + value + ")";
    const OpenWaitScope wait(name);
    std::unique_ptr<SerialChannel> channel = OpenNamed(portName, value);
    channel->name = name;
    return ReplayWrapChannel(std::move(channel));
}

}  // namespace kx
