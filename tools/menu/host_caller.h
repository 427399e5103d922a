#pragma once

// One call to the host as far as it has come, and what the host's common
// serving of calls (host_calls.cpp) and the ways calls arrive meet on: the
// menu port and a room of a meeting server natively (host_listen.cpp), the
// page's room on the page (web/page_host.cpp).

#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "menu/host_calls.h"
#include "menu/link_transport.h"
#include "platform/port/code_proof.h"
#include "platform/port/sealed_channel.h"

namespace kx::menu {

// A caller has this long from being taken to its opening of the proof: a
// front-end sends it with its first line.
constexpr int kOpeningMs = 3000;

// How far a call has come: each stage waits for one line of the caller's
// (or, while leaving, for the last words to go out).
enum class CallStage { Hello, Opening, Confirm, Wants, Ready, Leaving };

struct HostCaller {
    int fd = -1;  // the connection's handle (link_transport.h)
    sockaddr_storage from{};
    std::string who;  // "10.0.0.2:51234"
    std::string in;   // read, not yet taken as lines
    std::string out;  // to send, from `sent` on
    size_t sent = 0;
    size_t heard = 0;  // bytes received in all: who has said least
    CallStage stage = CallStage::Hello;
    int64_t sinceMs = 0;
    int64_t deadlineMs = 0;
    bool guessing = false;  // holds the host's share: its end is one guess
    bool gone = false;      // hung up, or to be hung up on
    CodeProof proof;
    // From the host's proof on, both ways sealed: `in` then holds what was
    // opened, `out` what is sealed.
    std::unique_ptr<SealedChannel> seal;
    std::string sealBroken;  // why the caller's sealed bytes were refused
    std::string gameKey;     // kx's key for this caller's match
    std::vector<std::string> wanted;

    HostCaller() = default;
    HostCaller(const HostCaller&) = delete;
    HostCaller& operator=(const HostCaller&) = delete;
    ~HostCaller() {
        if (fd >= 0) {
            CloseHandle(fd);
        }
    }
};

// A caller on the connection `handle`, greeted and served at once: what
// came with the call is heard before anything else is done.
HostCaller& TakeCaller(HostListener& l, HostedMatch& match, int handle, const std::string& who,
                       const sockaddr_storage& from = {});
void ServeCaller(HostListener& l, HostedMatch& match, HostCaller& c);
// Something for the host's screen: who was dropped, or what happened.
void TellHost(HostListener& l, CallResult result, const std::string& line, const std::string& freshCode = "");
// Someone's call is being served now.
bool Serving(const HostListener& l);

// By the way calls come: new calls taken (on the port, or paired in the
// room); a wait of at most waitMs for anything to happen; the address of
// a caller taken on the port, for kx's game port to let in (empty
// through a server).
void HearCallers(HostListener& l, HostedMatch& match);
void AwaitCallers(const HostListener& l, int64_t waitMs);
std::string CallerAddress(const HostCaller& c);
// A fresh room on l.server, when the last one is gone or at the start;
// its number is part of the code, so with a match on, the new code is
// told. why says what kept it from opening, empty when it opened.
void OpenRoom(HostListener& l, HostedMatch* match, std::string& why);

}  // namespace kx::menu
