/*
 * Builds a game state that is ready for timing frames and keeps it supplied with shots and blasts.
 * Arena resets the in-memory platform first, then fills the map, the pictures and the fighters'
 * records of a new state and hands it to the caller. The add functions append to that state's
 * tables by raising a count and writing at it, and KeepBusy goes through them to top the tables
 * up. They do not test a table's limit, so the caller has to stay within it.
 */
#include "frame_arena.h"

#include <iterator>

#include "platform/memory/memory_backend.h"
#include "state/game_state.h"

namespace kx {

namespace {

// The pixels, 10 rows of 10, start 4 bytes into the picture's slot; of the bytes before them only
// the first and third are written.
void SolidPicture(SpriteBank& bank, int picture, uint8_t colour) {
    const size_t base = static_cast<size_t>(picture) * kPictureBytes;
    bank[base] = 80;
    bank[base + 2] = 10;
    for (size_t k = 0; k < 100; ++k) {
        // A ring of transparent pixels, as real pictures have.
        const size_t r = k / 10;
        // Pixel 37 is row 3, column 7 and gets the colour; pixel 30 is row 3, column 0, on the
        // ring, and gets 0.
        const size_t c = k % 10;
        const bool edge = r == 0 || r == 9 || c == 0 || c == 9;
        bank[base + 4 + k] = edge ? 0 : colour;
    }
}

// The rows of kWeapons fill these fields by position, so a field moved or inserted here shifts
// their values.
struct Weapon {
    int16_t speed;
    int16_t delay;
    int16_t projectileSpeed;
    int16_t explode;
    int16_t passWalls;
    int16_t freeze;
    int16_t rotate;
    int16_t drunk;
    int16_t spread;
};

// Weapons like the demo fighters carry.
constexpr Weapon kWeapons[] = {
    {5, 5, 10, 1, 0, 0, 0, 0, 0}, {2, 8, 5, 0, 0, 1, 0, 0, 0}, {2, 40, 10, 1, 0, 0, 1, 0, 0},
    {2, 10, 5, 0, 0, 0, 0, 3, 0}, {5, 9, 10, 0, 0, 0, 0, 0, 3}, {1, 20, 5, 2, 1, 0, 0, 0, 0},
    {5, 3, 10, 0, 0, 0, 0, 0, 0},
};

// A walled arena, with a few pillars if asked; fighters from 1 up, all
// computer steered but fighter 1.
}  // namespace

std::unique_ptr<GameState> Arena(int16_t unfairFire, bool pillars) {
    MemReset();
    auto game = std::make_unique<GameState>();
    game->maxPlayers = kMaxFighters;
    game->playerOne = 1;
    game->difficulty = 2;
    game->bloodGore = 3;
    game->popUps = 1;
    game->unfairFire = unfairFire;
    game->explodeTileFirst = 36;
    game->explodeTileLast = 39;
    game->matchSeconds = 300;
    // Keep this ahead of the fighter loop, which writes into the per-fighter tables by index.
    CreateFighterTables(*game);
    for (int c = 1; c <= kMapColumns; ++c) {
        for (int r = 1; r <= kMapRows; ++r) {
            const bool border = c == 1 || c == kMapColumns || r == 1 || r == kMapRows;
            const bool pillar = pillars && c % 8 == 0 && r % 6 == 0;
            game->tileMap[c][r] = border || pillar ? 1 : 0;
        }
    }
    for (int n = 0; n < kPicturesPerBank; ++n) {
        // Explosion pictures are drawn in a lethal colour, as the game's are.
        SolidPicture(game->spriteBanks[0], n, n >= 36 ? kLethalColourA : static_cast<uint8_t>(140 + n));
    }
    for (int i = 1; i <= kMaxFighters; ++i) {
        for (int n = 0; n < kPicturesPerBank; ++n) {
            // Fighter 1 gets colours 24 to 27 and fighter 11 gets 64 to 67, so no two fighters
            // share one.
            SolidPicture(game->spriteBanks[i], n, static_cast<uint8_t>(20 + i * 4 + n % 4));
        }
        PlayerRecord& f = game->players[i];
        // The seven weapons go round: fighter 8 carries the first again, fighter 11 the fourth.
        const Weapon& w = kWeapons[(i - 1) % std::size(kWeapons)];
        f.x = static_cast<int16_t>(20 + 25 * i);
        f.y = 140;
        f.pose = kPoseDown;
        f.speed = w.speed;
        f.delay = w.delay;
        f.explode = w.explode;
        f.explodePassWalls = w.passWalls;
        f.freeze = w.freeze;
        f.rotate = w.rotate;
        f.drunk = w.drunk;
        f.spread = w.spread;
        f.readyToFire = 1;
        game->projectileSpeed[i] = w.projectileSpeed;
        game->deathDirection[i] = 1;
    }
    return game;
}

// The count goes up before the write, so the first shot lands in slot 1 and the count is also the
// index of the last one.
void AddShot(GameState& game, int p, int x, int y, int16_t heading) {
    int16_t& count = game.projectileCount[p];
    ++count;
    game.projectiles[p][count] = {static_cast<int16_t>(x), static_cast<int16_t>(y), heading, 0};
}

// Cells count from 1: column 3 becomes x = 20.
void AddExplosion(GameState& game, int column, int row, int owner) {
    ++game.explosionCount;
    game.explosions[game.explosionCount] = {static_cast<int16_t>(10 * column - 10),
                                            static_cast<int16_t>(10 * row - 10), 0,
                                            static_cast<int16_t>(owner)};
}

void KeepBusy(GameState& game, int frame) {
    for (int i = 1; i <= game.maxPlayers; ++i) {
        const PlayerRecord& f = game.players[i];
        const bool facing = f.pose == kPoseRight || f.pose == kPoseLeft || f.pose == kPoseDown ||
                            f.pose == kPoseUp;
        // At most one shot a call, and none in other poses, as the pose serves as the heading.
        if (game.projectileCount[i] < 3 && facing) {
            AddShot(game, i, f.x, f.y, f.pose);
        }
    }
    // Column stays within 3 to 29 and row within 3 to 17; n = 28 gives column 4, row 4.
    for (int n = frame; game.explosionCount < 30; n += 7) {
        AddExplosion(game, 3 + n % 27, 3 + (n / 27) % 15, 1 + n % game.maxPlayers);
    }
}

}  // namespace kx
