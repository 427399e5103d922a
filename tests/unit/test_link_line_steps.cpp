#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <utility>
#include <string>
#include <vector>

#include "core/game_loop.h"
#include "link/link_lines.h"
#include "link/link_trail.h"
#include "platform/clock.h"
#include "platform/memory/memory_backend.h"
#include "platform/random.h"
#include "platform/replay/replay_file.h"
#include "platform/sound.h"
#include "sim/firing.h"
#include "support/fixture.h"
#include "test_link_peer.h"
#include "video/pages.h"

// Whatever the trail does, a line of the other side acts as it does in
// lock-step: the SLAVE's copy of the MASTER's fighter (1) and of a computer
// fighter (3) dies, bleeds, collapses, returns and shoots here from their
// lines alone, and a trail that grows or shrinks on the way must give the
// same gore, collapse jumps, shots and draws from the random stream as the
// lock-step row of the same lines.

namespace kx {
namespace {

constexpr int kLines = 90;
constexpr int kFrames = 80;  // every row has applied and stepped the lines that matter by then
constexpr int16_t kComputerDelay = 2;

// Fighter f's picture in line m: walking, then a death that runs step 1 to
// 8 and back to 0, then standing facing down.
void Pose(int m, int dieAt, int16_t& pose, int16_t& step, bool& alive) {
    const int d = m - dieAt;
    alive = d < 0 || d > 15;
    if (d >= 0 && d <= 7) {
        pose = kPoseDying;
        step = static_cast<int16_t>(d + 1);
    } else if (d >= 8 && d <= 15) {
        pose = kPoseDying;
        step = static_cast<int16_t>(15 - d);
    } else if (d > 15) {
        pose = kPoseDown;
        step = 0;
    } else {
        pose = kPoseRight;
        step = static_cast<int16_t>(m % 6);
    }
}

// The MASTER's lines, frame after frame: its own fighter, then fighter 3.
std::string MasterLines() {
    std::string all;
    for (int m = 0; m < kLines; ++m) {
        int16_t pose = 0;
        int16_t step = 0;
        bool alive = true;
        Pose(m, 10, pose, step, alive);
        const bool busy = m < 60;
        all += FormatLinkLine({40, 40, pose, step, static_cast<int16_t>(busy && alive && m % 4 == 1 ? 1 : 0), 0});
        Pose(m, 30, pose, step, alive);
        if (pose == kPoseRight) {
            pose = kPoseLeft;
        }
        // A shot in every line the fighter is just reloaded for in lock-step.
        all += FormatLinkLine(
            {200, 150, pose, step, static_cast<int16_t>(busy && alive && m % (kComputerDelay + 1) == 0 ? 1 : 0)});
    }
    return all;
}

struct Outcome {
    uint64_t ground = 0;  // the background page: the gore
    uint64_t random = 0;
    size_t shots = 0;
    size_t returns = 0;
    std::vector<int16_t> directions;  // deathDirection of 1 and 3 after each frame: the collapses
};

struct TrailRow {
    const char* name;
    std::vector<int> trail;  // by frame; the last holds on
};

void PrintTo(const TrailRow& row, std::ostream* out) { *out << row.name; }

Outcome Play(const std::vector<int>& trail) {
    auto game = test::NewGame(3);
    game->linked = 1;
    game->master = 0;
    game->playerOne = 2;
    game->playerTwo = 1;
    game->bloodGore = 3;
    test::PlaceAt(*game, 2, 100, 100);
    test::PlaceAt(*game, 1, 40, 40, kPoseRight);
    test::PlaceAt(*game, 3, 200, 150, kPoseLeft);
    game->players[3].delay = kComputerDelay;
    test::ScriptedPeer& peer = test::AttachPeer(*game, MasterLines());
    peer.baudClock = false;
    RandomSeed(77);
    StartTrail(game->linkTrail, ParseTrailSetting("0"), true);
    game->linkFrameStartUs = ClockMicroseconds();
    Outcome out;
    for (int n = 0; n < kFrames; ++n) {
        game->linkTrail.trail = trail[std::min<size_t>(static_cast<size_t>(n), trail.size() - 1)];
        EXPECT_TRUE(RunFrame(*game));
        out.directions.push_back(game->deathDirection[1]);
        out.directions.push_back(game->deathDirection[3]);
    }
    out.ground = HashBytes(game->backgroundPage->data(), game->backgroundPage->size());
    out.random = RandomStateHash();
    for (const MemSound& sound : MemSounds()) {
        out.shots += sound.kind == static_cast<int>(SoundKind::kShot) ? 1 : 0;
        out.returns += sound.kind == static_cast<int>(SoundKind::kReturn) ? 1 : 0;
    }
    return out;
}

// The order of the collapses and returns, with repeats of one state
// squeezed out: a trail shows a state for more or fewer frames.
std::vector<int16_t> Changes(const std::vector<int16_t>& directions, int fighter) {
    std::vector<int16_t> changes;
    for (size_t n = static_cast<size_t>(fighter); n < directions.size(); n += 2) {
        if (changes.empty() || changes.back() != directions[n]) {
            changes.push_back(directions[n]);
        }
    }
    return changes;
}

class LineSteps : public testing::TestWithParam<TrailRow> {};

TEST_P(LineSteps, EachLineActsAsInLockStep) {
    const Outcome lockStep = Play({0});
    const Outcome trailing = Play(GetParam().trail);
    // The lock-step row itself shows what is compared.
    ASSERT_EQ(lockStep.returns, 2u);
    ASSERT_GT(lockStep.shots, 20u);
    EXPECT_EQ(trailing.ground, lockStep.ground);
    EXPECT_EQ(trailing.random, lockStep.random);
    EXPECT_EQ(trailing.shots, lockStep.shots);
    EXPECT_EQ(trailing.returns, lockStep.returns);
    EXPECT_EQ(Changes(trailing.directions, 0), Changes(lockStep.directions, 0));
    EXPECT_EQ(Changes(trailing.directions, 1), Changes(lockStep.directions, 1));
}

std::vector<int> Steps(std::vector<std::pair<int, int>> from) {
    std::vector<int> trail;
    for (size_t k = 0; k < from.size(); ++k) {
        const int until = k + 1 < from.size() ? from[k + 1].first : from[k].first + 1;
        trail.resize(static_cast<size_t>(until), from[k].second);
    }
    return trail;
}

// Fighter 1's gore line is line 10 and its collapse lines 17 and 18;
// fighter 3's are 30, and 37 and 38. A frame n applies lines up to n - k.
INSTANTIATE_TEST_SUITE_P(
    Table, LineSteps,
    testing::Values(
        // No line in frame 11, after the gore line: the gore must not come again.
        TrailRow{"GrowByOneAfterTheGore", Steps({{0, 0}, {11, 1}})},
        TrailRow{"GrowBySeveralAfterTheGore", Steps({{0, 0}, {31, 4}})},
        // Lines 17 and 18 in one frame: the collapse must not be dropped.
        TrailRow{"ShrinkByOneOverTheCollapse", Steps({{0, 2}, {19, 1}})},
        // Many lines at once, shots among them: each still finds its reload.
        TrailRow{"ShrinkBySeveral", Steps({{0, 5}, {41, 0}})},
        TrailRow{"UpAndDown", Steps({{0, 0}, {12, 3}, {20, 1}, {31, 4}, {39, 0}, {45, 2}, {52, 0}})}),
    [](const testing::TestParamInfo<TrailRow>& param) { return std::string(param.param.name); });

// This side fires at a fighter the other side's lines move, and every line
// says the same: it stands at (100,100), alive. In lock-step each line
// overwrites whatever this side's shot did to it before it is stepped, so
// the kill stays pending and the freeze timer is never counted down; a
// trail that grows or shrinks must score, leave pending and freeze the
// same.
enum class Weapon { kShot, kFreeze, kBlast };

struct FireRow {
    const char* name;
    bool master;  // this side is the MASTER; otherwise the SLAVE, and the target a computer fighter
    Weapon weapon;
    std::vector<int> trail;  // by frame; the last holds on
};

void PrintTo(const FireRow& row, std::ostream* out) { *out << row.name; }

constexpr int kStillLines = 100;
constexpr int kFireFrames = 60;

struct Struck {
    std::vector<int16_t> scores;
    std::vector<int16_t> pending;  // every (victim, killer)
    int16_t freezeTimer = 0;       // the target's
    int hits = 0;                  // frames that end with the target struck
};

Struck PlayUnderFire(const FireRow& row, const std::vector<int>& trail) {
    const int players = row.master ? 2 : 3;
    auto game = test::NewGame(players);
    game->linked = 1;
    game->master = row.master ? 1 : 0;
    game->playerOne = row.master ? 1 : 2;
    game->playerTwo = row.master ? 2 : 1;
    const int own = game->playerOne;
    const int target = row.master ? 2 : 3;
    test::PlaceAt(*game, own, 40, 100, kPoseRight);
    test::PlaceAt(*game, target, 100, 100);
    std::string lines;
    for (int m = 0; m < kStillLines; ++m) {
        if (row.master) {
            lines += FormatLinkLine({100, 100, kPoseDown, 0, 0, 0});
        } else {
            lines += FormatLinkLine({200, 20, kPoseDown, 0, 0, 0});
            lines += FormatLinkLine({100, 100, kPoseDown, 0, 0});
        }
    }
    if (!row.master) {
        test::PlaceAt(*game, 1, 200, 20);
    }
    game->players[own].freeze = row.weapon == Weapon::kFreeze ? 1 : 0;
    game->players[own].explode = row.weapon == Weapon::kBlast ? 1 : 0;
    game->projectileSpeed[own] = 5;
    test::ScriptedPeer& peer = test::AttachPeer(*game, lines);
    peer.baudClock = false;
    RandomSeed(5);
    StartTrail(game->linkTrail, ParseTrailSetting("0"), true);
    game->linkFrameStartUs = ClockMicroseconds();
    Struck out;
    for (int n = 0; n < kFireFrames; ++n) {
        game->linkTrail.trail = trail[std::min<size_t>(static_cast<size_t>(n), trail.size() - 1)];
        FireWeapon(*game, own);
        EXPECT_TRUE(RunFrame(*game));
        // Struck in this frame: a shot or a blast makes it die here, a freeze
        // freezes it, until its next line.
        out.hits += game->players[target].pose != kPoseDown ? 1 : 0;
    }
    for (int f = 1; f <= players; ++f) {
        out.scores.push_back(game->players[f].score);
        for (int k = 1; k <= players; ++k) {
            out.pending.push_back(PendingKill(*game, f, k));
        }
    }
    out.freezeTimer = game->players[target].freezeTimer;
    return out;
}

class LineStepsUnderFire : public testing::TestWithParam<FireRow> {};

TEST_P(LineStepsUnderFire, ScoresPendsAndFreezesAsLockStep) {
    const FireRow& row = GetParam();
    const Struck lockStep = PlayUnderFire(row, {0});
    const Struck trailing = PlayUnderFire(row, row.trail);
    // The lock-step row itself shows what is compared: every line puts the
    // target back on its feet, no kill is scored, one is left pending, and
    // a freeze never counts down.
    ASSERT_EQ(lockStep.hits, 0);
    ASSERT_EQ(lockStep.scores, std::vector<int16_t>(lockStep.scores.size(), 0));
    ASSERT_NE(lockStep.pending, std::vector<int16_t>(lockStep.pending.size(), 0));
    if (row.weapon == Weapon::kFreeze) {
        ASSERT_EQ(lockStep.freezeTimer, 200);
    }
    EXPECT_EQ(trailing.scores, lockStep.scores);
    EXPECT_EQ(trailing.pending, lockStep.pending);
    EXPECT_EQ(trailing.freezeTimer, lockStep.freezeTimer);
}

std::vector<FireRow> FireRows() {
    const std::pair<const char*, std::vector<int>> trails[] = {
        {"GrowByOne", Steps({{0, 0}, {12, 1}})},
        {"GrowByFour", Steps({{0, 0}, {12, 4}})},
        {"ShrinkFromFour", Steps({{0, 4}, {25, 0}})},
        {"UpAndDown", Steps({{0, 0}, {8, 2}, {16, 1}, {22, 4}, {30, 0}, {36, 3}, {44, 1}})},
    };
    const std::pair<const char*, Weapon> weapons[] = {
        {"Shot", Weapon::kShot}, {"Freeze", Weapon::kFreeze}, {"Blast", Weapon::kBlast}};
    std::vector<FireRow> rows;
    static std::vector<std::string> names;
    names.reserve(2 * 4 * 3);
    for (const bool master : {true, false}) {
        for (const auto& [weaponName, weapon] : weapons) {
            for (const auto& [trailName, trail] : trails) {
                names.push_back(std::string(master ? "Master" : "Slave") + weaponName + trailName);
                rows.push_back({names.back().c_str(), master, weapon, trail});
            }
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, LineStepsUnderFire, testing::ValuesIn(FireRows()),
                         [](const testing::TestParamInfo<FireRow>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kx
