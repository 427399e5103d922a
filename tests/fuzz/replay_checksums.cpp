/*
 * Rewrites the checksums stored in a replay's bytes, in place, going from the header to the data
 * part to the blocks. Each length is checked against the bytes left before it is used, and the
 * walk ends at the first that does not fit, leaving the rest as it came.
 */
#include "replay_checksums.h"

#include <cstdint>
#include <cstring>

#include "platform/replay/replay_file.h"

namespace kx::fuzz {

namespace {

constexpr size_t kHeadBytes = 8;        // a length and a checksum

uint32_t Get32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) {
        v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
    }
    return v;
}

void Put32(std::string& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) {
        b[at + i] = static_cast<char>(v >> (8 * i));
    }
}

uint32_t Sum(const std::string& b, size_t from, size_t length) {
    return static_cast<uint32_t>(HashBytes(b.data() + from, length));
}

}  // namespace

void MakeReplayChecksumsRight(std::string& b, bool finishedHeaderLast) {
    if (b.size() < kReplayHeaderBytes) {
        return;
    }
    Put32(b, kReplayHeaderBytes - 4, Sum(b, 0, kReplayHeaderBytes - 4));
    size_t pos = kReplayHeaderBytes;
    if (b.size() - pos < kHeadBytes) {
        return;
    }
    const uint32_t dataLength = Get32(b, pos);
    // The right side cannot wrap, since the head was just found to fit.
    if (dataLength > b.size() - pos - kHeadBytes) {
        return;
    }
    Put32(b, pos + 4, Sum(b, pos + kHeadBytes, dataLength));
    pos += kHeadBytes + dataLength;
    while (b.size() - pos >= kReplayBlockHeadBytes) {
        // Tested before the length is read, or the four letters would be taken for a block's
        // length.
        if (finishedHeaderLast && std::memcmp(b.data() + pos, "KXRE", 4) == 0 &&
            b.size() - pos >= kReplayHeaderBytes) {
            Put32(b, pos + kReplayHeaderBytes - 4, Sum(b, pos, kReplayHeaderBytes - 4));
            return;
        }
        const uint32_t length = Get32(b, pos);
        if (length > b.size() - pos - kReplayBlockHeadBytes) {
            return;
        }
        // A block's sum covers the four bytes after its length and then its payload, but neither
        // the length nor the sum itself.
        const std::string summed = b.substr(pos + 4, 4) + b.substr(pos + kReplayBlockHeadBytes, length);
        Put32(b, pos + 8, Sum(summed, 0, summed.size()));
        pos += kReplayBlockHeadBytes + length;
    }
}

}  // namespace kx::fuzz
