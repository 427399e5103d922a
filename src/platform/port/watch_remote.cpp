/*
 * Fetches the stream's secret with a watch code, opens the room's stream and hands it, unsealed,
 * to the player of live replays. Bytes flow from the connection through WatchFdSource into the
 * unsealer, and from WatchUnsealedSource into ReplayWatchFromSource. The secret has to be proved
 * before the stream is opened.
 */
#include "platform/port/watch_remote.h"

#include <poll.h>
#include <sodium.h>
#include <unistd.h>

#include <cstdio>

#include "platform/port/page_meeting.h"
#include "platform/port/watch_meeting.h"
#include "platform/replay.h"
#include "platform/replay/watch.h"
#include "platform/replay/watch_unseal.h"
#include "state/errors.h"

namespace kx {

namespace {

// The server waits 10 s for the host to answer a watcher; the proof and the
// hand-over take a moment more.
constexpr int kFetchWaitMs = 20000;
constexpr int kStreamWaitMs = 10000;
// A host that keeps pausing is not waited for without end.
constexpr int kBusyTries = 3;
constexpr int kMostBusyWaitS = 120;

static_assert(kWatchSecretBytes == kWatchStreamSecretBytes, "one secret, both ends");

// The stream's connection and its unsealing, for as long as the watch runs.
struct Remote {
    WatchFd connection;
    WatchUnsealer unsealer;
};

// Static because ReplayWatchFromSource needs its source to outlive the watch: locals of
// ReplayWatchFromServer would be gone once it returned.
Remote& TheRemote() {
    static Remote remote;
    return remote;
}

}  // namespace

void ReplayWatchFromServer(const std::string& server, const std::string& code, double delaySeconds) {
    uint32_t room = 0;
    std::string digits;
    if (!ReadMatchCode(code, room, digits)) {
        throw FatalError("'" + code + "' is no watch code: it is the room's number and six digits, e.g. 7-915204");
    }
    WatchKeyResult key;
    for (int tries = 1;; ++tries) {
        key = FetchWatchKey(server, room, digits, kFetchWaitMs);
        // Three tries mean at most two waits, and a pause of more than 120 s ends the loop at
        // once. With busySeconds 30 the sleep is 31 s, a second past the host's pause.
        if (key.status != WatchKeyStatus::Busy || tries == kBusyTries || key.busySeconds > kMostBusyWaitS) {
            break;
        }
        std::fprintf(stderr, "kx: %s; waiting\n", key.why.c_str());
        ::poll(nullptr, 0, (key.busySeconds + 1) * 1000);
    }
    if (key.status != WatchKeyStatus::Proved) {
        throw FatalError(key.status == WatchKeyStatus::Failed ? "watching through " + server + ": " + key.why
                                                              : key.why);
    }
    Remote& remote = TheRemote();
    if (remote.connection.fd >= 0) {
        ::close(remote.connection.fd);
    }
    std::string why;
    remote.connection = WatchFd{};
    remote.connection.fd = OpenWatchStream(server, room, kStreamWaitMs, why);
    if (remote.connection.fd < 0) {
        // The throw skips the wipe further down, so the secret is cleared here too.
        sodium_memzero(key.secret, sizeof key.secret);
        throw FatalError("watching through " + server + ": " + why);
    }
    remote.connection.name = "room " + std::to_string(room) + " at " + server;
    StartWatchUnsealer(remote.unsealer, WatchFdSource(remote.connection), key.secret);
    sodium_memzero(key.secret, sizeof key.secret);
    ReplayWatchFromSource(WatchUnsealedSource(remote.unsealer), delaySeconds, remote.connection.name);
}

}  // namespace kx
