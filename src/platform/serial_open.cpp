#include <cstdlib>
#include <string>

#include "platform/serial.h"
#include "platform/serial_internal.h"
#include "state/errors.h"

namespace kx {

namespace {

// Splits "HOST:PORT" at its last colon; a host may be bracketed ([::1]).
// False when either part is missing or the port is no number 1..65535.
bool SplitHostPort(const std::string& text, std::string& host, std::string& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        return false;
    }
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    if (host.empty() || port.empty() || port.size() > 5) {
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
        return OpenDeviceChannel("/dev/ttyS" + std::to_string(comPort - 1), portName);
    }
    const std::string value = setting;
    const std::string unreadable = variable + "=\"" + value +
                                   "\" is neither a device path nor tcp:HOST:PORT nor "
                                   "tcp-listen:ADDRESS:PORT";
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
    if (value.empty()) {
        throw FatalError(unreadable);
    }
    return OpenDeviceChannel(value, portName);
}

}  // namespace kx
