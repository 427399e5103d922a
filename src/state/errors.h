#pragma once

#include <stdexcept>
#include <string>

#include "state/exit_status.h"

namespace kx {

// Every failure the game cannot recover from. main() prints the message as
// one line on stderr and exits non-zero; nothing is written after it.
struct FatalError : std::runtime_error {
    explicit FatalError(const std::string& message) : std::runtime_error(message) {}
};

// Thrown when the match must stop where it stands: the match timer ran out,
// the window was closed, or the link ended it. StartUp catches it, runs
// EndMatch, then prints `note` (when there is one) as one line on stderr
// and gives `exitStatus` as the program's exit status.
struct MatchOver {
    int exitStatus = kExitMatchPlayed;
    std::string note;
};

}  // namespace kx
