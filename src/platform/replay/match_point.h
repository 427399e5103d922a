#pragma once

#include <cstdint>

#include "platform/replay/replay_file.h"

namespace kx {

// Follows where the match stands in a way that the recording and the
// playback count alike, although one runs on the wall clock and the other
// as fast as it can: frames, input steps within the frame, timer tests since
// the last step. A loop that only waits for time (Delay, the pause waiting
// for P, a link read waiting for bytes) goes round a different number of
// times in each; a round that is the same as the round before it and in
// which nothing arrived is therefore not counted.
struct MatchPoint {
    ReplayPoint at;

    // The round since the last wait: where it began, what it did, whether
    // anything arrived in it.
    ReplayPoint roundStart;
    uint64_t roundTrace = 0;
    bool roundHadInput = false;
    uint64_t previousTrace = 0;
    bool previousIdle = false;
};

void MatchPointFrameStarts(MatchPoint& point);
// A poll of the keys or a read of a link byte; arrived when it gave one.
void MatchPointInput(MatchPoint& point, bool arrived);
// A test of the match timer and window; ended when it ended the match.
void MatchPointTest(MatchPoint& point, bool ended);
// The clock waited, or a link read found nothing within its time.
void MatchPointWait(MatchPoint& point);

}  // namespace kx
