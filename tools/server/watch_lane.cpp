/*
 * Stores a stream as 64 KiB pieces and reads it back by offset. AppendStream fills the last piece
 * before it starts another, and StreamBytes relies on that to find an offset by division alone.
 */
#include "watch_lane.h"

#include <algorithm>

namespace kx::meet {

const char* WatchEndWord(WatchEnd end) {
    switch (end) {
        case WatchEnd::None: return "";
        case WatchEnd::Full: return "FULL";
        case WatchEnd::Behind: return "BEHIND";
    }
    return "";
}

std::string_view StreamBytes(const WatchStream& stream, size_t at) {
    if (at >= stream.size) {
        return {};
    }
    // Offset 70000 is byte 4464 of piece 1; the caller asks again from the next offset to cross
    // into piece 2.
    const std::string& piece = stream.pieces[at / WatchStream::kPieceBytes];
    size_t within = at % WatchStream::kPieceBytes;
    return std::string_view(piece).substr(within);
}

bool AppendStream(WatchStream& stream, std::string_view bytes, size_t keptBytes) {
    if (stream.ended) {
        return false;
    }
    size_t room = keptBytes - std::min(keptBytes, stream.size);
    // Filling the bound exactly does not end the stream: with 90 of 100 bytes kept, 10 more fit,
    // while 11 keep 10 and end it.
    bool full = bytes.size() > room;
    bytes = bytes.substr(0, std::min(bytes.size(), room));
    while (!bytes.empty()) {
        if (stream.pieces.empty() || stream.pieces.back().size() == WatchStream::kPieceBytes) {
            // Reserved whole, so the piece never moves while it fills.
            stream.pieces.emplace_back().reserve(WatchStream::kPieceBytes);
        }
        std::string& piece = stream.pieces.back();
        size_t take = std::min(bytes.size(), WatchStream::kPieceBytes - piece.size());
        piece.append(bytes.data(), take);
        stream.size += take;
        bytes.remove_prefix(take);
    }
    if (full) {
        stream.full = true;
        stream.ended = true;
    }
    return full;
}

int WatchersOfStream(const WatchLane& lane) {
    return static_cast<int>(std::count_if(lane.watchers.begin(), lane.watchers.end(),
                                          [&](const Watcher& w) { return w.stream == lane.stream; }));
}

}  // namespace kx::meet
