#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kx {

// The link's byte channel. Several kinds live in one program (serial
// device, TCP, a test peer), so this is the one small interface of the
// platform.
struct SerialChannel {
    virtual ~SerialChannel() = default;
    // Sends bytes. The other side is gone once it has hung up or once a
    // modem line or the driver stays down beyond its time-out (a PC that
    // ended its match closes its port): from then on the bytes are dropped
    // and ReadByte reports kPeerGone once what had arrived is read.
    virtual void Write(const char* data, size_t length) = 0;
    // Waits up to timeoutMs for one byte. Returns it as it arrived (0..255;
    // a real serial port keeps 7 data bits), kNoByte when none arrived in
    // time, kPeerGone when the other side is gone, or kStartAgain when the
    // connection on trial was dropped for a new one: the line being read
    // starts over.
    virtual int ReadByte(int timeoutMs) = 0;
    // Why the other side counts as gone, for the message: "it hung up".
    virtual std::string GoneReason() const { return "it hung up"; }
    static constexpr int kNoByte = -1;
    static constexpr int kPeerGone = -2;
    static constexpr int kStartAgain = -3;

    // A TCP connection is on trial until its first well-formed line has
    // arrived: anyone may connect to a listening port, and a port scan or a
    // stray web request must not become the other side. While on trial the
    // channel itself drops a connection that hangs up or stays silent and
    // finds the next one within the opening minute; the reader refuses a
    // malformed line with Refuse and accepts the first good one with Trust.
    virtual bool OnTrial() const { return false; }
    // Drops the connection on trial, saying once why, and goes on to the
    // next; `received` is what it sent.
    virtual void Refuse(const std::string& why, const std::string& received) {
        (void)why;
        (void)received;
    }
    virtual void Trust() {}
    // True when the line itself paces the bytes, as a serial port's baud
    // clock does. A link without one (TCP, a pseudo-terminal) would let the
    // frames run as fast as the exchange allows, so the game's clock paces
    // it instead.
    virtual bool HasBaudClock() const { return true; }
    // True for a link across a network, whose round trip may be long enough
    // to be worth letting the other side's lines trail.
    virtual bool IsNetwork() const { return false; }

    // Which port this is and what it is, "COM1 (/dev/ttyUSB0)", for what
    // the person is told while this side waits for the other.
    std::string name;
};

// Opens COM1..COM4 as the environment names them (KX_COM<n>), or
// /dev/ttyS<n-1>. KX_COM<n> holds a device path, tcp:HOST:PORT (calls the
// other side, retrying for a minute) or tcp-listen:ADDRESS:PORT (waits a
// minute for the other side to call); a TCP channel comes back on trial.
// Throws FatalError on failure: "Device timeout" when the other side does
// not come.
std::unique_ptr<SerialChannel> SerialOpen(int comPort);

// The next SerialOpen gives this channel instead of opening a port, wrapped
// for recording as a real one would be: the tests' other side, played by
// a script on the game's own clock.
void SerialOfferChannel(std::unique_ptr<SerialChannel> channel);

}  // namespace kx
