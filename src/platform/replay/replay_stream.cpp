/*
 * Rebuilds a replay from bytes that arrive in pieces of any size. ReplayStreamTake adds each piece
 * to stream.bytes and goes through three stages: the header with its data section, then blocks,
 * then the finished header that closes the stream. stream.whole and stream.previousFrame carry the
 * place between calls, so a piece that ends inside a block leaves that block for a later call.
 * ReplayStreamFile gives the file back once the stream is closed.
 */
#include "platform/replay/replay_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "state/errors.h"

namespace kx {

namespace {

constexpr size_t kDataHeadBytes = 8;

// The lowest byte comes first: 2C 01 00 00 reads as 300. The cast keeps a byte above 7F from
// spreading its sign.
uint32_t U32At(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    }
    return v;
}

[[noreturn]] void Refuse(const ReplayStream& stream, const std::string& why) {
    throw FatalError(stream.name + ": " + why);
}

// The file the recording side kept: the finished header, which the stream
// sends last at `end`, in place of the one it began with.
std::string FinishedFile(const std::string& bytes, size_t end) {
    // With end at 1000 the closed stream is 1096 bytes long: bytes 1000 to 1095 come first, then
    // 96 to 999, which makes a file of 1000.
    return bytes.substr(end, kReplayHeaderBytes) + bytes.substr(kReplayHeaderBytes, end - kReplayHeaderBytes);
}

}  // namespace

bool ReplayStreamTake(ReplayStream& stream, const std::string& more) {
    if (stream.closed) {
        if (!more.empty()) {
            Refuse(stream, "damaged replay stream (bytes after its end)");
        }
        return false;
    }
    stream.bytes += more;
    const std::string& b = stream.bytes;
    bool grew = false;
    if (!stream.started) {
        // The magic and the version are refused as soon as they have come,
        // not once a whole data section has.
        if (b.size() < kReplayHeaderBytes) {
            if (std::memcmp(b.data(), "KXREPLAY", std::min<size_t>(b.size(), 8)) != 0) {
                Refuse(stream, "not a kx replay");
            }
            return false;
        }
        const ReplayHeader header = ParseReplayHeader(b, stream.name);
        if (header.finished) {
            Refuse(stream, "damaged replay stream (it begins as a finished replay)");
        }
        if (b.size() < kReplayHeaderBytes + kDataHeadBytes) {
            return false;
        }
        // The length counts what follows the 8 head bytes. It is held to the block limit before
        // the wait below, so that a damaged length is refused at once and not waited for.
        const uint64_t end = uint64_t{kReplayHeaderBytes} + kDataHeadBytes + U32At(b, kReplayHeaderBytes);
        if (end > kReplayHeaderBytes + kDataHeadBytes + kReplayMaxBlockBytes) {
            Refuse(stream, "damaged replay stream (its list of data files does not add up)");
        }
        if (b.size() < end) {
            return false;
        }
        stream.replay = ParseReplay(b.substr(0, end), stream.name);
        stream.whole = end;
        stream.started = true;
        grew = true;
    }
    ReplayReading reading{stream.whole, stream.previousFrame};
    bool blocks = false;
    while (b.size() - reading.pos >= 4) {
        const size_t pos = reading.pos;
        if (std::memcmp(b.data() + pos, "KXRE", 4) == 0) {
            // The finished header: no block is that long.
            if (b.size() - pos < kReplayHeaderBytes) {
                break;
            }
            if (b.size() - pos > kReplayHeaderBytes) {
                Refuse(stream, "damaged replay stream (bytes after its end)");
            }
            // The rebuilt file is read again from its start, and its seed and recording time must
            // be those this stream began with.
            Replay finished = ParseReplay(FinishedFile(b, pos), stream.name);
            if (!finished.header.finished || finished.header.seed != stream.replay.header.seed ||
                finished.header.recordedAt != stream.replay.header.recordedAt) {
                Refuse(stream, "damaged replay stream (its end is not the end of this replay)");
            }
            stream.replay = std::move(finished);
            stream.whole = b.size();
            stream.closed = true;
            return true;
        }
        // ReadReplayBlock answers false for an oversized head as it does for a block still coming,
        // so without this test the stream would go on waiting for it.
        if (b.size() - pos >= kReplayBlockHeadBytes && U32At(b, pos) > kReplayMaxBlockBytes) {
            Refuse(stream, "damaged replay stream (the block at byte " + std::to_string(pos) + " does not add up)");
        }
        // Each block is read once, as it comes, with the file's own checks.
        if (!ReadReplayBlock(b, reading, stream.replay, stream.name)) {
            break;
        }
        blocks = true;
    }
    if (blocks) {
        CheckReplayFrames(stream.replay, stream.name);
        stream.whole = reading.pos;
        stream.previousFrame = reading.previousFrame;
    }
    return grew || blocks;
}

std::string ReplayStreamFile(const ReplayStream& stream) {
    if (!stream.closed) {
        return std::string();
    }
    return FinishedFile(stream.bytes, stream.bytes.size() - kReplayHeaderBytes);
}

}  // namespace kx
