// What the other PC sends, applied to a running linked match for a few dozen
// frames: the received positions, pictures, shields and fire signals reach
// the drawing, the colour probes, the shots and the blasts of this side.
//
// Input: one byte choosing the side and the number of fighters, one byte of
// match options, then the bytes the other side sends, as they arrive.

#include <memory>

#include "core/game_loop.h"
#include "harness.h"
#include "platform/serial.h"
#include "state/errors.h"
#include "support/fixture.h"

using namespace kx;

namespace {

constexpr int kFrames = 40;

struct InputEnds {};

// The other PC: it sends the input and then falls silent, which ends the run.
struct InputPeer : SerialChannel {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t read = 0;

    void Write(const char*, size_t) override {}

    int ReadByte(int) override {
        if (read >= size) {
            throw InputEnds{};
        }
        return data[read++] & 0x7F;
    }
};

// Weapons of every kind among the fighters, and a tile set whose explosion
// pictures kill through their colour, as real ones do.
void SetUpMatch(GameState& game, uint8_t side, uint8_t options) {
    game.linked = 1;
    game.master = static_cast<int16_t>(side & 1);
    game.playerOne = static_cast<int16_t>(game.master == 1 ? 1 : 2);
    game.playerTwo = static_cast<int16_t>(game.master == 1 ? 2 : 1);
    game.comPort = 1;
    game.shieldOne = 50;
    game.shieldTwo = 50;
    game.unfairFire = static_cast<int16_t>(options & 1);
    game.coop = static_cast<int16_t>((options >> 1) & 1);
    game.popUps = static_cast<int16_t>((options >> 2) & 1);
    game.bloodGore = static_cast<int16_t>((options >> 3) & 3);
    game.difficulty = 2;
    game.explodeTileFirst = 36;
    game.explodeTileLast = 39;
    for (int n = 36; n <= 39; ++n) {
        test::SetSolidPicture(game.spriteBanks[0], n, n % 2 == 0 ? kLethalColourA : kLethalColourB);
    }
    test::SetMap(game, {
        "################################",
        "#..............#...............#",
        "#..~......+....#.......~.......#",
        "#..............................#",
        "#.......#####..........#####...#",
        "#..............................#",
        "#...5..........................#",
        "#..............#...............#",
        "################################",
    });
    for (int i = 1; i <= game.maxPlayers; ++i) {
        PlayerRecord& p = game.players[i];
        test::PlaceAt(game, i, 20 + 25 * i, 20 + 5 * (i % 4) * 10, static_cast<int16_t>(i % 2 == 0 ? kPoseRight : kPoseDown));
        p.speed = static_cast<int16_t>(1 + i % 3);
        p.delay = static_cast<int16_t>(i % 4);
        p.explode = static_cast<int16_t>(i % 3);
        p.freeze = static_cast<int16_t>(i == 4);
        p.rotate = static_cast<int16_t>(i == 5);
        p.drunk = static_cast<int16_t>(i == 6 ? 2 : 0);
        p.spread = static_cast<int16_t>(i == 7 ? 3 : 0);
        p.explodePassWalls = static_cast<int16_t>(i == 8);
        game.projectileSpeed[i] = static_cast<int16_t>(3 + i % 4);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    auto game = test::NewGame(2 + (data[0] >> 1) % 10);
    SetUpMatch(*game, data[0], data[1]);
    auto peer = std::make_unique<InputPeer>();
    peer->data = data + 2;
    peer->size = size - 2;
    game->linkChannel = std::move(peer);
    try {
        for (int frame = 0; frame < kFrames; ++frame) {
            RunFrame(*game);
        }
    } catch (const InputEnds&) {
    } catch (const MatchOver&) {
    } catch (const FatalError&) {
        // The line reader refuses what no other side would send.
    }
    return 0;
}
