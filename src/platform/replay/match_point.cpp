/*
 * Keeps the match position by counting steps and tests within a frame and folding what happens
 * between two waits into a trace number. At each wait the trace decides whether the round counts
 * or the position goes back to where it began.
 */
#include "platform/replay/match_point.h"

namespace kx {

namespace {

constexpr uint64_t kTraceInput = 1;
constexpr uint64_t kTraceTest = 2;

// Order matters: input then test gives 33, test then input gives 63.
void Trace(MatchPoint& point, uint64_t what) { point.roundTrace = point.roundTrace * 31 + what; }

}  // namespace

void MatchPointFrameStarts(MatchPoint& point) {
    const uint32_t frame = point.at.frame + 1;
    point = MatchPoint{};
    point.at.frame = frame;
    point.roundStart = point.at;
}

void MatchPointInput(MatchPoint& point, bool arrived) {
    ++point.at.step;
    point.at.test = 0;
    Trace(point, kTraceInput);
    point.roundHadInput = point.roundHadInput || arrived;
}

void MatchPointTest(MatchPoint& point, bool ended) {
    ++point.at.test;
    Trace(point, kTraceTest);
    point.roundHadInput = point.roundHadInput || ended;
}

void MatchPointWait(MatchPoint& point) {
    const bool idle = !point.roundHadInput;
    // A loop polling once per wait counts its first idle round, step 1; later ones reach step 2
    // and are set back to 1.
    if (idle && point.previousIdle && point.roundTrace == point.previousTrace) {
        // The same round again with nothing new: as if it had not been.
        point.at = point.roundStart;
    } else {
        point.previousTrace = point.roundTrace;
        point.previousIdle = idle;
    }
    point.roundStart = point.at;
    point.roundTrace = 0;
    point.roundHadInput = false;
}

}  // namespace kx
