#pragma once

#include <cstdint>
#include <string>

#include "state/link_trail.h"

namespace kx {

// What KX_LINK_TRAIL asks for: a fixed trail of 0..8 frames, `auto`, or
// nothing (empty text), in which case a network link follows its round
// trip and any other link keeps the lock-step exchange. Anything else
// throws FatalError naming the range.
struct TrailSetting {
    bool given = false;
    bool automatic = false;
    int trail = 0;
};
TrailSetting ParseTrailSetting(const std::string& text);

// Sets up the trail of a freshly opened link. Every trail starts at its
// setting; an automatic one starts lock-step and grows when it must.
void StartTrail(LinkTrail& trail, const TrailSetting& setting, bool network);

// Our lines of the current frame left at sentUs; the frame is due to end
// at dueUs.
void TrailFrameSent(LinkTrail& trail, int64_t sentUs, int64_t dueUs);

// The other side's next frame became whole at nowUs.
void TrailFrameWhole(LinkTrail& trail, int64_t nowUs);

// After a frame's exchange: waitedUs is how far the wait for the other
// side's lines pushed the frame past its end (0 when it did not). An
// automatic trail grows at once by as many frames as the wait lasted, and
// shrinks by one when a long run of frames shows the lines coming a frame
// early with room to spare.
void TrailAdjust(LinkTrail& trail, int64_t waitedUs);

// "link 140 ms, 3 frames" while a network link is in use, else empty.
std::string TrailNote(const LinkTrail& trail);

}  // namespace kx
