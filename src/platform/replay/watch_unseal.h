#pragma once

// The stream a host sends through the server is sealed under the secret it
// hands to a watcher who proved the watch code: one direction of a sealed
// channel (sealed_channel.h), the host's. Unsealing turns it back into the
// replay stream, here for any source of bytes (a connection, a page's
// WebSocket), with no socket of its own.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/port/sealed_channel.h"
#include "platform/replay/watch.h"

namespace kx {

constexpr size_t kWatchStreamSecretBytes = 64;

// What a stream that does not open ends the watch with.
constexpr const char* kWatchStreamDamaged = "the watch stream is damaged or not of this code";

// The host's side: seals the replay stream's bytes as they come.
struct WatchSealer {
    SealedChannel seal;
};
void StartWatchSealer(WatchSealer& sealer, const uint8_t (&secret)[kWatchStreamSecretBytes]);
// Appends to `wire` what to send for these bytes of the replay stream (the
// channel's header first, the first time).
void WatchSeal(WatchSealer& sealer, const char* plain, size_t size, std::string& wire);

// The watcher's side: a source of sealed bytes read as the plain stream.
struct WatchUnsealer {
    WatchSource sealed;
    SealedChannel seal;
    std::string plain;  // opened, not yet read
    size_t given = 0;
};
void StartWatchUnsealer(WatchUnsealer& unsealer, WatchSource sealed,
                        const uint8_t (&secret)[kWatchStreamSecretBytes]);

// Takes sealed bytes as they came and keeps what they open for the next
// reads. False at the first message that does not open, and for good.
bool WatchUnsealTake(WatchUnsealer& unsealer, const char* data, size_t size);

// The unsealer as a source for WatchStartFrom; it must outlive the watch.
// Its reads throw FatalError (kWatchStreamDamaged) at a message that does
// not open, or at a stream that ends inside one.
WatchSource WatchUnsealedSource(WatchUnsealer& unsealer);

}  // namespace kx
