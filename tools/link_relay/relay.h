#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace kx::relay {

// Bytes read from one side, to be passed on once they are due.
struct HeldBytes {
    int64_t dueUs = 0;
    std::string bytes;
};

// One direction of the relay and what went through it.
struct Direction {
    int from = -1;
    int to = -1;
    std::deque<HeldBytes> held;
    std::string line;  // the line read so far
    int64_t lines = 0;
    int64_t frames = 0;  // lines of six numbers: one per frame and side
    int64_t firstFrameUs = -1;
    int64_t lastFrameUs = -1;
    int64_t lastDueUs = 0;  // bytes never overtake those read before them
};

// Counts the lines and frame lines of bytes read at nowUs.
void CountLines(Direction& direction, const std::string& bytes, int64_t nowUs);

// Frames a second between the first and the last frame line; 0 with fewer
// than two.
double FramesPerSecond(const Direction& direction);

// When bytes read at arrivedUs fall due: holdUs later, give or take a
// random part of jitterUs (drawn from `random`, a number in [0, 1)), but
// never before the bytes read before them, as on one TCP connection.
int64_t DueTime(Direction& direction, int64_t arrivedUs, int64_t holdUs, int64_t jitterUs, double random);

// Passes bytes both ways between two connected sockets, each byte held
// holdUs (give or take jitterUs) after it arrived, until one side hangs
// up; what is still held then is delivered before both are closed.
void Relay(Direction& forward, Direction& back, int64_t holdUs, int64_t jitterUs = 0);

}  // namespace kx::relay
