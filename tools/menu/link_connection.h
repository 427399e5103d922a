#pragma once

// One connection between two front-ends: lines of text and counted bytes,
// each wait bounded by a step, by the end of the whole exchange and by the
// person, who may stop it at any moment.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/port/sealed_channel.h"

namespace kx::menu {

int64_t NowMs();

// Asked every few dozen milliseconds while a side waits for the other:
// true stops the exchange at once (Esc in the window).
using StopCheck = std::function<bool()>;

struct Connection {
    int fd = -1;
    std::string who;    // the other side, as every message names it
    std::string ahead;  // bytes read ahead of the lines taken
    // The exchange ends here whatever comes (0: no end but the steps'),
    // and `late` says why when it does.
    int64_t endMs = 0;
    std::string late;
    StopCheck stop;
    bool stopped = false;  // the person stopped it
    // Once the code is proved, every byte each way goes sealed: `ahead`
    // then holds what was opened.
    std::unique_ptr<SealedChannel> seal;

    Connection() = default;
    Connection(int descriptor, std::string name) : fd(descriptor), who(std::move(name)) {}
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Close(); }
    void Close();
    bool IsOpen() const { return fd >= 0; }
};

// More bytes, waiting until deadlineMs (or the exchange's end); false with
// why when none came.
bool ReadMore(Connection& c, int64_t deadlineMs, std::string& why);
// One line without its end, whole within one step; false with why.
bool ReadLine(Connection& c, std::string& line, std::string& why);
// `count` bytes, each part within one step and all of them by deadlineMs
// (0: no deadline of their own).
bool ReadBytes(Connection& c, size_t count, std::string& bytes, std::string& why, int64_t deadlineMs = 0);
bool Send(Connection& c, const std::string& text, std::string& why);
bool SendLine(Connection& c, const std::string& line, std::string& why);
// A "REFUSED why" line from the other side, said as its own word.
bool Refusal(const Connection& c, const std::string& line, std::string& why);
// The first lines: each side names its version; anything else is no
// front-end.
bool TradeHellos(Connection& c, std::string& why);
// The other side's first line, once this side has sent its own.
bool HearHello(Connection& c, std::string& why);
// From now on the connection is sealed under the proof's keys; what was
// read ahead of the proof's last line is the first of the sealed bytes.
bool StartSealing(Connection& c, const CodeProof& proof, std::string& why);

}  // namespace kx::menu
