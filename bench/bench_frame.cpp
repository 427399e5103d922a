// Whole frames on the in-memory platform: a typical one, and one with every
// table at its limit. The clock of the in-memory platform moves only when
// the game waits, so the frame's own pacing costs no real time.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/game_loop.h"
#include "platform/display.h"
#include "platform/memory/memory_backend.h"
#include "platform/random.h"
#include "state/game_state.h"
#include "video/pages.h"

namespace kx {
namespace {

void SolidPicture(SpriteBank& bank, int picture, uint8_t colour) {
    const size_t base = static_cast<size_t>(picture) * kPictureBytes;
    bank[base] = 80;
    bank[base + 2] = 10;
    for (size_t k = 0; k < 100; ++k) {
        // A ring of transparent pixels, as real pictures have.
        const size_t r = k / 10;
        const size_t c = k % 10;
        const bool edge = r == 0 || r == 9 || c == 0 || c == 9;
        bank[base + 4 + k] = edge ? 0 : colour;
    }
}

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
            SolidPicture(game->spriteBanks[i], n, static_cast<uint8_t>(20 + i * 4 + n % 4));
        }
        PlayerRecord& f = game->players[i];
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

void AddShot(GameState& game, int p, int x, int y, int16_t heading) {
    int16_t& count = game.projectileCount[p];
    ++count;
    game.projectiles[p][count] = {static_cast<int16_t>(x), static_cast<int16_t>(y), heading, 0};
}

void AddExplosion(GameState& game, int column, int row, int owner) {
    ++game.explosionCount;
    game.explosions[game.explosionCount] = {static_cast<int16_t>(10 * column - 10),
                                            static_cast<int16_t>(10 * row - 10), 0,
                                            static_cast<int16_t>(owner)};
}

// What a frame changes, to put back before the next measured frame.
struct Snapshot {
    std::vector<PlayerRecord> players;
    std::vector<int16_t> projectileCount;
    std::vector<ProjectileRow> projectiles;
    std::array<Explosion, kExplosionSlots> explosions{};
    int16_t explosionCount = 0;
    std::vector<int16_t> reloadCounter;
    std::vector<int16_t> deathDirection;
    std::vector<int16_t> pendingKills;
    std::vector<int16_t> aiResting;
    std::vector<int16_t> aiBarCount;
    std::vector<int16_t> fireSignal;
    int16_t shieldOne = 0;
    int16_t fourWayFire = 0;
    ScreenPage background{};
    ScreenPage display{};

    explicit Snapshot(const GameState& g)
        : players(g.players), projectileCount(g.projectileCount), projectiles(g.projectiles),
          explosions(g.explosions), explosionCount(g.explosionCount),
          reloadCounter(g.reloadCounter), deathDirection(g.deathDirection),
          pendingKills(g.pendingKills), aiResting(g.aiResting), aiBarCount(g.aiBarCount),
          fireSignal(g.fireSignal), shieldOne(g.shieldOne), fourWayFire(g.fourWayFire),
          background(*g.backgroundPage), display(DisplayPixels()) {}

    void Put(GameState& g) const {
        g.players = players;
        g.projectileCount = projectileCount;
        g.projectiles = projectiles;
        g.explosions = explosions;
        g.explosionCount = explosionCount;
        g.reloadCounter = reloadCounter;
        g.deathDirection = deathDirection;
        g.pendingKills = pendingKills;
        g.aiResting = aiResting;
        g.aiBarCount = aiBarCount;
        g.fireSignal = fireSignal;
        g.shieldOne = shieldOne;
        g.fourWayFire = fourWayFire;
        g.popUpTimer = 0;
        *g.backgroundPage = background;
        DisplayCopyFrom(display);
        RandomSeed(1);
    }
};

// One frame first, so that the display shows a frame as it does in play;
// every measured frame then starts again from the state after it.
void MeasureFrames(benchmark::State& state, GameState& game) {
    RandomSeed(1);
    RunFrame(game);
    const Snapshot start(game);
    int64_t projectilesLeft = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Counting what the last frame left, while the clock is stopped.
        for (int i = 1; i <= game.maxPlayers; ++i) {
            projectilesLeft += game.projectileCount[i];
        }
        start.Put(game);
        state.ResumeTiming();
        RunFrame(game);
    }
    state.counters["projectilesAfter"] =
        benchmark::Counter(static_cast<double>(projectilesLeft), benchmark::Counter::kAvgIterations);
}

