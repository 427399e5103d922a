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
#include "frame_arena.h"

namespace kx {
namespace {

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
