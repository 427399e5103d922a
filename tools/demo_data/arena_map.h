#pragma once

#include <string>

namespace kx::demo {

// "ARENA.MAP": 20 lines of 32 comma-separated tile numbers, CR LF after
// every line.
std::string MakeArenaMap();

}  // namespace kx::demo
