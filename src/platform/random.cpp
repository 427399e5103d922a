/*
 * Draws random numbers from one file-wide state, which RandomSeed fills and each unscripted draw
 * advances. The seed passes through the replay hook first, so a playback can put the recorded one
 * in its place. RandomRange scales what RandomUniform gives.
 */
#include "platform/random.h"

#include <array>
#include <cmath>

#include "platform/backend.h"
#include "platform/replay.h"
#include "state/numbers.h"

namespace kx {

namespace {

// xoshiro256**, seeded through splitmix64 so that any seed, 0 included,
// gives a well-mixed state.
std::array<uint64_t, 4> state{};

uint64_t SplitMix64(uint64_t& x) {
    x += 0x9E3779B97F4A7C15ULL;
    uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

uint64_t RotateLeft(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t NextBits() {
    const uint64_t result = RotateLeft(state[1] * 5, 7) * 9;
    const uint64_t t = state[1] << 17;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = RotateLeft(state[3], 45);
    return result;
}

// Seeds during static initialization: an all-zero xoshiro state would yield nothing but zeros.
struct SeededAtStart {
    SeededAtStart() { RandomSeed(1); }
};
const SeededAtStart seededAtStart;

}  // namespace

void RandomSeed(uint64_t seed) {
    seed = ReplaySeed(seed);
    for (uint64_t& word : state) {
        word = SplitMix64(seed);
    }
}

uint64_t RandomStateHash() {
    uint64_t h = 0;
    for (const uint64_t word : state) {
        h = (h ^ word) * 0x100000001B3ULL;
    }
    return h;
}

double RandomUniform() {
    double value = 0.0;
    // A scripted value leaves the state, and so its hash, untouched.
    if (BackendScriptedRandom(value)) {
        return value;
    }
    // The top 53 bits fill a double's mantissa exactly, so 1.0 never occurs.
    return static_cast<double>(NextBits() >> 11) * 0x1.0p-53;
}

int16_t RandomRange(int a, int b) {
    // Taken in double so that b - a cannot overflow int. For 1..6 the span is 6, and a draw of 0.5
    // gives 3 + 1 = 4.
    const double span = static_cast<double>(b) - static_cast<double>(a) + 1.0;
    return Wrap16(static_cast<long long>(std::floor(RandomUniform() * span)) + a);
}

}  // namespace kx
