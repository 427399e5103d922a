// A web page has no serial ports and may open no sockets of its own: a
// linked match on the page can only go over a lane of the meeting on the
// server that served it, a channel offered before the match starts
// (platform/web/web_meeting.h). The WebAssembly replay check has no link
// but the replay's.

#include <memory>

#include "platform/replay.h"
#include "platform/serial.h"
#include "state/errors.h"

namespace kx {

namespace {

std::unique_ptr<SerialChannel>& OfferedChannel() {
    static std::unique_ptr<SerialChannel> offered;
    return offered;
}

}  // namespace

void SerialOfferChannel(std::unique_ptr<SerialChannel> channel) { OfferedChannel() = std::move(channel); }

std::unique_ptr<SerialChannel> SerialOpen(int) {
    // A linked match's replay plays here all the same: its link is in it.
    if (auto replayed = ReplayPlaybackChannel()) {
        return replayed;
    }
    if (OfferedChannel()) {
        return ReplayWrapChannel(std::move(OfferedChannel()));
    }
    throw FatalError("a linked match needs the kx program; a web page plays single PC and hot seat");
}

}  // namespace kx
