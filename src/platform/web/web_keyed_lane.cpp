#include "platform/web/web_keyed_lane.h"

#include <utility>

#include "platform/serial.h"

namespace kx::web {

// The lane as it comes, its bytes neither proved nor sealed yet.
void OfferKeyedLane(PageMeeting lane, const std::string&, bool) {
    SerialOfferChannel(PageMeetingChannel(std::move(lane)));
}

}  // namespace kx::web
