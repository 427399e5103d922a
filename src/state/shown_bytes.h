#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace kx {

// How many bytes of a foreign text an error message shows: enough to see
// what went wrong, never a flood on the terminal.
constexpr size_t kShownBytesMax = 64;

// Bytes from outside (a received link line, an environment setting) as a
// quoted text for a one-line message: printable ASCII as it is, every other
// byte, quote and backslash as \xNN; past maxBytes the text is cut and its
// full length given.
inline std::string ShowBytes(const std::string& bytes, size_t maxBytes = kShownBytesMax) {
    std::string shown = "\"";
    const size_t count = bytes.size() < maxBytes ? bytes.size() : maxBytes;
    for (size_t k = 0; k < count; ++k) {
        const unsigned char c = static_cast<unsigned char>(bytes[k]);
        if (c >= 32 && c < 127 && c != '"' && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        }
    }
    shown += '"';
    if (count < bytes.size()) {
        shown += "... (" + std::to_string(bytes.size()) + " bytes)";
    }
    return shown;
}

}  // namespace kx
