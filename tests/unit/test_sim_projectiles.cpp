/*
 * Exercises UpdateProjectiles, the pass that moves, turns, draws and ends the live shots of a
 * frame. The first tests each prepare one small situation, run the pass once or more and read back
 * slots, fighters, explosions and pixels. The last part plays random matches twice, through the
 * real pass and through a slow reference, and demands equal results. Those results depend on the
 * order of steps within a shot and on fighters and slots being handled in ascending order.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/memory/memory_backend.h"
#include "platform/random.h"
#include "sim/blasts.h"
#include "sim/projectiles.h"
#include "state/numbers.h"
#include "video/pages.h"
#include "support/fixture.h"

namespace kx {
namespace {

// The uniform value that makes RandomRange(a, b) give k.
double Pick(int k, int a, int b) { return (k - a + 0.5) / (b - a + 1); }

// Fighters stand at y 170, at x 20, 50 and 80, clear of shots fired around (100, 100). Difficulty
// 2 makes the scaled speed 5 * 2 / 2 = 5, equal to the plain one, so a test can pick any shooter
// without minding the scaling.
class Projectiles : public ::testing::Test {
protected:
    void SetUp() override {
        game = test::NewGame(3);
        game->playerOne = 1;
        game->difficulty = 2;
        for (int i = 1; i <= 3; ++i) {
            test::PlaceAt(*game, i, 30 * i - 10, 170, kPoseRight);
            game->projectileSpeed[i] = 5;
        }
    }
    void Shot(int p, int x, int y, int16_t heading, int16_t drift = 0) {
        // Slots count from 1, so the counter goes up first and then names the new slot.
        int16_t& count = game->projectileCount[p];
        ++count;
        game->projectiles[p][count] = {static_cast<int16_t>(x), static_cast<int16_t>(y), heading,
                                       drift};
    }
    Projectile& shot(int p, int slot) { return game->projectiles[p][slot]; }
    int Live(int p) const { return game->projectileCount[p]; }
    uint8_t FrameAt(int x, int y) const {
        return (*game->framePage)[static_cast<size_t>(y * 320 + x)];
    }
    // Runs a pass on a cleared frame page.
    void Pass() {
        // Leaves only this pass's drawing for FrameAt to find; explosions are not cleared and add
        // up over several passes.
        game->framePage->fill(0);
        UpdateProjectiles(*game);
    }
    // Centre entry of a radius-1 square blast: the blast cell.
    std::pair<int, int> SquareCentre(int first) const {
        // The centre is the fifth of the nine entries, at first + 4. Entries hold pixels and cells
        // count from 1, so x 140 gives 140 / 10 + 1 = 15.
        const Explosion& e = game->explosions[first + 4];
        return {e.x / 10 + 1, e.y / 10 + 1};
    }
    void Lethal(int x, int y, uint8_t colour) {
        // Starts from the current display, so a second call adds its pixel to the first one's.
        ScreenPage page = DisplayPixels();
        page[static_cast<size_t>(y * 320 + x)] = colour;
        DisplayCopyFrom(page);
    }
    std::unique_ptr<GameState> game;
};

// ---------------------------------------------------------------- movement

struct MoveCase {
    const char* name;
    int shooter;
    int16_t playerTwo;
    int16_t tookGame;
    int16_t difficulty;
    int16_t heading;
    int start;
    std::vector<int> positions;  // x (or y, flying up or down) after each frame
};

class ProjectileMove : public Projectiles, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ProjectileMove, StepsBySpeedOrBySkillScaledSpeed) {
    const MoveCase& c = GetParam();
    game->playerTwo = c.playerTwo;
    game->tookGame = c.tookGame;
    game->difficulty = c.difficulty;
    const bool vertical = c.heading == kPoseUp || c.heading == kPoseDown;
    Shot(c.shooter, vertical ? 100 : c.start, vertical ? c.start : 100, c.heading);
    std::vector<int> seen;
    for (size_t f = 0; f < c.positions.size(); ++f) {
        Pass();
        ASSERT_EQ(Live(c.shooter), 1);
        seen.push_back(vertical ? shot(c.shooter, 1).y : shot(c.shooter, 1).x);
    }
    EXPECT_EQ(seen, c.positions);
}

// The scaled step is speed * difficulty / 2, and the new position is rounded half to even. With 5
// * 1 / 2 = 2.5, x 100 goes to 102.5 and so to 102, while 101 goes to 103.5 and so to 104. Player
// one, and player two with tookGame 1, move by the plain 5.
INSTANTIATE_TEST_SUITE_P(
    Speeds, ProjectileMove,
    ::testing::Values(
        MoveCase{"ComputerFromEvenX", 2, 0, 0, 1, kPoseRight, 100, {102, 104, 106}},
        MoveCase{"ComputerFromOddX", 2, 0, 0, 1, kPoseRight, 101, {104, 106, 108}},
        MoveCase{"ComputerUpHalvesToEven", 2, 0, 0, 1, kPoseUp, 101, {98, 96, 94}},
        MoveCase{"ComputerDifficultyThreeLeft", 3, 0, 0, 3, kPoseLeft, 200, {192, 184, 176}},
        MoveCase{"ComputerDifficultyTwoIsPlain", 2, 0, 0, 2, kPoseDown, 100, {105, 110}},
        MoveCase{"PlayerOneExact", 1, 0, 0, 1, kPoseRight, 100, {105, 110, 115}},
        MoveCase{"HotSeatPlayerTwoExact", 2, 2, 1, 1, kPoseRight, 101, {106, 111}},
        MoveCase{"LinkedPlayerTwoScaled", 2, 2, 0, 1, kPoseRight, 101, {104, 106}},
        MoveCase{"HeadingThatIsNoFacingStays", 1, 0, 0, 2, kPoseDying, 100, {100, 100}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(Projectiles, DriftMovesAcrossTheHeading) {
    Shot(1, 100, 100, kPoseRight, -1);
    Shot(1, 100, 100, kPoseRight, 1);
    Shot(1, 100, 100, kPoseDown, 1);
    Pass();
    Pass();
    EXPECT_EQ(shot(1, 1).y, 98);
    EXPECT_EQ(shot(1, 2).y, 102);
    EXPECT_EQ(shot(1, 3).x, 102);
    EXPECT_EQ(shot(1, 3).y, 110);
}

// The turn lies between move and drawing, so the move uses the old heading and the picture the new
// one. The first pass goes right to 105 and already shows 134, the picture for down.
TEST_F(Projectiles, RotatingShotCirclesAndShowsEachHeadingsPicture) {
    game->players[1].rotate = 1;
    Shot(1, 100, 100, kPoseRight);
    struct Seen {
        int x;
        int y;
        int colour;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    for (int f = 0; f < 5; ++f) {
        Pass();
        const Projectile& s = shot(1, 1);
        seen.push_back({s.x, s.y, FrameAt(s.x, s.y)});
    }
    // Picture n of the test banks is colour 100 + n.
    EXPECT_EQ(seen, (std::vector<Seen>{{105, 100, 134}, {105, 105, 133}, {100, 105, 135},
                                       {100, 100, 132}, {105, 100, 134}}));
}

TEST_F(Projectiles, HeadingThatIsNoFacingDrawsNothing) {
    Shot(1, 100, 100, 5);
    Pass();
    for (int i = 0; i < kPageSize; ++i) {
        ASSERT_EQ((*game->framePage)[static_cast<size_t>(i)], 0) << i;
    }
    EXPECT_EQ(Live(1), 1);
}

// ------------------------------------------------------------------ wobble

class Wobble : public Projectiles {
protected:
    void SetUp() override {
        Projectiles::SetUp();
        game->players[1].drunk = 1;
        game->projectileSpeed[1] = 0;
    }
};

TEST_F(Wobble, ShiftsTwoPixelsAcrossTheHeading) {
    Shot(1, 100, 100, kPoseRight);
    Shot(1, 100, 100, kPoseRight);
    Shot(1, 100, 100, kPoseUp);
    // One number is used per shot, in slot order: 1 shifts by +2 and 2 by -2, on y for horizontal
    // headings and on x for vertical ones.
    MemScriptRandom({Pick(1, 1, 2), Pick(2, 1, 2), Pick(1, 1, 2)});
    Pass();
    EXPECT_EQ(shot(1, 1).y, 102);
    EXPECT_EQ(shot(1, 2).y, 98);
    EXPECT_EQ(shot(1, 3).x, 102);
}

TEST_F(Wobble, OneCornerInAWallTakesTheShiftBack) {
    game->tileMap[12][9] = 1;  // above the right-hand corners only
    Shot(1, 105, 90, kPoseRight);
    // The draw of 2 lifts the shot to y 88, whose upper corners at 98 fall in row 9. Only the
    // right one, at x 105 + 19 = 124, is in column 12, so one shift is taken back: 88 + 2 = 90.
    MemScriptRandom({Pick(2, 1, 2)});
    Pass();
    ASSERT_EQ(Live(1), 1);
    EXPECT_EQ(shot(1, 1).y, 90);
}

TEST_F(Wobble, TwoCornersInAWallBounceItToTheOtherSide) {
    test::SetMap(*game, {std::string(32, '.'), std::string(32, '.'), std::string(32, '.'),
                         std::string(32, '.'), std::string(32, '.'), std::string(32, '.'),
                         std::string(32, '.'), std::string(32, '.'), std::string(32, '#')});
    Shot(1, 100, 90, kPoseRight);  // flat under the wall row 9
    // At y 88 both upper corners lie in row 9. Each takes back one shift, so the shot ends at 88 +
    // 2 * 2 = 92.
    MemScriptRandom({Pick(2, 1, 2)});
    Pass();
    ASSERT_EQ(Live(1), 1);
    EXPECT_EQ(shot(1, 1).y, 92);
}

TEST_F(Wobble, IgnoresHeadingsThatAreNoFacingButStillDraws) {
    Shot(1, 100, 100, 5);
    // The shot has to use up a number even though it cannot shift, or later draws would each move
    // up by one.
    MemScriptRandom({Pick(1, 1, 2), 0.9});
    Pass();
    EXPECT_EQ(shot(1, 1).x, 100);
    EXPECT_EQ(shot(1, 1).y, 100);
    EXPECT_EQ(RandomRange(1, 10), 10);  // exactly one number was drawn
}

// ------------------------------------------------------- walls and fighters

TEST_F(Projectiles, WallStopsItWithABlastOnTheStruckCell) {
    game->tileMap[15][11] = 1;
    game->players[1].explode = 1;
    game->players[1].explodePassWalls = 1;
    // The step of 5 leads to 131, where the right corners at 131 + 19 = 150 enter column 15; y 100
    // puts upper and lower corners in row 11.
    Shot(1, 126, 100, kPoseRight);
    Pass();
    EXPECT_EQ(Live(1), 0);
    ASSERT_EQ(game->explosionCount, 9);
    EXPECT_EQ(SquareCentre(1), std::make_pair(15, 11));
    EXPECT_EQ(game->explosions[1].owner, 1);
    EXPECT_EQ(FrameAt(131, 100), 132) << "drawn before it was stopped";
}

TEST_F(Projectiles, TilesFrom24OnDoNotStopIt) {
    game->tileMap[15][11] = 24;
    game->tileMap[16][11] = 30;
    Shot(1, 126, 100, kPoseRight);
    Pass();
    Pass();
    EXPECT_EQ(Live(1), 1);
}

TEST_F(Projectiles, ExplodeZeroStopsWithoutAnyEntry) {
    game->tileMap[15][11] = 1;
    Shot(1, 126, 100, kPoseRight);
    Pass();
    EXPECT_EQ(Live(1), 0);
    EXPECT_EQ(game->explosionCount, 0);
}

struct HitCase {
    const char* name;
    int16_t freeze;
    int16_t pose;
    int16_t step;
    int16_t freezeTimer;
    int16_t poseAfter;
    int16_t stepAfter;
    int16_t freezeTimerAfter;
    int16_t pending;
};

class FighterHit : public Projectiles, public ::testing::WithParamInterface<HitCase> {};

// Each corner of the shot is compared with the same corner of the target. At 96 the shot's left
// corners fall in column 10 and its right ones in 11, while the target at 100 has both in 11, so
// only the right corners strike.
TEST_P(FighterHit, KillsOrFreezesAndAlwaysStopsTheShot) {
    const HitCase& c = GetParam();
    game->players[2].freeze = c.freeze;
    game->players[2].explode = 1;
    game->players[2].explodePassWalls = 1;
    test::PlaceAt(*game, 3, 100, 100, c.pose);
    game->players[3].step = c.step;
    game->players[3].freezeTimer = c.freezeTimer;
    Shot(2, 91, 100, kPoseRight);  // computer shot, difficulty 2: lands on 96

    Pass();

    const PlayerRecord& target = game->players[3];
    EXPECT_EQ(target.pose, c.poseAfter);
    EXPECT_EQ(target.step, c.stepAfter);
    EXPECT_EQ(target.freezeTimer, c.freezeTimerAfter);
    EXPECT_EQ(PendingKill(*game, 3, 2), c.pending);
    EXPECT_EQ(Live(2), 0);
    ASSERT_EQ(game->explosionCount, 9);
    EXPECT_EQ(SquareCentre(1), std::make_pair(11, 11));  // (19, 19), the last corner
}

// A kill resets step except on a fighter already dying, whose step runs on. Freezing swaps a
// facing for its frozen pose and starts the timer at 200 only from 0, so a timer at 150 is not
// lengthened. On a dying target a freezing shot changes and books nothing.
INSTANTIATE_TEST_SUITE_P(
    Targets, FighterHit,
    ::testing::Values(
        HitCase{"WalkingDies", 0, kPoseLeft, 4, 0, kPoseDying, 0, 0, 1},
        HitCase{"DyingKeepsItsStepButBooksTheKill", 0, kPoseDying, 5, 0, kPoseDying, 5, 0, 1},
        HitCase{"FrozenDies", 0, 38, 0, 120, kPoseDying, 0, 120, 1},
        HitCase{"FreezeFacingLeft", 1, kPoseLeft, 3, 0, 37, 0, 200, 1},
        HitCase{"FreezeFacingUp", 1, kPoseUp, 2, 0, 39, 0, 200, 1},
        HitCase{"FreezeAgainChangesNothingButBooks", 1, 37, 0, 150, 37, 0, 150, 1},
        HitCase{"FreezeOnDyingOnlyStopsTheShot", 1, kPoseDying, 4, -50, kPoseDying, 4, -50, 0}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

struct SpareCase {
    const char* name;
    int16_t coop;
    int16_t playerTwo;
    int16_t shieldOne;
    int16_t shieldTwo;
    int shooter;
    int target;
    bool hit;
};

class FighterSpared : public Projectiles, public ::testing::WithParamInterface<SpareCase> {};

TEST_P(FighterSpared, PartnersAndShieldsLetTheShotFlyOn) {
    const SpareCase& c = GetParam();
    game->coop = c.coop;
    game->playerTwo = c.playerTwo;
    game->shieldOne = c.shieldOne;
    game->shieldTwo = c.shieldTwo;
    test::PlaceAt(*game, c.target, 100, 100, kPoseDown);
    // With speed 0 the shot stays right on the target, so a shot still live afterwards means that
    // a rule spared the target, not that the shot missed.
    game->projectileSpeed[c.shooter] = 0;
    Shot(c.shooter, 100, 100, kPoseRight);

    Pass();

    EXPECT_EQ(game->players[c.target].pose == kPoseDying, c.hit);
    EXPECT_EQ(Live(c.shooter), c.hit ? 0 : 1);
}

// A shield protects at any nonzero value, so -1 works like 30. Coop covers just the pair of player
// one and player two, in both directions.
INSTANTIATE_TEST_SUITE_P(
    Rules, FighterSpared,
    ::testing::Values(SpareCase{"CoopPlayerTwoOverPlayerOne", 1, 2, 0, 0, 2, 1, false},
                      SpareCase{"CoopPlayerOneOverPlayerTwo", 1, 2, 0, 0, 1, 2, false},
                      SpareCase{"CoopThirdFighterStillKills", 1, 2, 0, 0, 3, 1, true},
                      SpareCase{"NoCoopPartnersKill", 0, 2, 0, 0, 2, 1, true},
                      SpareCase{"ShieldOne", 0, 2, 30, 0, 3, 1, false},
                      SpareCase{"EndlessShieldOne", 0, 2, -1, 0, 3, 1, false},
                      SpareCase{"ShieldTwo", 0, 2, 0, 12, 3, 2, false},
                      SpareCase{"EndlessShieldTwo", 0, 2, 0, -1, 3, 2, false},
                      SpareCase{"ShieldTwoNotForOthers", 0, 2, 0, 12, 2, 3, true},
                      SpareCase{"OwnShotNeverHitsTheShooter", 0, 0, 0, 0, 3, 3, false}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Fighter 3 shares a single corner cell with the shot: 113 and 114 give cell 11 like the shot's
// 110, but 122 and 123 give 12 against its 119 in 11. One shared corner is enough, and the first
// victim does not end the search.
TEST_F(Projectiles, OneShotStrikesEveryFighterUnderIt) {
    test::PlaceAt(*game, 2, 100, 100);
    test::PlaceAt(*game, 3, 103, 104);
    game->projectileSpeed[1] = 0;
    Shot(1, 100, 100, kPoseRight);
    Pass();
    EXPECT_EQ(game->players[2].pose, kPoseDying);
    EXPECT_EQ(game->players[3].pose, kPoseDying);
    EXPECT_EQ(PendingKill(*game, 2, 1), 1);
    EXPECT_EQ(PendingKill(*game, 3, 1), 1);
}

// Strikes compare cells without limiting them to the map: 20010 and 20014 both give column 2001,
// 15010 and 15014 both row 1501. A lookup that covered only map cells would miss this one.
TEST_F(Projectiles, FighterFarOffTheMapIsStruckAllTheSame) {
    test::PlaceAt(*game, 2, 20000, 15000);
    game->projectileSpeed[1] = 0;
    Shot(1, 20004, 15004, kPoseRight);
    Pass();
    EXPECT_EQ(game->players[2].pose, kPoseDying);
    EXPECT_EQ(Live(1), 0);
}

// ------------------------------------------------------ edge and removal

struct EdgeCase {
    int x;
    int y;
    bool stays;
};

class PlayfieldEdge : public Projectiles, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(PlayfieldEdge, RemovesShotsOutsideWithoutABlast) {
    game->projectileSpeed[1] = 0;
    // A removal that wrongly went through the blast path would show up in explosionCount.
    game->players[1].explode = 1;
    Shot(1, GetParam().x, GetParam().y, kPoseRight);
    Pass();
    EXPECT_EQ(Live(1), GetParam().stays ? 1 : 0);
    EXPECT_EQ(game->explosionCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Bounds, PlayfieldEdge,
                         ::testing::Values(EdgeCase{9, 100, false}, EdgeCase{10, 100, true},
                                           EdgeCase{300, 100, true}, EdgeCase{301, 100, false},
                                           EdgeCase{100, 9, false}, EdgeCase{100, 10, true},
                                           EdgeCase{100, 180, true}, EdgeCase{100, 181, false},
                                           EdgeCase{-30000, 100, false}));

TEST_F(Projectiles, FastShotLeavingTheMapReadsOpenCells) {
    game->projectileSpeed[1] = 32000;
    Shot(1, 290, 100, kPoseRight);  // wraps to a large negative x
    Shot(1, 100, 170, kPoseDown);
    Pass();
    EXPECT_EQ(Live(1), 0);
    EXPECT_EQ(game->explosionCount, 0);
}

// When the first shot ends, the second moves into the slot just handled. The pass has to look at
// that slot again; going straight on to slot 2 would leave the second shot at y 50.
TEST_F(Projectiles, RemovingTheFirstOfThreeStillMovesTheOthers) {
    game->tileMap[15][11] = 1;
    Shot(1, 126, 100, kPoseRight);
    Shot(1, 50, 50, kPoseDown);
    Shot(1, 60, 60, kPoseUp);
    Pass();
    ASSERT_EQ(Live(1), 2);
    EXPECT_EQ(shot(1, 1).y, 55);
    EXPECT_EQ(shot(1, 2).y, 55);
}

// ------------------------------------------------- projectile on projectile

class UnfairFire : public Projectiles {
protected:
    // Shots stand still and have radius-1 blasts, so cells and entry counts follow from the
    // starting positions. Tests that need motion or another radius set it afterwards.
    void SetUp() override {
        Projectiles::SetUp();
        game->unfairFire = 1;
        for (int i = 1; i <= 3; ++i) {
            game->projectileSpeed[i] = 0;
            game->players[i].explode = 1;
            game->players[i].explodePassWalls = 1;
        }
    }
};

TEST_F(Projectiles, WithoutUnfairFireShotsPassThroughEachOther) {
    game->projectileSpeed[1] = 0;
    game->projectileSpeed[2] = 0;
    Shot(1, 100, 100, kPoseRight);
    Shot(2, 100, 100, kPoseLeft);
    Pass();
    EXPECT_EQ(Live(1), 1);
    EXPECT_EQ(Live(2), 1);
}

// Shots meet when position + 28 falls in the same cell: 128 and 123 give column 12, 128 and 127
// give row 12. The shot being handled blasts first, so fighter 1's 9 entries come before the 25 of
// fighter 2.
TEST_F(UnfairFire, CollidingShotsBothBlastWithTheirOwnWeapons) {
    game->players[2].explode = 2;
    Shot(1, 100, 100, kPoseRight);
    Shot(2, 95, 99, kPoseUp);  // the same collision cell, (12, 12)
    Pass();
    EXPECT_EQ(Live(1), 0);
    EXPECT_EQ(Live(2), 0);
    ASSERT_EQ(game->explosionCount, 9 + 25);
    EXPECT_EQ(SquareCentre(1), std::make_pair(12, 12));
    EXPECT_EQ(game->explosions[1].owner, 1);
    EXPECT_EQ(game->explosions[10].owner, 2);
    EXPECT_EQ(game->explosions[10].x, 90);  // radius 2 around (12, 12) starts at (10, 10)
    EXPECT_EQ(game->explosions[10].y, 90);
}

// Slot 1 is in another cell, while slots 2 and 3 both fit. Slot 2 goes and the shot at 95 moves
// down into its place, which tells the two apart.
TEST_F(UnfairFire, TakesTheLowestSlotInTheCell) {
    Shot(1, 100, 100, kPoseRight);
    Shot(2, 200, 100, kPoseRight);
    Shot(2, 101, 101, kPoseDown);
    Shot(2, 95, 95, kPoseDown);
    Pass();
    EXPECT_EQ(Live(1), 0);
    ASSERT_EQ(Live(2), 2);
    EXPECT_EQ(shot(2, 2).x, 95);
}

TEST_F(UnfairFire, TakesTheLowestFighterInTheCell) {
    Shot(1, 100, 100, kPoseRight);
    Shot(2, 101, 101, kPoseDown);
    Shot(3, 95, 95, kPoseDown);
    Pass();
    EXPECT_EQ(Live(2), 0);
    EXPECT_EQ(Live(3), 1);
}

// Fighter 3's row changes before its own turn: slot 1 is taken at its old place and slot 2 moves
// down. A lookup that remembers slot numbers has to follow that shift, or the remaining shot would
// be lost or moved twice.
TEST_F(UnfairFire, PartnerNotYetHandledIsMetWhereItWasAndSkipped) {
    game->projectileSpeed[3] = 5;
    Shot(1, 100, 100, kPoseRight);
    Shot(3, 100, 100, kPoseRight);
    Shot(3, 50, 50, kPoseDown);
    Pass();
    EXPECT_EQ(Live(1), 0);
    ASSERT_EQ(Live(3), 1);
    EXPECT_EQ(shot(3, 1).y, 55) << "the shot that moved down is handled once";
}

// When fighter 1's shot arrives the other is still at y 60, so they do not meet yet. Fighter 3's
// shot comes later and has to find its partner at x 100, not at the starting 80.
TEST_F(UnfairFire, HandledPartnerIsMetWhereItMovedTo) {
    game->projectileSpeed[1] = 20;
    game->projectileSpeed[3] = 40;
    Shot(1, 80, 100, kPoseRight);  // to (100, 100)
    Shot(3, 100, 60, kPoseDown);   // to (100, 100), after fighter 1 has moved
    Pass();
    EXPECT_EQ(Live(1), 0);
    EXPECT_EQ(Live(3), 0);
}

TEST_F(UnfairFire, PartnerAboutToLeaveIsStillMetWhereItWas) {
    game->projectileSpeed[1] = 20;
    game->projectileSpeed[3] = 40;
    Shot(1, 80, 100, kPoseRight);  // to (100, 100)
    Shot(3, 100, 100, kPoseDown);  // would leave for (100, 140)
    Pass();
    EXPECT_EQ(Live(1), 0);
    EXPECT_EQ(Live(3), 0);
}

// The strike alone would blast at (11, 11), but the collision replaces that blast with its own 9 +
// 9 entries at (12, 12). The victim's pose has already changed by then.
TEST_F(UnfairFire, CollisionEndsTheShotWhateverItStruck) {
    test::PlaceAt(*game, 3, 100, 100);
    Shot(1, 100, 100, kPoseRight);
    Shot(2, 100, 100, kPoseRight);
    Pass();
    EXPECT_EQ(game->players[3].pose, kPoseDying) << "the strike itself stands";
    EXPECT_EQ(game->explosionCount, 18);  // the two collision blasts only
    EXPECT_EQ(SquareCentre(1), std::make_pair(12, 12));
}

struct ColourCase {
    const char* name;
    int16_t unfairFire;
    uint8_t colour;
    bool fighterUnder;
    bool removed;
    std::pair<int, int> blastCell;
};

class LethalColour : public Projectiles, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(LethalColour, ExplodesOnTheProbedCell) {
    const ColourCase& c = GetParam();
    game->unfairFire = c.unfairFire;
    game->projectileSpeed[1] = 0;
    game->players[1].explode = 1;
    game->players[1].explodePassWalls = 1;
    if (c.fighterUnder) {
        test::PlaceAt(*game, 2, 104, 104);
    }
    Shot(1, 104, 104, kPoseRight);
    // Probes lie at offsets 1 and 6 and run across before down. From 104 the probe (6, 1) gives
    // the blast cell 110 / 10 = 11 and 105 / 10 = 10; if its colour does not count, (1, 6) decides
    // with (10, 11).
    Lethal(110, 105, c.colour);  // probe (6, 1)
    Lethal(105, 110, 90);        // probe (1, 6), tested later

    Pass();

    EXPECT_EQ(Live(1), c.removed ? 0 : 1);
    if (c.removed) {
        ASSERT_EQ(game->explosionCount, 9);
        EXPECT_EQ(SquareCentre(1), c.blastCell);
    } else {
        EXPECT_EQ(game->explosionCount, 0);
    }
}

// Colour 90 ends the shot even after a strike, while 92 counts only when nothing was struck. With
// a fighter under the shot the 92 is passed over and the later 90 sets the blast cell, not the
// strike.
INSTANTIATE_TEST_SUITE_P(
    Colours, LethalColour,
    ::testing::Values(
        // The blast cell is one column left of and one row above the pixel's.
        ColourCase{"NinetyFirstProbeInOrder", 1, 90, false, true, {11, 10}},
        ColourCase{"NinetyTwoWithoutAHit", 1, 92, false, true, {11, 10}},
        ColourCase{"NinetyTwoYieldsToTheStrike", 1, 92, true, true, {10, 11}},
        ColourCase{"NinetyOverridesTheStrike", 1, 90, true, true, {11, 10}},
        ColourCase{"OtherColourLaterProbeNinety", 1, 91, false, true, {10, 11}},
        ColourCase{"IgnoredWithoutUnfairFire", 0, 90, false, false, {0, 0}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// ------------------------------------------- against a plain reference pass
//
// The pass finds colliding projectiles through an index by cell. The
// reference below does every step the plain way, scanning every other
// fighter's row for the collision, and both run on the same random fixtures.

namespace reference {

// The sum is wrapped to 16 bits before it is divided. Offsets 10 and 19 give the tile cells under
// a shot's corners, counted from 1; 28 gives the collision cell, and 1 and 6 the display probes.
int16_t CellOf(int16_t v, int offset) { return IntDiv(Wrap16(v + offset), 10); }

bool Wall(const GameState& g, int column, int row) { return IsWallTile(TileAt(g, column, row)); }

// Closes the gap by moving each later shot down one, which keeps their order. Removing slot 1 of 3
// copies 2 to 1 and 3 to 2, and the old slot 3 stays behind the count as stale data. The slot must
// lie between 1 and the count.
void Remove(GameState& g, int d, int slot) {
    int16_t& count = g.projectileCount[d];
    for (int s = slot; s < count; ++s) {
        g.projectiles[d][s] = g.projectiles[d][s + 1];
    }
    --count;
}

void BlastFor(GameState& g, int owner, const Projectile& pr, int column, int row) {
    Blast(g, static_cast<int16_t>(column), static_cast<int16_t>(row), g.players[owner].explode,
          static_cast<int16_t>(owner), pr.heading, g.players[owner].explodePassWalls);
}

// Handles slot s of fighter p; true when it stays.
bool Step(GameState& g, int p, int s) {
    // Works on a copy that is written back after moving and drawing. The returns further down can
    // then remove the slot and still use the shot's position and heading for the blast.
    Projectile pr = g.projectiles[p][s];
    const PlayerRecord& me = g.players[p];
    const int16_t h = pr.heading;
    const bool vertical = h == 19 || h == 14;
    const bool horizontal = h == 7 || h == 0;
    if (me.drunk != 0) {
        // Drawn before the heading is looked at, so a shot that cannot shift uses up a number too,
        // as in the real pass.
        const int r = RandomRange(1, 2);
        if (vertical || horizontal) {
            int16_t& a = vertical ? pr.x : pr.y;
            const int shift = r == 1 ? 2 : -2;
            a = Wrap16(a + shift);
            int walls = 0;
            for (int oy : {10, 19}) {
                for (int ox : {10, 19}) {
                    walls += Wall(g, CellOf(pr.x, ox), CellOf(pr.y, oy)) ? 1 : 0;
                }
            }
            // The corners were tested at the shifted place, because a refers into pr. No wall
            // keeps the shift, one cancels it and two reverse it; four walls turn 100 by way of
            // 102 into 102 - 4 * 2 = 94.
            a = Wrap16(a - walls * shift);
        }
    }
    const int16_t speed = g.projectileSpeed[p];
    const bool local = p == g.playerOne || (p == g.playerTwo && g.tookGame == 1);
    const double d = speed * g.difficulty / 2.0;
    auto step = [&](int16_t v, int sign) {
        // Rounding the sum makes the result depend on the start: a step of 2.5 moves 100 by 2 and
        // 101 by 3. Rounding the step first would move both by 2.
        return local ? Wrap16(v + sign * speed) : RoundHalfEven16(v + sign * d);
    };
    if (h == 0) {
        pr.x = step(pr.x, 1);
    } else if (h == 7) {
        pr.x = step(pr.x, -1);
    } else if (h == 14) {
        pr.y = step(pr.y, 1);
    } else if (h == 19) {
        pr.y = step(pr.y, -1);
    }
    if (pr.drift != 0 && vertical) {
        pr.x = Wrap16(pr.x + pr.drift);
    } else if (pr.drift != 0 && horizontal) {
        pr.y = Wrap16(pr.y + pr.drift);
    }
    if (me.rotate != 0) {
        pr.heading = h == 0 ? 14 : h == 14 ? 7 : h == 7 ? 19 : h == 19 ? 0 : h;
    }
    // Chosen after the turn, unlike the move and the drift, which follow h. A heading that is no
    // facing has no picture and gets -1.
    const int picture = pr.heading == 0    ? 32
                        : pr.heading == 7  ? 33
                        : pr.heading == 14 ? 34
                        : pr.heading == 19 ? 35
                                           : -1;
    DrawSprite(pr.x, pr.y, g.spriteBanks[p], picture, *g.framePage);
    // Stored before the collision search, so shots handled later meet this one where it has moved
    // to.
    g.projectiles[p][s] = pr;

    bool hit = false;
    int blastX = 0;
    int blastY = 0;
    // All four corners are tried even after a hit, since a fighter may share only a later one. The
    // last corner that struck decides the blast cell.
    for (int oy : {10, 19}) {
        for (int ox : {10, 19}) {
            const int cx = CellOf(pr.x, ox);
            const int cy = CellOf(pr.y, oy);
            if (Wall(g, cx, cy)) {
                hit = true;
                blastX = cx;
                blastY = cy;
            }
            for (int t = 1; t <= g.maxPlayers; ++t) {
                PlayerRecord& target = g.players[t];
                if (t == p || CellOf(target.x, ox) != cx || CellOf(target.y, oy) != cy) {
                    continue;
                }
                const bool partners = (p == g.playerOne && t == g.playerTwo) ||
                                      (p == g.playerTwo && t == g.playerOne);
                if ((g.coop == 1 && partners) || (t == g.playerOne && g.shieldOne != 0) ||
                    (t == g.playerTwo && g.shieldTwo != 0)) {
                    continue;
                }
                if (me.freeze != 0) {
                    // A dying fighter is left untouched by a freezing shot, yet hit is still set
                    // below and the shot ends.
                    if (target.pose != 23) {
                        target.step = 0;
                        PendingKill(g, t, p) = 1;
                        if (target.pose == 0 || target.pose == 7 || target.pose == 14 ||
                            target.pose == 19) {
                            target.pose = static_cast<int16_t>(
                                target.pose == 0 ? 36 : target.pose == 7 ? 37 : target.pose == 14 ? 38 : 39);
                        }
                        if (target.freezeTimer == 0) {
                            target.freezeTimer = 200;
                        }
                    }
                } else {
                    // Has to come before the pose is written, because it tells a new victim from
                    // one already dying by the old pose.
                    if (target.pose != 23) {
                        target.step = 0;
                    }
                    target.pose = 23;
                    PendingKill(g, t, p) = 1;
                }
                hit = true;
                blastX = cx;
                blastY = cy;
            }
        }
    }
    if (g.unfairFire != 0) {
        const int cx = CellOf(pr.x, 28);
        const int cy = CellOf(pr.y, 28);
        // Ascending fighters and slots settle which of several partners is taken, a choice the
        // indexed pass has to match.
        for (int d2 = 1; d2 <= g.maxPlayers; ++d2) {
            if (d2 == p) {
                continue;
            }
            for (int t = 1; t <= g.projectileCount[d2]; ++t) {
                // Copied because Remove moves the next shot into this slot before the partner's
                // blast is set off. Removing slot s first leaves t valid, since d2 is another
                // fighter's row.
                const Projectile other = g.projectiles[d2][t];
                if (CellOf(other.x, 28) == cx && CellOf(other.y, 28) == cy) {
                    Remove(g, p, s);
                    BlastFor(g, p, pr, cx, cy);
                    Remove(g, d2, t);
                    BlastFor(g, d2, other, cx, cy);
                    // Returning here drops the blast of an earlier wall or fighter hit; poses and
                    // kills already written remain.
                    return false;
                }
            }
        }
        for (int oy : {1, 6}) {
            for (int ox : {1, 6}) {
                const uint8_t colour = DisplayReadPixel(pr.x + ox, pr.y + oy);
                if (colour == 90 || (colour == 92 && !hit)) {
                    Remove(g, p, s);
                    BlastFor(g, p, pr, CellOf(pr.x, ox), CellOf(pr.y, oy));
                    return false;
                }
            }
        }
    }
    // A hit goes before the edge rule, so a shot that strikes something outside the field still
    // blasts instead of just vanishing.
    if (!hit && (pr.x < 10 || pr.x > 300 || pr.y < 10 || pr.y > 180)) {
        Remove(g, p, s);
        return false;
    }
    if (hit) {
        Remove(g, p, s);
        BlastFor(g, p, pr, blastX, blastY);
        return false;
    }
    return true;
}

void UpdateProjectiles(GameState& g) {
    for (int p = 1; p <= g.maxPlayers; ++p) {
        // The count is read anew each round, because Step can lower it. After a removal s stays,
        // as the next shot now sits there. Each round advances s or shortens the row, so the loop
        // ends.
        for (int s = 1; s <= g.projectileCount[p];) {
            if (Step(g, p, s)) {
                ++s;
            }
        }
    }
}

}  // namespace reference

// A crowded match from a seed: shots bunched in the middle of the field so
// that many share collision cells, a few far off the map, walls, fighters
// in every state, and lethal colours on the display.
std::unique_ptr<GameState> RandomMatch(uint32_t seed) {
    // One seed has to give the same match each time, since the comparison builds it twice. The
    // distribution's numbers depend on the standard library, so a failing seed may give another
    // match elsewhere.
    std::mt19937 rng(seed);
    auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    const int fighters = pick(2, 11);
    auto game = test::NewGame(fighters);
    game->unfairFire = 1;
    game->playerOne = static_cast<int16_t>(pick(1, fighters));
    // Fighters count from 1, so 0 leaves the match without a player two.
    game->playerTwo = static_cast<int16_t>(pick(0, fighters));
    game->tookGame = static_cast<int16_t>(pick(0, 1));
    game->coop = static_cast<int16_t>(pick(0, 1));
    game->shieldOne = static_cast<int16_t>(pick(0, 3) == 0 ? 20 : 0);
    game->shieldTwo = static_cast<int16_t>(pick(0, 3) == 0 ? 20 : 0);
    game->difficulty = static_cast<int16_t>(pick(0, 3));
    for (int n = pick(0, 30); n > 0; --n) {
        game->tileMap[pick(1, 32)][pick(1, 20)] = static_cast<int16_t>(pick(0, 2) == 0 ? 24 : 1);
    }
    // Poses use the first four entries, all facings. Shots choose from all nine, where each facing
    // appears twice and 5, which is no facing, once.
    const int16_t headings[] = {0, 7, 14, 19, 0, 7, 14, 19, 5};
    for (int i = 1; i <= fighters; ++i) {
        PlayerRecord& f = game->players[i];
        test::PlaceAt(*game, i, pick(60, 160), pick(50, 130),
                      pick(0, 4) == 0 ? kPoseDying : headings[pick(0, 3)]);
        f.freeze = static_cast<int16_t>(pick(0, 4) == 0);
        f.rotate = static_cast<int16_t>(pick(0, 4) == 0);
        f.drunk = static_cast<int16_t>(pick(0, 4) == 0);
        f.explode = static_cast<int16_t>(pick(0, 2));
        f.explodePassWalls = static_cast<int16_t>(pick(0, 1));
        game->projectileSpeed[i] = static_cast<int16_t>(pick(0, 12));
        // At most 60 shots per fighter, far below the point where a row is full.
        for (int n = pick(0, 60); n > 0; --n) {
            int16_t& count = game->projectileCount[i];
            ++count;
            Projectile& pr = game->projectiles[i][count];
            const bool far = pick(0, 40) == 0;
            pr.x = static_cast<int16_t>(far ? pick(-30000, 30000) : pick(40, 200));
            pr.y = static_cast<int16_t>(far ? pick(-30000, 30000) : pick(30, 150));
            pr.heading = headings[pick(0, 8)];
            pr.drift = static_cast<int16_t>(pick(-1, 1));
        }
    }
    ScreenPage display{};
    for (int n = pick(0, 40); n > 0; --n) {
        display[static_cast<size_t>(pick(0, kPageSize - 1))] =
            static_cast<uint8_t>(pick(0, 1) == 0 ? 90 : 92);
    }
    // The display lies outside GameState and is shared by both copies of a match. The second build
    // writes the same pixels again, so both passes probe the same picture.
    DisplayCopyFrom(display);
    return game;
}

void ExpectSameMatch(const GameState& a, const GameState& b, uint32_t seed) {
    // Counts are compared before entries, which keeps the loops within what both sides filled.
    // Entries are compared in order, so blasts set off in another sequence can show up too.
    ASSERT_EQ(a.explosionCount, b.explosionCount) << "seed " << seed;
    for (int e = 1; e <= a.explosionCount; ++e) {
        const Explosion& x = a.explosions[e];
        const Explosion& y = b.explosions[e];
        ASSERT_TRUE(x.x == y.x && x.y == y.y && x.owner == y.owner) << "seed " << seed << " entry " << e;
    }
    for (int i = 1; i <= a.maxPlayers; ++i) {
        ASSERT_EQ(a.projectileCount[i], b.projectileCount[i]) << "seed " << seed << " fighter " << i;
        for (int s = 1; s <= a.projectileCount[i]; ++s) {
            const Projectile& x = a.projectiles[i][s];
            const Projectile& y = b.projectiles[i][s];
            ASSERT_TRUE(x.x == y.x && x.y == y.y && x.heading == y.heading && x.drift == y.drift)
                << "seed " << seed << " fighter " << i << " slot " << s;
        }
        ASSERT_EQ(a.players[i].pose, b.players[i].pose) << "seed " << seed;
        ASSERT_EQ(a.players[i].step, b.players[i].step) << "seed " << seed;
        ASSERT_EQ(a.players[i].freezeTimer, b.players[i].freezeTimer) << "seed " << seed;
    }
    ASSERT_EQ(a.pendingKills, b.pendingKills) << "seed " << seed;
    ASSERT_TRUE(*a.framePage == *b.framePage) << "seed " << seed;
}

TEST(ProjectilePass, MatchesThePlainReferenceOnRandomMatches) {
    int collided = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        auto indexed = RandomMatch(seed);
        auto plain = RandomMatch(seed);
        int before = 0;
        for (int i = 1; i <= indexed->maxPlayers; ++i) {
            before += indexed->projectileCount[i];
        }
        // Three frames, so the second and third start from what the first
        // left behind.
        for (int frame = 0; frame < 3; ++frame) {
            // Both passes start from the same random state. If one drew a number more or fewer,
            // the wobble of later shots could differ and the comparison would see it.
            RandomSeed(seed * 7 + static_cast<uint32_t>(frame));
            UpdateProjectiles(*indexed);
            RandomSeed(seed * 7 + static_cast<uint32_t>(frame));
            reference::UpdateProjectiles(*plain);
            // A failed ASSERT returns only from the helper, so the remaining frames and seeds
            // still run.
            ExpectSameMatch(*indexed, *plain, seed);
        }
        int after = 0;
        for (int i = 1; i <= indexed->maxPlayers; ++i) {
            after += indexed->projectileCount[i];
        }
        // Counts the shots that ended for whatever reason: collision, wall, strike, probe or edge.
        collided += before - after;
    }
    // Guards against fixtures too sparse to test much: 1000 over 300 matches is more than three
    // ended shots per match on average.
    EXPECT_GT(collided, 1000) << "the fixtures should make shots meet";
}

}  // namespace
}  // namespace kx
