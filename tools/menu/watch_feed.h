#pragma once

// The host's match for those who watch it, through the meeting server's
// watch lane. The room has a watch code besides the match code: its number
// and six more digits, which never reach the server. A watcher proves the
// digits by the same exchange as a joining side, and gets the room's
// stream secret sealed under the proof; the match's replay stream goes to
// the server sealed under that secret, so the server carries it and reads
// nothing. The feed runs beside kx and never holds it up: a server that
// takes nothing, or goes, loses the feed, never the match.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "menu/match_outcome.h"

namespace kx::menu {

struct HostListener;

// The watch code's digits and the stream secret, drawn once per room.
struct WatchRoom {
    std::string digits;
    uint8_t secret[64] = {};
};
void DrawWatchRoom(WatchRoom& room);
void ForgetWatchRoom(WatchRoom& room);

// "7-915204"; empty when the listener hosts no room on a server.
std::string WatchCodeOf(const HostListener& listener);

struct FeedState;  // the feeder's own, while kx plays
struct WatchFeed {
    std::unique_ptr<FeedState> state;
    WatchFeed();
    WatchFeed(WatchFeed&&) noexcept;
    WatchFeed& operator=(WatchFeed&&) noexcept;
    ~WatchFeed();
};

// Starts the feed of the match kx is about to play for the listener's
// room: adds kx's settings to `game` (KX_REPLAY_STREAM and KX_WATCHERS, on
// pipes) and the descriptors kx is to keep to `childFds` (RunMatch closes
// them here once kx has them). Nothing is fed, and nothing added, without
// a room on a server.
WatchFeed StartWatchFeed(const HostListener& listener, Environment& game, std::vector<int>& childFds);

// After the match: waits for the last of the stream to go (a few seconds
// at most) and for the proof being answered, and counts the watchers'
// wrong guesses in the listener's, as a joining side's. True when they
// changed the watch code (a fresh one is to be shown).
bool FinishWatchFeed(WatchFeed& feed, HostListener& listener);

}  // namespace kx::menu
