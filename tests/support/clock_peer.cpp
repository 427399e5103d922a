/*
 * Plays the far end of a serial line on the memory clock. What the game writes sets the tick at
 * which each answering frame falls due, and reads hand that frame's line out byte by byte once the
 * tick is reached. Reads that find nothing move the clock on, so a game waiting in a read loop
 * brings the answer nearer by waiting.
 */
#include "support/clock_peer.h"

#include <algorithm>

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
    size_t tapsDone = 0;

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
        // A timed wait passes one tick, however long the timeout; a poll with no timeout leaves
        // the clock alone.
        if (timeoutMs > 0) {
            MemAdvanceTicks(1);
        }
        return kNoByte;
    }

    // When the other side's frame m is whole, the stall counted in.
    int64_t WholeAt(int m) const {
        const int64_t due = wholeAt[static_cast<size_t>(m)];
        if (script.stallFrom < 0 || m < script.stallFrom || static_cast<size_t>(script.stallFrom) >= wholeAt.size()) {
            return due;
        }
        // With the stalled frame due at 100 and a stall of 40, later frames due before 140 come at
        // 140, while one due at 150 keeps its tick.
        return std::max(due, wholeAt[static_cast<size_t>(script.stallFrom)] + script.stallTicks);
    }

    void TapInTheStall() {
        if (script.stallFrom < 0 || tapsDone >= script.stallTaps.size() ||
            static_cast<size_t>(script.stallFrom) >= wholeAt.size()) {
            return;
        }
        const int64_t from = wholeAt[static_cast<size_t>(script.stallFrom)];
        // Taps fall due 4, 8, 12 ticks after the stalled frame's own due tick, at most one per
        // read.
        if (MemCurrentTick() >= from + 4 * static_cast<int64_t>(tapsDone + 1)) {
            MemPressKey(script.stallTaps[tapsDone]);
            MemReleaseKey(script.stallTaps[tapsDone]);
            ++tapsDone;
        }
    }

    int ReadByte(int timeoutMs) override {
        if (onTrial && !strangerDropped) {
            // The stranger's time runs from the first read on trial, not from the making of the
            // channel.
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
        TapInTheStall();
        const bool silent = script.silentFrom >= 0 && frame >= script.silentFrom;
        // A frame has no entry in wholeAt until our own line for it is written, so this test must
        // precede WholeAt.
        if (silent || static_cast<size_t>(frame) >= wholeAt.size() || MemCurrentTick() < WholeAt(frame)) {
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
    // Frame 45 gives "65,90,7,0,0,5" and a carriage return.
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
