#pragma once

// The two front-ends of a linked match find each other over TCP: the host
// listens on its menu port, the joining side calls with the match code,
// the code is proved without crossing the connection (as the game proves
// KX_LINK_KEY), the host's match and any files the joining side lacks come
// over, and each side is left with the settings to start kx with.

#include <sys/socket.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "menu/data_set.h"
#include "menu/link_connection.h"
#include "menu/link_offer.h"

namespace kx::menu {

using Environment = std::vector<std::pair<std::string, std::string>>;

struct HostListener {
    std::vector<int> fds;
    std::string address;  // as kx listens on it: "::", "0.0.0.0", "127.0.0.1"
    int port = 0;
    int64_t quietUntilMs = 0;  // after a wrong code, no call is taken until then

    HostListener() = default;
    HostListener(const HostListener&) = delete;
    HostListener& operator=(const HostListener&) = delete;
    ~HostListener() { Close(); }
    void Close();
    bool IsOpen() const { return !fds.empty(); }
};

// Listens on address (empty: every address of the machine, IPv6 and IPv4)
// and port (0: one the system picks). Throws FatalError when it cannot.
void HostListen(HostListener& listener, const std::string& address, int port);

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

// The offer, line after line, then the files the caller asks for, and
// each side's last word.
bool SendOffer(Connection& c, const HostedMatch& match, std::string& why);

enum class CallResult { None, Dropped, Joined };
struct HostCall {
    CallResult result = CallResult::None;
    std::string line;  // who was dropped and why, or who joined
    Environment game;  // kx's link settings, when joined
    Connection caller;  // the joining side, kept open through the match for its result
};

// Takes one call within waitMs, if one comes, and goes through it: the
// caller joins, or is dropped with one line why (not a front-end, another
// version, a wrong code, gone).
HostCall TakeCall(HostListener& listener, const HostedMatch& match, int waitMs);

// Both sides prove they know the code; `wrong` tells a wrong code apart
// from a broken exchange.
bool ProveCode(Connection& c, const std::string& code, bool& wrong, std::string& why);

}  // namespace kx::menu
