#pragma once

#include <stdexcept>
#include <string>

namespace kx {

// Every failure the game cannot recover from. main() prints the message as
// one line on stderr and exits non-zero; nothing is written after it.
struct FatalError : std::runtime_error {
    explicit FatalError(const std::string& message) : std::runtime_error(message) {}
};

// Thrown when the match must stop where it stands: the match timer ran out,
// or the window was closed. StartUp catches it and runs EndMatch.
struct MatchOver {};

}  // namespace kx
