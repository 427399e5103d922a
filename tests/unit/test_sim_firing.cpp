/*
 * Checks how FireWeapon turns one fire request into projectiles and how ReloadStep makes a fighter
 * ready again. The table tests write counters and readiness straight into a game of three
 * fighters, make one request and read the results back. ShotFrames then alternates the two calls
 * over several frames, which shows the firing rhythm that follows from readiness, delay and reload
 * counter.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sim/firing.h"
#include "support/fixture.h"

namespace kx {
namespace {

class Firing : public ::testing::Test {
protected:
    void SetUp() override {
        game = test::NewGame(3);
        game->playerOne = 1;
        test::PlaceAt(*game, 2, 120, 80, kPoseLeft);
    }
    PlayerRecord& two() { return game->players[2]; }
    std::unique_ptr<GameState> game;
};

struct ShotCase {
    const char* name;
    int16_t spread;
    int16_t drunk;
    int16_t liveBefore;
    std::vector<int16_t> newDrifts;  // one per projectile the request adds
    int16_t readyAfter;
};

class FiringCount : public Firing, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(FiringCount, AddsProjectilesOnTheShooterWithTheirDrifts) {
    const ShotCase& c = GetParam();
    two().spread = c.spread;
    two().drunk = c.drunk;
    game->projectileCount[2] = c.liveBefore;
    game->reloadCounter[2] = 3;

    FireWeapon(*game, 2);

    const auto added = static_cast<int16_t>(c.newDrifts.size());
    // Projectile rows count from slot 1, so behind 5 live shots the new ones sit in slots 6 and 7.
    // Stopping on a wrong count keeps the loop from reading slots that were not filled.
    ASSERT_EQ(game->projectileCount[2], c.liveBefore + added);
    for (int k = 0; k < added; ++k) {
        const Projectile& shot = game->projectiles[2][c.liveBefore + 1 + k];
        EXPECT_EQ(shot.x, 120);
        EXPECT_EQ(shot.y, 80);
        EXPECT_EQ(shot.heading, kPoseLeft);
        EXPECT_EQ(shot.drift, c.newDrifts[k]) << "projectile " << k;
    }
    EXPECT_EQ(two().readyToFire, c.readyAfter);
    EXPECT_EQ(game->fireSignal[2], added > 0 ? 1 : 0);
    // Only a request that added a shot restarts the reload; a refused one leaves the counter at
    // the 3 set above.
    EXPECT_EQ(game->reloadCounter[2], added > 0 ? 0 : 3);
}

// A nonzero spread sets the number of shots and drunk is ignored; with spread 0 drunk sets it, and
// a negative value gives one. A row holds 498, so from 497 only one of three shots fits, and
// readiness then stays at 1.
INSTANTIATE_TEST_SUITE_P(
    Shots, FiringCount,
    ::testing::Values(ShotCase{"Plain", 0, 0, 0, {0}, 0},
                      ShotCase{"Spread1", 1, 0, 0, {-1}, 0},
                      ShotCase{"Spread2", 2, 0, 0, {-1, 1}, 0},
                      ShotCase{"Spread3", 3, 0, 0, {-1, 1, 0}, 0},
                      ShotCase{"Drunk3", 0, 3, 0, {0, 0, 0}, 0},
                      ShotCase{"SpreadDecidesOverDrunk", 2, 3, 0, {-1, 1}, 0},
                      ShotCase{"NegativeSpreadFiresOneWithoutDrift", -2, 3, 0, {0}, 0},
                      ShotCase{"NegativeDrunkFiresOne", 0, -4, 0, {0}, 0},
                      ShotCase{"FullAfterOneOfThreeStaysReady", 3, 0, 497, {-1}, 1},
                      ShotCase{"FullRowAddsNothing", 1, 0, 498, {}, 1},
                      ShotCase{"AppendsBehindLiveOnes", 2, 0, 5, {-1, 1}, 0}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

struct GateCase {
    const char* name;
    int16_t tookGame;
    int shooter;
    int16_t readyBefore;
    bool granted;
    int16_t readyAfter;
};

class FiringGate : public Firing, public ::testing::WithParamInterface<GateCase> {};

TEST_P(FiringGate, GrantsByReadinessAndPlayerTwoWithoutSharedKeyboard) {
    const GateCase& c = GetParam();
    game->playerTwo = 2;
    game->tookGame = c.tookGame;
    game->players[c.shooter].readyToFire = c.readyBefore;

    FireWeapon(*game, c.shooter);

    EXPECT_EQ(game->projectileCount[c.shooter], c.granted ? 1 : 0);
    EXPECT_EQ(game->players[c.shooter].readyToFire, c.readyAfter);
}

// A granted shot takes one off readiness: 1 goes to 0 and -1 to -2. Zero refuses, except for
// player two with tookGame 0, who fires anyway and goes from 0 to -1.
INSTANTIATE_TEST_SUITE_P(
    Gate, FiringGate,
    ::testing::Values(GateCase{"ReadyFighter", 0, 3, 1, true, 0},
                      GateCase{"ReloadingFighter", 0, 3, 0, false, 0},
                      GateCase{"RapidFireGoesFurtherDown", 0, 3, -1, true, -2},
                      GateCase{"LinkedPlayerTwoWhileReloading", 0, 2, 0, true, -1},
                      GateCase{"LinkedPlayerTwoAgain", 0, 2, -1, true, -2},
                      GateCase{"HotSeatPlayerTwoWhileReloading", 1, 2, 0, false, 0},
                      GateCase{"HotSeatPlayerTwoReady", 1, 2, 1, true, 0}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Frames (0-based) in which a fighter holding its fire key gets a shot out,
// with the reload step before the key as the game loop runs them.
std::vector<int> ShotFrames(GameState& game, int p, int frames) {
    std::vector<int> fired;
    for (int f = 0; f < frames; ++f) {
        // Reloading comes first, so a fighter whose wait ends in this frame also fires in this
        // frame.
        ReloadStep(game, p);
        const int16_t before = game.projectileCount[p];
        FireWeapon(game, p);
        if (game.projectileCount[p] != before) {
            fired.push_back(f);
        }
    }
    return fired;
}

TEST_F(Firing, DelayZeroFiresEveryFrame) {
    two().delay = 0;
    EXPECT_EQ(ShotFrames(*game, 2, 4), (std::vector<int>{0, 1, 2, 3}));
}

// The shot in frame 0 restarts the counter, and the next one comes delay + 1 = 6 frames later.
TEST_F(Firing, DelayFiveFiresEverySixthFrame) {
    two().delay = 5;
    EXPECT_EQ(ShotFrames(*game, 2, 14), (std::vector<int>{0, 6, 12}));
}

// Each shot restarts the counter, which therefore never gets past the delay of 5, and ReloadStep
// has no occasion to write 1 over the falling negative value.
TEST_F(Firing, RapidFireNeverReloadsBackToSingleShots) {
    two().delay = 5;
    two().readyToFire = -1;
    EXPECT_EQ(ShotFrames(*game, 2, 3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(two().readyToFire, -4);
}

TEST_F(Firing, ReloadLeavesMinusOneAlone) {
    two().delay = -1;  // ready again at once, whatever the counter
    two().readyToFire = -1;
    ReloadStep(*game, 2);
    EXPECT_EQ(two().readyToFire, -1);
    // The exemption is for -1 alone: with the delay over, -3 is set to 1, which ends rapid fire.
    two().readyToFire = -3;
    ReloadStep(*game, 2);
    EXPECT_EQ(two().readyToFire, 1);
}

TEST_F(Firing, PoseThatIsNoFacingBecomesTheHeading) {
    two().pose = kPoseDying;
    FireWeapon(*game, 2);
    ASSERT_EQ(game->projectileCount[2], 1);
    EXPECT_EQ(game->projectiles[2][1].heading, kPoseDying);
}

}  // namespace
}  // namespace kx
