#pragma once

// The insides of the link's port layer, shared by its files and its tests.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/port/link_wait.h"
#include "platform/serial.h"

namespace kx {

// How long the port layer waits, in milliseconds. The game keeps these;
// tests shrink them so that no test waits a minute.
struct SerialTimeouts {
    int openMs = 60000;      // modem lines at open; a TCP connect or accept
    int ctsMs = 1000;        // before each byte sent
    int dsrMs = 1000;
    int dcdMs = 6000;
    int sendStallMs = 6000;  // the driver takes no more bytes
    // A TCP connection on trial: its first line, or the key proof, must
    // come within this; a real kx sends its first line at once.
    int firstLineMs = 3000;
};
SerialTimeouts& SerialPortTimeouts();

// The clock of the port layer's own waits (modem lines, connect retries). Tests replace it so that those waits take no real time.
struct SerialClock {
    int64_t (*nowUs)();
    void (*pauseUs)(int64_t us);
};
SerialClock& SerialPortClock();

// Reads the modem lines of a device as TIOCM_* bits. False when the device
// has none (a pseudo-terminal): its lines then count as always up.
using ModemLineReader = bool (*)(int fd, int& bits);
ModemLineReader& SerialModemLineReader();
bool ReadDeviceModemLines(int fd, int& bits);

// Milliseconds of SerialPortClock.
int64_t SerialNowMs();

// Sleeps about ms milliseconds on SerialPortClock, without spinning.
void SerialPause(int ms);

// Called in the waits for the other side at start-up: keeps the window
// alive and gives up once the person closed it, pressed Esc or Ctrl+C,
// rather than holding them for the rest of the minute.
void SerialCheckStop();

// The wait for the other side at start-up, which SerialCheckStop tells the
// person about once it lasts.
LinkWait& SerialOpenWait();

// A byte channel over a descriptor: buffered reads that hand out the bytes
// as they arrived (7 bits on a real serial port), and writes that count the other side as gone when the driver
// stops taking bytes. Once the other side is gone, writes are dropped and
// reads answer kPeerGone, so its going is seen at the next read.
class FdChannel : public SerialChannel {
public:
    explicit FdChannel(int fd);
    ~FdChannel() override;
    FdChannel(const FdChannel&) = delete;
    FdChannel& operator=(const FdChannel&) = delete;

    int ReadByte(int timeoutMs) override;
    std::string GoneReason() const override { return goneReason_; }

protected:
    // Asked when a read waited in vain: true once the other side is gone
    // although the descriptor does not say so (a dropped carrier).
    virtual bool PeerDropped() { return false; }
    virtual ssize_t RawWrite(const char* data, size_t length) = 0;
    // Sends every byte or stops at a hang-up; false after a hang-up.
    bool SendBytes(const char* data, size_t length);
    // From now on the other side counts as gone, for this reason.
    void MarkGone(const char* reason);
    // Closes the descriptor and takes `fd` (or none, -1) in its place, with
    // nothing read and the other side not gone.
    void ReplaceDescriptor(int fd);

    int fd_;
    bool gone_ = false;
    // A serial port's parity bit is no data: only 7 bits reach the game.
    bool sevenBits_ = false;

private:
    static constexpr size_t kBufferSize = 512;
    char buffer_[kBufferSize];
    size_t bufferStart_ = 0;
    size_t bufferEnd_ = 0;
    std::string goneReason_;
};

// portName ("COM1") names the port in error messages.
std::unique_ptr<SerialChannel> OpenDeviceChannel(const std::string& path,
                                                 const std::string& portName);
// True when a TCP call was answered by the calling socket itself. A call to
// a port of the system's own range of outgoing ports that nobody listens on
// yet can be, once in some thousand tries: with a minute of retries while
// the other side starts, this side would then link to its own echo.
bool ConnectedToItself(int fd);

std::unique_ptr<SerialChannel> ConnectTcpChannel(const std::string& host,
                                                 const std::string& port,
                                                 const std::string& variable);
// kx's link through a room of the meeting server at HOST:PORT, as
// KX_COMn_MEET names it (platform/port/meet_setting.h).
std::unique_ptr<SerialChannel> MeetTcpChannel(const std::string& server, const std::string& variable);
std::unique_ptr<SerialChannel> ListenTcpChannel(const std::string& address,
                                                const std::string& port,
                                                const std::string& variable);

}  // namespace kx