// Keeps a busy frame busy: every fighter with fewer than three shots in the
// air fires one more from where it stands, and the blasts are kept at 30 or
// more. A handful of table writes, next to nothing beside a frame.
void KeepBusy(GameState& game, int frame) {
    for (int i = 1; i <= game.maxPlayers; ++i) {
        const PlayerRecord& f = game.players[i];
        const bool facing = f.pose == kPoseRight || f.pose == kPoseLeft || f.pose == kPoseDown ||
                            f.pose == kPoseUp;
        if (game.projectileCount[i] < 3 && facing) {
            AddShot(game, i, f.x, f.y, f.pose);
        }
    }
    for (int n = frame; game.explosionCount < 30; n += 7) {
        AddExplosion(game, 3 + n % 27, 3 + (n / 27) % 15, 1 + n % game.maxPlayers);
    }
}

// A match in play with a few dozen shots and blasts: the frames follow one
// another as in a game, the fighters steering, shooting, dying and coming
// back. The counters give the shots and blasts a frame had on average.
void BM_FrameTypical(benchmark::State& state) {
    auto game = Arena(0, true);
    RandomSeed(1);
    // A minute of play first, so that everything is under way.
    int frame = 0;
    for (; frame < 1000; ++frame) {
        RunFrame(*game);
        KeepBusy(*game, frame);
    }
    int64_t shots = 0;
    int64_t blasts = 0;
    for (auto _ : state) {
        for (int i = 1; i <= game->maxPlayers; ++i) {
            shots += game->projectileCount[i];
        }
        blasts += game->explosionCount;
        RunFrame(*game);
        KeepBusy(*game, ++frame);
    }
    state.counters["projectiles"] =
        benchmark::Counter(static_cast<double>(shots), benchmark::Counter::kAvgIterations);
    state.counters["explosions"] =
        benchmark::Counter(static_cast<double>(blasts), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FrameTypical)->Unit(benchmark::kMicrosecond);

// Every table full: 498 projectiles for each of 11 fighters, projectile
// against projectile on, 1998 explosions. Each fighter's shots fly level in
// a row of their own and clear of the fighters and the blasts, so that every
// one of them goes through every test of the pass and stays in the air.
void BM_FrameWorstCase(benchmark::State& state) {
    auto game = Arena(1, false);
    for (int i = 1; i <= kMaxFighters; ++i) {
        for (int k = 0; k < kMaxLiveProjectiles; ++k) {
            AddShot(*game, i, 40 + (k * 220) / kMaxLiveProjectiles, 10 * i + 2,
                    k % 2 == 0 ? kPoseRight : kPoseLeft);
        }
        // No wobble, drift or turn, which would carry shots into other rows.
        game->players[i].drunk = 0;
        game->players[i].rotate = 0;
    }
    for (int n = 0; n < kMaxLiveExplosions; ++n) {
        AddExplosion(*game, 2 + n % 30, 17 + (n / 30) % 3, 1 + n % kMaxFighters);
    }
    MeasureFrames(state, *game);
}
BENCHMARK(BM_FrameWorstCase)->Unit(benchmark::kMicrosecond);

// The two whole-page copies every frame makes, the yardstick for the rest.
void BM_TwoPageCopy(benchmark::State& state) {
    auto a = std::make_unique<ScreenPage>();
    auto b = std::make_unique<ScreenPage>();
    auto c = std::make_unique<ScreenPage>();
    a->fill(7);
    for (auto _ : state) {
        CopyPage(*a, *b);
        CopyPage(*b, *c);
        benchmark::DoNotOptimize(c->data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TwoPageCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kx

BENCHMARK_MAIN();
