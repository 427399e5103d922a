/*
 * Puts a pad's change at the back of the event queue: first one event with the whole state, then
 * one for each key, in the order given.
 */
#include "platform/window/pad_events.h"

namespace kx {

void QueuePadChange(std::deque<PresentEvent>& events, int pad, const PadState& state,
                    const std::vector<PadKey>& keys) {
    PresentEvent changed;
    changed.kind = PresentEventKind::kPad;
    changed.pad = pad;
    changed.padState = state;
    events.push_back(changed);
    for (const PadKey& key : keys) {
        PresentEvent event;
        event.kind = PresentEventKind::kKey;
        event.code = key.code;
        event.down = key.down;
        // Tells these key events apart from others of the same kind.
        event.fromPad = true;
        events.push_back(event);
    }
}

}  // namespace kx
