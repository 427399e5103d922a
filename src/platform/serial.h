#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kx {

// The link's byte channel. Several kinds live in one program (serial
// device, TCP, a test peer), so this is the one small interface of the
// platform.
struct SerialChannel {
    virtual ~SerialChannel() = default;
    // Sends bytes; throws FatalError("Device timeout") when the line stays
    // down beyond its time-outs. Once the other side has hung up the bytes
    // are dropped, and the next ReadByte reports kPeerGone.
    virtual void Write(const char* data, size_t length) = 0;
    // Waits up to timeoutMs for one byte. Returns it (7-bit), kNoByte when
    // none arrived in time, or kPeerGone when the other side hung up.
    virtual int ReadByte(int timeoutMs) = 0;
    static constexpr int kNoByte = -1;
    static constexpr int kPeerGone = -2;
    // True when the line itself paces the bytes, as a serial port's baud
    // clock does. A link without one (TCP, a pseudo-terminal) would let the
    // frames run as fast as the exchange allows, so the game's clock paces
    // it instead.
    virtual bool HasBaudClock() const { return true; }
};

// Opens COM1..COM4 as the environment names them (KX_COM<n>), or
// /dev/ttyS<n-1>. KX_COM<n> holds a device path, tcp:HOST:PORT (calls the
// other side, retrying for a minute) or tcp-listen:ADDRESS:PORT (waits a
// minute for the one other side to call). Throws FatalError on failure:
// "Device timeout" when the other side does not come.
std::unique_ptr<SerialChannel> SerialOpen(int comPort);

}  // namespace kx
