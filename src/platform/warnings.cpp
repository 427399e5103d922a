/*
 * Prints a prefixed line on stderr and flushes it at once.
 */
#include "platform/warnings.h"

#include <cstdio>

namespace kx {

void Warn(const std::string& text) {
    std::fprintf(stderr, "kx: warning: %s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace kx
