#pragma once

// The other PC, as a unit test plays it: it delivers scripted bytes and
// records what this side wrote, together with how much of the script had
// been read at that moment.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/serial.h"
#include "state/game_state.h"

namespace kx::test {

struct ScriptedPeer : SerialChannel {
    std::string incoming;
    size_t read = 0;
    std::vector<std::pair<size_t, std::string>> writes;  // (bytes read before, text)
    bool hangsUpAtEnd = false;
    std::function<void()> whileSilent;  // run at every read that finds nothing
    int silentReads = 0;
    bool baudClock = true;  // false plays TCP or a pseudo-terminal

    void Write(const char* data, size_t length) override {
        writes.emplace_back(read, std::string(data, length));
    }

    int ReadByte(int) override {
        if (read < incoming.size()) {
            return static_cast<unsigned char>(incoming[read++]);
        }
        if (hangsUpAtEnd) {
            return kPeerGone;
        }
        ++silentReads;
        if (whileSilent) {
            whileSilent();
        }
        return kNoByte;
    }

    bool HasBaudClock() const override { return baudClock; }

    std::string Written() const {
        std::string all;
        for (const auto& w : writes) {
            all += w.second;
        }
        return all;
    }
};

// Puts a scripted peer in the match's link channel and returns it.
inline ScriptedPeer& AttachPeer(GameState& game, const std::string& incoming) {
    auto peer = std::make_unique<ScriptedPeer>();
    peer->incoming = incoming;
    ScriptedPeer& ref = *peer;
    game.linkChannel = std::move(peer);
    return ref;
}

}  // namespace kx::test
