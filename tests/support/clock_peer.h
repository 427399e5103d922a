#pragma once

// The other side of a linked match as the game's own (memory) clock sees
// it: its lines come a set number of ticks after ours, so the game waits
// for them as over a slow network, with everything the game does while it
// waits (the look at the timer, the window and Esc, the trail's choices).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial.h"

namespace kx::test {

struct ClockPeerScript {
    // Lines this side writes a frame: the MASTER's own and its computer
    // fighters'. The other side answers each of our frames with one line.
    int ourLinesPerFrame = 1;
    // The other side's frame m is whole this many ticks after our frame m
    // left (about one round trip).
    int lagTicks = 0;
    // From this frame of the other side on nothing more comes, and the line
    // never hangs up: the match ends by its own clock in a wait.
    int silentFrom = -1;
    // After this many frames the other side hangs up.
    int frames = 1000000;
    // A stranger calls first and holds the first frame this many ticks in
    // silence before it is dropped and the friend calls.
    int strangerTicks = 0;
    // Once, from this frame of the other side on, nothing comes for this
    // many ticks after that frame was due (the other side paused or its
    // machine stalled); then the frames held up come at once, and the rest
    // as before.
    int stallFrom = -1;
    int stallTicks = 0;
    // Keys a person on this side taps in the stall, one every 4 ticks from
    // 4 ticks into it, whatever this side is doing then.
    std::vector<int> stallTaps;
};

// Its lines: fighter x walks, the pose turns, the step counts, a shot now
// and then, the start-up shield running out.
std::string ClockPeerLine(int frame);

std::unique_ptr<SerialChannel> MakeClockPeer(const ClockPeerScript& script);

}  // namespace kx::test
