/*
 * Chooses the channel for a COM port by its environment variable: the start of the value decides
 * between calling, listening and opening a device. A value that fits none of them ends in a
 * FatalError that quotes it.
 */
#include <cstdlib>
#include <string>

#include "platform/serial.h"
#include "platform/serial_internal.h"
#include "platform/tcp_address.h"
#include "state/errors.h"
#include "state/shown_bytes.h"

namespace kx {

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::unique_ptr<SerialChannel> SerialOpen(int comPort) {
    if (comPort < 1 || comPort > 4) {
        throw FatalError("Bad file name or number");
    }
    const std::string portName = "COM" + std::to_string(comPort);
    const std::string variable = "KX_" + portName;
    const char* setting = std::getenv(variable.c_str());
    if (setting == nullptr) {
        // Device numbers start at 0, so COM1 is /dev/ttyS0.
        return OpenDeviceChannel("/dev/ttyS" + std::to_string(comPort - 1), portName);
    }
    const std::string value = setting;
    const std::string unreadable = variable + "=" + ShowBytes(value) +
                                   " is neither a device path nor tcp:HOST:PORT nor "
                                   "tcp-listen:ADDRESS:PORT";
    std::string host;
    std::string port;
    if (StartsWith(value, "tcp:")) {
        // 4 is the length of "tcp:", as 11 below is that of "tcp-listen:". Neither prefix begins
        // the other, so the order of the two tests does not matter.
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
    // Set but empty is an error; only an unset variable leads to the default device.
    if (value.empty()) {
        throw FatalError(unreadable);
    }
    return OpenDeviceChannel(value, portName);
}

}  // namespace kx
