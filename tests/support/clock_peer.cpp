/*
 * Plays the other side of a linked match on the in-memory tick clock. Write counts the lines our
 * side sends and notes the tick at which each answer is due; ReadByte then gives out the text of
 * ClockPeerLine byte by byte once that tick has come. A read that waits moves the clock itself, so
 * waiting ends without real time passing.
 */
#include "support/clock_peer.h"

#include "platform/memory/memory_backend.h"

namespace kx::test {

namespace {

struct ClockPeer : SerialChannel {
    ClockPeerScript script;
    std::vector<int64_t> wholeAt;  // by frame of the other side: the tick its line is whole
    int linesWritten = 0;
    int frame = 0;      // the other side's frame being read
    size_t byteAt = 0;  // in its line
    bool onTrial = false;
    int64_t strangerUntil = -1;
    bool strangerDropped = false;

    void Write(const char* data, size_t length) override {
        for (size_t i = 0; i < length; ++i) {
            if (data[i] != '\r') {
                continue;
            }
            if (linesWritten % script.ourLinesPerFrame == 0) {
                wholeAt.push_back(MemCurrentTick() + script.lagTicks);
            }
            ++linesWritten;
        }
    }

    int Nothing(int timeoutMs) {
        // A read that may wait costs one tick, while a poll with timeout 0 leaves the clock where
        // it is.
        if (timeoutMs > 0) {
            MemAdvanceTicks(1);
        }
        return kNoByte;
    }

    int ReadByte(int timeoutMs) override {
        if (onTrial && !strangerDropped) {
            // The silence is counted from the first read. With strangerTicks 5 and a first read at
            // tick 100, nothing comes before tick 105, and then kStartAgain is given once.
            if (strangerUntil < 0) {
                strangerUntil = MemCurrentTick() + script.strangerTicks;
            }
            if (MemCurrentTick() < strangerUntil) {
                return Nothing(timeoutMs);
            }
            strangerDropped = true;
            return kStartAgain;
        }
        if (frame >= script.frames) {
            return kPeerGone;
        }
        const bool silent = script.silentFrom >= 0 && frame >= script.silentFrom;
        // A frame without an entry in wholeAt has not been sent by our side yet, so the answers
        // cannot run ahead of us.
        if (silent || static_cast<size_t>(frame) >= wholeAt.size() ||
            MemCurrentTick() < wholeAt[static_cast<size_t>(frame)]) {
            return Nothing(timeoutMs);
        }
        const std::string line = ClockPeerLine(frame);
        const char byte = line[byteAt++];
        if (byteAt == line.size()) {
            byteAt = 0;
            ++frame;
        }
        return static_cast<unsigned char>(byte);
    }

    bool HasBaudClock() const override { return false; }
    bool IsNetwork() const override { return true; }
    bool OnTrial() const override { return onTrial; }
    void Trust() override { onTrial = false; }
};

}  // namespace

std::string ClockPeerLine(int f) {
    // Frame 5 gives "65,90,0,2,1,45" and a carriage return: 60 + 5, the fixed 90, 0 in the first
    // half of the 80-frame cycle, 5 % 3, a 1 because 5 % 30 is 5, and 50 - 5.
    return std::to_string(60 + f % 40) + ",90," + std::to_string(f % 80 < 40 ? 0 : 7) + "," +
           std::to_string(f % 3) + "," + (f % 30 == 5 ? "1" : "0") + "," + std::to_string(f < 50 ? 50 - f : 0) +
           "\r";
}

std::unique_ptr<SerialChannel> MakeClockPeer(const ClockPeerScript& script) {
    auto peer = std::make_unique<ClockPeer>();
    peer->script = script;
    peer->onTrial = script.strangerTicks > 0;
    peer->name = "COM1 (a test's other side)";
    return peer;
}

}  // namespace kx::test
