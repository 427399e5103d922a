#pragma once

#include <string>

namespace kx {

// One line on standard error about something the game goes on despite
// ("kx: warning: " and the text).
void Warn(const std::string& text);

}  // namespace kx
