// A page that hosts hands out no watch code: its match runs inside the
// page, with no kx beside it to take a replay stream from, and a browser
// tab holds no second connection open for proofs while it plays. Watchers
// watch a native host's match.

#include <sodium.h>

#include "menu/host_calls.h"
#include "menu/watch_feed.h"

namespace kx::menu {

struct FeedState {};

WatchFeed::WatchFeed() = default;
WatchFeed::WatchFeed(WatchFeed&&) noexcept = default;
WatchFeed& WatchFeed::operator=(WatchFeed&&) noexcept = default;
WatchFeed::~WatchFeed() = default;

void DrawWatchRoom(WatchRoom& room) { room.digits.clear(); }

void ForgetWatchRoom(WatchRoom& room) {
    sodium_memzero(room.secret, sizeof room.secret);
    room.digits.clear();
}

std::string WatchCodeOf(const HostListener&) { return {}; }

WatchFeed StartWatchFeed(const HostListener&, Environment&, std::vector<int>&) { return {}; }

bool FinishWatchFeed(WatchFeed&, HostListener&) { return false; }

}  // namespace kx::menu
