#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/port/serial_internal.h"
#include "state/errors.h"
#include "state/shown_bytes.h"

namespace kx {

namespace {

// Waits until every line in `wanted` is up. A device without modem lines
// has them up at once.
bool WaitForLines(int fd, int wanted, int timeoutMs, bool atOpen = false) {
    const int64_t deadline = SerialNowMs() + timeoutMs;
    while (true) {
        if (atOpen) {
            SerialCheckStop();
        }
        int bits = 0;
        if (!SerialModemLineReader()(fd, bits) || (bits & wanted) == wanted) {
            return true;
        }
        const int64_t left = deadline - SerialNowMs();
        if (left <= 0) {
            return false;
        }
        SerialPause(static_cast<int>(left < 10 ? left : 10));
    }
}

// 9600 baud, 7 data bits, even parity, one stop bit, raw. The modem lines
// are watched here rather than by the driver (CLOCAL), so that their
// time-outs are ours. Received parity is checked: a byte the cable garbled
// arrives as 0, which no line holds, so the line is refused as malformed
// rather than read with a wrong digit.
void SetLine(int fd, const std::string& name) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        throw FatalError(name + " is not a serial port: " + std::strerror(errno));
    }
    cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(IGNPAR | PARMRK | IXON | IXOFF | IXANY);
    t.c_iflag |= INPCK;
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= CS7 | PARENB | CREAD | CLOCAL | HUPCL;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    if (tcsetattr(fd, TCSANOW, &t) == 0) {
        return;
    }
    // A pseudo-terminal keeps 8 bits without parity, and the C library may
    // report that change alone as EINVAL: raw 8N1 is just as good there.
    if (errno == EINVAL) {
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        t.c_cflag |= CS8;
        if (tcsetattr(fd, TCSANOW, &t) == 0) {
            return;
        }
    }
    throw FatalError(name + ": cannot set the line: " + std::strerror(errno));
}

class DeviceChannel : public FdChannel {
public:
    // A pseudo-terminal, which has no modem lines, carries whole bytes: one
    // of 128 or more then shows as what it is rather than passing for
    // another (0x8d for a carriage return).
    explicit DeviceChannel(int fd) : FdChannel(fd) {
        int bits = 0;
        sevenBits_ = SerialModemLineReader()(fd, bits);
    }

    void Write(const char* data, size_t length) override {
        const SerialTimeouts& timeouts = SerialPortTimeouts();
        int bits = 0;
        if (!SerialModemLineReader()(fd_, bits)) {
            SendBytes(data, length);
            return;
        }
        // A line that stays down is what a PC shows once it has ended its
        // match and closed its port.
        for (size_t k = 0; k < length && !gone_; ++k) {
            if (!WaitForLines(fd_, TIOCM_CTS, timeouts.ctsMs)) {
                MarkGone("its CTS stayed down");
            } else if (!WaitForLines(fd_, TIOCM_DSR, timeouts.dsrMs)) {
                MarkGone("its DSR stayed down");
            } else if (!WaitForLines(fd_, TIOCM_CAR, timeouts.dcdMs)) {
                MarkGone("its carrier stayed down");
            } else {
                SendBytes(data + k, 1);
            }
        }
    }

    // A pseudo-terminal has no modem lines, and no baud clock either.
    bool HasBaudClock() const override {
        int bits = 0;
        return SerialModemLineReader()(fd_, bits);
    }

protected:
    bool PeerDropped() override {
        int bits = 0;
        return SerialModemLineReader()(fd_, bits) && (bits & TIOCM_CAR) == 0;
    }

    ssize_t RawWrite(const char* data, size_t length) override {
        return write(fd_, data, length);
    }
};

}  // namespace

std::unique_ptr<SerialChannel> OpenDeviceChannel(const std::string& path,
                                                 const std::string& portName) {
    const std::string name = portName + " " + ShowBytes(path);
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw FatalError(name + ": " + std::strerror(errno));
    }
    // The channel owns the descriptor from here and closes it on any error.
    auto channel = std::make_unique<DeviceChannel>(fd);
    SetLine(fd, name);
    int raise = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &raise);  // a device without modem lines refuses; fine
    // On a null-modem cable the other side's DTR is our DSR and carrier: this
    // waits until the other PC has opened its port. Bytes it sent before we
    // opened stay in the driver for the first exchange.
    if (!WaitForLines(fd, TIOCM_DSR | TIOCM_CAR, SerialPortTimeouts().openMs, true)) {
        throw FatalError("Device timeout");
    }
    return channel;
}

}  // namespace kx
