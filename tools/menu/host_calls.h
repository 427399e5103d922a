#pragma once

// The host's side of the front-ends' exchange: the menu port, and the
// callers on it. Callers are served side by side and never waited for:
// a call that trickles, says nothing or holds on cannot keep a friend out
// or the host's screen from its keys. Who may join is settled by the
// proof of the match code (platform/port/code_proof.h), one caller at a
// time, each failed proof one guess, counted, paced and shown.

#include <sys/socket.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "menu/data_set.h"
#include "menu/link_connection.h"
#include "menu/link_offer.h"
#include "menu/match_outcome.h"
#include "menu/watch_feed.h"

namespace kx::menu {

struct HostCaller;  // one call on the menu port, as far as it has come

// At most this many calls are served at once, one place always kept for a
// caller that has opened its proof; another call puts out the oldest that
// has not. A caller must open its proof within three seconds.
constexpr size_t kMaxCallers = 8;

enum class CallResult { None, Dropped, Joined };
struct HostCall {
    CallResult result = CallResult::None;
    std::string line;       // who was dropped and why, or who joined
    Environment game;       // kx's link settings, when joined
    std::string freshCode;  // the match code now, when wrong guesses changed it
    Connection caller;      // the joining side, kept open through the match for its result
};

// One more wrong guess at a code, by a joining side or a watcher, in the
// host's counts: the pause it starts, and whether the code guessed at is to
// change now. The one rule for both, so neither is the cheaper to guess by.
struct WrongGuess {
    int64_t pauseMs = 0;
    bool freshCode = false;
};
WrongGuess CountGuess(int& wrongGuesses, int& wrongSinceFreshCode, int64_t& quietUntilMs);

struct HostListener {
    std::vector<int> fds;
    std::string address;  // as kx listens on it: "::", "0.0.0.0", "127.0.0.1"
    int port = 0;
    std::vector<std::unique_ptr<HostCaller>> callers;
    std::deque<HostCall> told;  // what happened and is still to be said
    // Guesses at the code over the whole evening: closing the port and
    // opening it again does not start them over.
    int wrongGuesses = 0;
    int wrongSinceFreshCode = 0;
    int64_t quietUntilMs = 0;  // after a wrong guess, no proof until then
    // Through a meeting server (HostMeet) in place of a port: the server,
    // the room and the host's ticket, and lane 0 of the room while it
    // waits for the next caller.
    std::string server;
    uint32_t room = 0;
    std::string ticket;
    int waitingFd = -1;
    int64_t reopenAtMs = 0;  // lane 0 is asked for again then
    // The room's watch code and stream secret, drawn with the room.
    WatchRoom watch;

    HostListener();
    HostListener(const HostListener&) = delete;
    HostListener& operator=(const HostListener&) = delete;
    ~HostListener();
    // Closes the port and hangs up on every caller.
    void Close();
    bool IsOpen() const { return !fds.empty() || !server.empty(); }
};

// Listens on address (empty: every address of the machine, IPv6 and IPv4)
// and port (0: one the system picks). Throws FatalError when it cannot.
void HostListen(HostListener& listener, const std::string& address, int port);

// Opens a room on the meeting server at HOST:PORT in place of a port:
// callers come through the room's lane 0, kx's link through lane 1.
// Throws FatalError when the server cannot be reached or gives no room.
void HostMeet(HostListener& listener, const std::string& server);

// The code the joining side enters: the six digits, or through a server
// the room and the digits ("7-482913").
std::string ShownCode(const HostListener& listener, const std::string& code);

// What the joining side can enter to reach the listener: its addresses on
// the interfaces that are up, loopback only when there is nothing else.
std::vector<std::string> HostAddresses(const HostListener& listener);

// The port the game itself uses: the next one after a port the person
// chose, or a free one the system gives when it picked the menu port.
int GamePortFor(const HostListener& listener, bool portChosen);

// The host's match as it is offered: its settings, its data set's KX.DAT
// and the bytes of every file the match in `folder` reads.
struct HostedMatch {
    MatchOffer offer;
    std::map<std::string, std::string> bytes;
    std::string code;
};
HostedMatch HostedMatchOf(const DataSet& set, const MatchSettings& settings, const std::string& folder,
                          int gamePort, const std::string& code);

// Serves the callers for at most waitMs and tells the first thing that
// happened: a caller joined, or was dropped or refused (with its address
// and why). After a few wrong guesses the code changes: match.code and
// freshCode give the new one.
HostCall TakeCall(HostListener& listener, HostedMatch& match, int waitMs);

}  // namespace kx::menu
