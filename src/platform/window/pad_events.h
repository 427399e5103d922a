#pragma once

#include <deque>
#include <vector>

#include "platform/window/pad_keys.h"
#include "platform/window/present.h"

namespace kx {

// A pad that changed, as the presenter's events tell it: its new state,
// then the keys it pressed and let go.
void QueuePadChange(std::deque<PresentEvent>& events, int pad, const PadState& state,
                    const std::vector<PadKey>& keys);

}  // namespace kx
