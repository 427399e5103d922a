#pragma once

// A look-up of a host's name that the person can stop: the system's
// resolver may wait long on a network that does not answer, and Esc, the
// window's close button or Ctrl+C must still end the wait at once. The
// look-up runs in a thread of its own; one given up on ends there and its
// answer is thrown away.

#include <netdb.h>

#include <climits>
#include <functional>
#include <string>

namespace kx {

// Asked every 10 ms while the look-up runs: true gives it up. It may also
// throw, which gives it up too and goes on up.
using LookUpStop = std::function<bool()>;

// getaddrinfo's answer (0, or its error) and list; EAI_AGAIN once waitMs
// (0: no limit) have passed, kLookUpStopped when stopped.
constexpr int kLookUpStopped = INT_MIN;  // no code getaddrinfo gives
int LookUpName(const std::string& host, const std::string& port, const addrinfo& hints, addrinfo*& list,
               const LookUpStop& stop, int waitMs = 0);

}  // namespace kx
