/*
 * Wraps a source of sealed bytes as a source of plain ones, and seals the stream at the other end.
 * Both ends start from the same secret but in opposite roles. A read hands out opened bytes from a
 * buffer and asks the wrapped source for more only once that buffer is used up.
 */
#include "platform/replay/watch_unseal.h"

#include <algorithm>
#include <cstring>

#include "state/errors.h"

namespace kx {

void StartWatchSealer(WatchSealer& sealer, const uint8_t (&secret)[kWatchStreamSecretBytes]) {
    StartSealWithSecret(sealer.seal, secret, /*host=*/true);
}

void WatchSeal(WatchSealer& sealer, const char* plain, size_t size, std::string& wire) {
    Seal(sealer.seal, plain, size, wire);
}

void StartWatchUnsealer(WatchUnsealer& unsealer, WatchSource sealed,
                        const uint8_t (&secret)[kWatchStreamSecretBytes]) {
    unsealer.sealed = sealed;
    unsealer.plain.clear();
    unsealer.given = 0;
    StartSealWithSecret(unsealer.seal, secret, /*host=*/false);
}

bool WatchUnsealTake(WatchUnsealer& unsealer, const char* data, size_t size) {
    // Emptied only when every opened byte has been read, so bytes still waiting are kept.
    if (unsealer.given > 0 && unsealer.given == unsealer.plain.size()) {
        unsealer.plain.clear();
        unsealer.given = 0;
    }
    std::string why;
    return Unseal(unsealer.seal, data, size, unsealer.plain, why);
}

namespace {

long ReadUnsealed(void* context, char* into, size_t size, int waitMs) {
    WatchUnsealer& u = *static_cast<WatchUnsealer*>(context);
    char sealed[65536];
    // A sealed read may open nothing yet (part of a message): read on
    // within the while, so that a wait is a wait for plain bytes.
    for (int wait = waitMs; u.given == u.plain.size();) {
        const long n = u.sealed.read(u.sealed.context, sealed, sizeof sealed, wait);
        if (n < 0) {
            // Whatever was cut off inside a message never opened.
            if (!u.seal.raw.empty() || u.seal.broken) {
                throw FatalError(kWatchStreamDamaged);
            }
            return -1;
        }
        if (n == 0) {
            return 0;
        }
        if (!WatchUnsealTake(u, sealed, static_cast<size_t>(n))) {
            throw FatalError(kWatchStreamDamaged);
        }
        // Only the first sealed read may wait; later ones take what is already there, keeping the
        // call within waitMs.
        wait = 0;
    }
    // With 10000 bytes opened and a size of 4096, three calls give 4096, 4096 and 1808.
    const size_t count = std::min(size, u.plain.size() - u.given);
    std::memcpy(into, u.plain.data() + u.given, count);
    u.given += count;
    return static_cast<long>(count);
}

}  // namespace

WatchSource WatchUnsealedSource(WatchUnsealer& unsealer) {
    WatchSource source;
    source.read = ReadUnsealed;
    source.context = &unsealer;
    return source;
}

}  // namespace kx
