/*
 * Holds the port layer's shared timeouts, clock and open wait, and the buffered descriptor input
 * and output its channels build on. Reads drain the buffer before polling for more, and writes
 * loop over the subclass's RawWrite. Both record a lost peer through MarkGone, a state that
 * ReplaceDescriptor resets.
 */
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/port/serial_internal.h"
#include "state/errors.h"

namespace kx {

namespace {

constexpr uint8_t kEscCode = 1;

}  // namespace

SerialTimeouts& SerialPortTimeouts() {
    static SerialTimeouts timeouts;
    return timeouts;
}

bool ReadDeviceModemLines(int fd, int& bits) {
    return ioctl(fd, TIOCMGET, &bits) == 0;
}

ModemLineReader& SerialModemLineReader() {
    static ModemLineReader reader = ReadDeviceModemLines;
    return reader;
}

static int64_t SteadyNowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

static void SleepUs(int64_t us) {
    if (us <= 0) {
        return;
    }
    // 1500000 us becomes 1 s and 500000000 ns; a signal can end the sleep early.
    const timespec wait{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    ppoll(nullptr, 0, &wait, nullptr);
}

SerialClock& SerialPortClock() {
    static SerialClock clock{SteadyNowUs, SleepUs};
    return clock;
}

int64_t SerialNowMs() { return SerialPortClock().nowUs() / 1000; }

void SerialPause(int ms) { SerialPortClock().pauseUs(static_cast<int64_t>(ms) * 1000); }

LinkWait& SerialOpenWait() {
    static LinkWait wait;
    return wait;
}

// Gives up by throwing, so whatever a waiting loop holds must be released by destructors or a
// catch.
void SerialCheckStop() {
    LinkWaitGoesOn(SerialOpenWait(), SerialNowMs());
    PumpEvents();
    if (QuitRequested() || KeyboardTakePress(kEscCode)) {
        throw FatalError("stopped while waiting for the other side");
    }
}

FdChannel::FdChannel(int fd) : fd_(fd) {}

FdChannel::~FdChannel() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

// Bytes still buffered from the old descriptor are discarded, so they cannot pass for the new
// peer's.
void FdChannel::ReplaceDescriptor(int fd) {
    if (fd_ >= 0) {
        close(fd_);
    }
    fd_ = fd;
    bufferStart_ = bufferEnd_ = 0;
    gone_ = false;
    goneReason_.clear();
}

// The first reason stays; later failures do not overwrite it.
void FdChannel::MarkGone(const char* reason) {
    if (!gone_) {
        gone_ = true;
        goneReason_ = reason;
    }
}

int FdChannel::ReadByte(int timeoutMs) {
    // Where char is signed, the mask turns a stored -23 into 233; with seven bits it gives 105.
    const int mask = sevenBits_ ? 0x7F : 0xFF;
    if (bufferStart_ < bufferEnd_) {
        return buffer_[bufferStart_++] & mask;
    }
    // Checked after the buffer, so bytes that arrived before the hang-up are still handed out.
    if (gone_) {
        return kPeerGone;
    }
    pollfd p{fd_, POLLIN, 0};
    const int ready = poll(&p, 1, timeoutMs);
    if (ready <= 0) {
        if (ready == 0 && PeerDropped()) {
            MarkGone("its carrier dropped");
            return kPeerGone;
        }
        return kNoByte;
    }
    const ssize_t n = read(fd_, buffer_, kBufferSize);
    if (n > 0) {
        bufferStart_ = 0;
        bufferEnd_ = static_cast<size_t>(n);
        return buffer_[bufferStart_++] & mask;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return kNoByte;
    }
    // End of file, EIO of a hung-up terminal, a reset connection.
    MarkGone("it hung up");
    return kPeerGone;
}

bool FdChannel::SendBytes(const char* data, size_t length) {
    size_t sent = 0;
    while (sent < length && !gone_) {
        const ssize_t n = RawWrite(data + sent, length - sent);
        if (n > 0) {
            // If 4 of 10 bytes go out, the next round offers the other 6.
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd_, POLLOUT, 0};
            // The limit starts anew at each wait, so a slow peer that keeps taking bytes stays
            // connected.
            if (poll(&p, 1, SerialPortTimeouts().sendStallMs) == 0) {
                MarkGone("it stopped reading");
            }
            continue;
        }
        MarkGone("it hung up");
    }
    return !gone_;
}

}  // namespace kx
