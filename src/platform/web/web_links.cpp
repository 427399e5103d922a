// A web page has no serial ports and may open no sockets of its own, so a
// linked match cannot start there (the menu in the page does not offer
// one); the WebAssembly replay check has none either.

#include <memory>

#include "platform/replay.h"
#include "platform/serial.h"
#include "state/errors.h"

namespace kx {

std::unique_ptr<SerialChannel> SerialOpen(int) {
    // A linked match's replay plays here all the same: its link is in it.
    if (auto replayed = ReplayPlaybackChannel()) {
        return replayed;
    }
    throw FatalError("a linked match needs the kx program; a web page plays single PC and hot seat");
}

void SerialOfferChannel(std::unique_ptr<SerialChannel>) {}

}  // namespace kx
