#pragma once

#include <string>

namespace kx::demo {

// Writes the whole demo data set into dir, creating it when missing. Each
// file is written beside its final name and renamed over it, so a failed
// run never leaves a half-written file under a real name. Throws
// std::runtime_error with a one-line message on failure.
void WriteDemoData(const std::string& dir);

}  // namespace kx::demo
