/*
 * Tests ComputerStep, one frame of a computer-steered fighter, by scripting the random numbers it
 * draws and checking the state it leaves. Each scripted real is made with Pick to land on a wanted
 * roll, and a sentinel at the end of the script shows whether the step drew exactly as many as
 * expected. The table of DecisionCase covers walking, resting and barred moves with no target in
 * line; the tests built on Shooter put a target in line and check turning, firing and holding
 * fire. The order of the draws is part of what is tested, so a changed order in ComputerStep
 * breaks these scripts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/computer_player.h"
#include "platform/memory/memory_backend.h"
#include "platform/random.h"
#include "support/fixture.h"

namespace kx {
namespace {

// The uniform real that makes RandomRange(a, b) give v.
double Pick(int v, int a, int b) { return (v - a + 0.5) / (b - a + 1); }

// Appended after a script: the next draw must return it, which proves that
// the step used exactly the scripted values.
constexpr double kSentinel = 0.123456;

constexpr int kComputer = 2;

// Three fighters, none aligned with another: 1 is playerOne, 2 the computer
// fighter under test at (100, 100), 3 another computer fighter.
std::unique_ptr<GameState> Match() {
    auto game = test::NewGame(3);
    game->playerOne = 1;
    // A step covers speed x difficulty / 2 pixels, so at difficulty 2 the speed is the distance
    // itself: speed 10 takes x from 100 to 110.
    game->difficulty = 2;
    test::PlaceAt(*game, 1, 37, 143);
    test::PlaceAt(*game, kComputer, 100, 100);
    test::PlaceAt(*game, 3, 251, 17);
    return game;
}

// Call this after the step. If the step drew too few numbers, a scripted one is still waiting and
// comes back instead; if it drew too many, the sentinel is already gone.
void ExpectScriptUsedUp() { EXPECT_DOUBLE_EQ(RandomUniform(), kSentinel); }

// One row of the decision table: the fighter's state before the step, the random numbers for it,
// and the state expected after it.
struct DecisionCase {
    const char* name;
    int16_t speed, difficulty, x, y;
    // Moves are 1 right, 2 left, 3 down, 4 up and 5 standing still. In aiBarredMove 0 means that
    // no move is barred. An aiMoving of 0 asks for a new choice in this step, while 1 keeps the
    // move the fighter has.
    int16_t aiMove, aiBarredMove, aiBarCount, aiMoving, aiResting;
    std::vector<double> script;
    // expected
    int16_t wantMove, wantBarred, wantBarCount, wantMoving, wantResting;
    int16_t wantX, wantY, wantPose, wantStep;
};

class DecisionTest : public testing::TestWithParam<DecisionCase> {};

TEST_P(DecisionTest, ChoosesMovesAndAnimates) {
    const DecisionCase& c = GetParam();
    auto game = Match();
    PlayerRecord& f = game->players[kComputer];
    f.speed = c.speed;
    game->difficulty = c.difficulty;
    f.x = c.x;
    f.y = c.y;
    // Starting at 3 tells the outcomes apart: a fighter that walks ends at 4 and one that stands
    // still ends at 0.
    f.step = 3;
    f.aiMove = c.aiMove;
    f.aiBarredMove = c.aiBarredMove;
    game->aiBarCount[kComputer] = c.aiBarCount;
    f.aiMoving = c.aiMoving;
    game->aiResting[kComputer] = c.aiResting;
    std::vector<double> script = c.script;
    // The sentinel goes last, behind the numbers of the case, so that it is reached only when
    // those are used up.
    script.push_back(kSentinel);
    MemScriptRandom(script);

    ComputerStep(*game, kComputer);

    EXPECT_EQ(f.aiMove, c.wantMove);
    EXPECT_EQ(f.aiBarredMove, c.wantBarred);
    EXPECT_EQ(game->aiBarCount[kComputer], c.wantBarCount);
    EXPECT_EQ(f.aiMoving, c.wantMoving);
    EXPECT_EQ(game->aiResting[kComputer], c.wantResting);
    EXPECT_EQ(f.x, c.wantX);
    EXPECT_EQ(f.y, c.wantY);
    EXPECT_EQ(f.pose, c.wantPose);
    EXPECT_EQ(f.step, c.wantStep);
    // No other fighter is in line in these cases, so a shot here would mean that a target was
    // wrongly seen.
    EXPECT_EQ(game->projectileCount[kComputer], 0);
    ExpectScriptUsedUp();
}

const double kRoll5 = Pick(5, 1, 10);  // speed 10: rolls 1..10

// A first choice of 1 bars move 1 itself and leaves the count at 19. With move 3 barred and 5
// left, draws of 3 and 3 are thrown away and 4 is taken, yet the count drops only once, to 4. A
// rest draws from 1..2 and then, after a 1, from 1..5, or after a 2 from 5..9, so it can end only
// by the first way. Halves round to even after the distance is added: 5 + 0.5 gives 6, whereas
// rounding the half pixel alone would leave 5.
INSTANTIATE_TEST_SUITE_P(
    ComputerStep, DecisionTest,
    testing::Values(
        DecisionCase{"FirstChoiceIsBarredForTwentyChoices", 10, 2, 100, 100, 0, 0, 0, 0, 0,
                     {kRoll5, Pick(1, 1, 4)},
                     1, 1, 19, 1, 0, 110, 100, kPoseRight, 4},
        DecisionCase{"BarredMoveIsDrawnAgain", 10, 2, 100, 100, 1, 3, 5, 0, 0,
                     {kRoll5, Pick(3, 1, 4), Pick(3, 1, 4), Pick(4, 1, 4)},
                     4, 3, 4, 1, 0, 100, 90, kPoseUp, 4},
        DecisionCase{"BarIsLiftedWhenItsCountRunsOut", 10, 2, 100, 100, 3, 2, 1, 0, 0,
                     {kRoll5, Pick(3, 1, 4)},
                     3, 0, 0, 1, 0, 100, 110, kPoseDown, 4},
        DecisionCase{"MovingFighterKeepsItsMove", 10, 2, 100, 100, 2, 2, 7, 1, 0, {kRoll5},
                     2, 2, 7, 1, 0, 90, 100, kPoseLeft, 4},
        DecisionCase{"RollOfOneEndsTheWalkAndStartsARest", 10, 2, 100, 100, 1, 0, 0, 1, 0,
                     {Pick(1, 1, 10)},
                     1, 0, 0, 0, 1, 110, 100, kPoseRight, 4},
        DecisionCase{"RestStandsStillAndEndsOnARollOfOne", 10, 2, 100, 100, 1, 0, 0, 0, 1,
                     {Pick(1, 1, 2), Pick(1, 1, 5)},
                     5, 0, 0, 0, 0, 100, 100, kPoseDown, 0},
        DecisionCase{"RestGoesOnWithARollFromFiveToNine", 10, 2, 100, 100, 1, 0, 0, 0, 1,
                     {Pick(2, 1, 2), Pick(5, 5, 9)},
                     5, 0, 0, 1, 1, 100, 100, kPoseDown, 0},
        DecisionCase{"RestingFighterStillMovingKeepsItsMove", 10, 2, 100, 100, 4, 0, 0, 1, 1,
                     {Pick(2, 1, 2), Pick(9, 5, 9)},
                     4, 0, 0, 1, 1, 100, 90, kPoseUp, 4},
        // 100 \ 150 is 0: the roll is always 1.
        DecisionCase{"SpeedAbove100DecidesEveryFrame", 150, 2, 100, 100, 1, 0, 0, 1, 0, {0.99},
                     1, 0, 0, 0, 1, 250, 100, kPoseRight, 4},
        DecisionCase{"SpeedZeroRollsAsSpeedOne", 0, 2, 100, 100, 1, 0, 0, 1, 0,
                     {Pick(51, 1, 100)},
                     1, 0, 0, 1, 0, 100, 100, kPoseRight, 4},
        DecisionCase{"NegativeSpeedRollsAsSpeedOne", -5, 2, 100, 100, 1, 0, 0, 1, 0,
                     {Pick(1, 1, 100)},
                     1, 0, 0, 0, 1, 95, 100, kPoseRight, 4},
        DecisionCase{"DifficultyZeroTurnsAndWalksOnTheSpot", 10, 0, 100, 100, 0, 0, 0, 0, 0,
                     {kRoll5, Pick(2, 1, 4)},
                     2, 2, 19, 1, 0, 100, 100, kPoseLeft, 4},
        // speed 1 x difficulty 1 is half a pixel: halves go to the even side.
        DecisionCase{"HalfPixelFromOddGoesToEven", 1, 1, 5, 100, 1, 0, 0, 1, 0, {0.5},
                     1, 0, 0, 1, 0, 6, 100, kPoseRight, 4},
        DecisionCase{"HalfPixelFromEvenStays", 1, 1, 6, 100, 1, 0, 0, 1, 0, {0.5},
                     1, 0, 0, 1, 0, 6, 100, kPoseRight, 4},
        DecisionCase{"HalfPixelUpFromOddGoesToEven", 1, 1, 100, 7, 4, 0, 0, 1, 0, {0.5},
                     4, 0, 0, 1, 0, 100, 6, kPoseUp, 4},
        DecisionCase{"OddDistanceRoundsTheSum", 3, 3, 100, 100, 2, 0, 0, 1, 0, {0.5},
                     2, 0, 0, 1, 0, 96, 100, kPoseLeft, 4}),
    [](const testing::TestParamInfo<DecisionCase>& param) { return std::string(param.param.name); });

// In these cases the step has to return before it draws a number or changes the fighter. Poses 36
// and 39 stand for a frozen fighter; the last case is on the MASTER side, so there the pose alone
// must stop the step.
TEST(ComputerStep, LeavesFightersThisPcDoesNotSteerAlone) {
    struct Case {
        const char* name;
        int16_t playerTwo, linked, master, tookGame, pose;
    };
    const Case cases[] = {
        {"the remote or second-keyboard fighter", kComputer, 0, 0, 0, kPoseDown},
        {"the SLAVE side", 0, 1, 0, 0, kPoseDown},
        {"link keys without MASTER in a hot-seat match", 0, 1, 0, 1, kPoseDown},
        {"a frozen fighter", 0, 0, 0, 0, 36},
        {"a frozen fighter facing up", 0, 1, 1, 0, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto game = Match();
        game->playerTwo = c.playerTwo;
        game->linked = c.linked;
        game->master = c.master;
        game->tookGame = c.tookGame;
        PlayerRecord& f = game->players[kComputer];
        f.pose = c.pose;
        f.step = 3;
        f.speed = 10;
        // With nothing but the sentinel scripted, a single draw is enough to make the final check
        // fail.
        MemScriptRandom({kSentinel});

        ComputerStep(*game, kComputer);

        EXPECT_EQ(f.x, 100);
        EXPECT_EQ(f.pose, c.pose);
        EXPECT_EQ(f.step, 3);
        EXPECT_EQ(f.aiMove, 0);
        ExpectScriptUsedUp();
    }
}

// A dying fighter's step moves by its deathDirection, from 5 to 6 or from 5 to 4, and nothing else
// is decided for it. The match is linked with this side as MASTER, so the fighter is one this side
// steers.
TEST(ComputerStep, DyingFighterOnlyAnimatesByItsDeathDirection) {
    for (int16_t direction : {int16_t{1}, int16_t{-1}}) {
        auto game = Match();
        game->linked = 1;
        game->master = 1;
        PlayerRecord& f = game->players[kComputer];
        f.pose = kPoseDying;
        f.step = 5;
        f.speed = 10;
        // Standing still would set the step to 0 in a living fighter, so this value shows that the
        // death is handled before the move is looked at.
        f.aiMove = 5;  // a resting fighter still animates its death
        game->deathDirection[kComputer] = direction;
        // A target in line must not draw fire from a dying fighter.
        test::PlaceAt(*game, 3, 100, 150);
        MemScriptRandom({kSentinel});

        ComputerStep(*game, kComputer);

        EXPECT_EQ(f.step, 5 + direction);
        EXPECT_EQ(f.pose, kPoseDying);
        EXPECT_EQ(f.x, 100);
        EXPECT_EQ(game->projectileCount[kComputer], 0);
        ExpectScriptUsedUp();
    }
}

// Shooting: the shooter rests in place at (100, 100), i.e. map cell
// (11, 11); the rest roll of 7 alone would not end its decision.
struct Shooter {
    // The game has to be declared before the reference: members are initialised in the order of
    // their declaration, and f points into the game.
    std::unique_ptr<GameState> game = Match();
    PlayerRecord& f = game->players[kComputer];

    Shooter() {
        f.speed = 10;
        f.aiMove = 5;
        // With aiMoving at 1 and rolls of 2 and 7 the rest would simply go on. An aiMoving or
        // aiResting of 0 after the step therefore comes from the shot.
        f.aiMoving = 1;
        game->aiResting[kComputer] = 1;
        MemScriptRandom({Pick(2, 1, 2), Pick(7, 5, 9)});
    }
    // Puts `tile` into row 11 (the shooter's row) at map column `column`.
    void Wall(int column, char tile) {
        // Columns count from 1, so column 13 is character 12, and rows[10] becomes map row 11. The
        // other cells of rows 1 to 11 are written as open, so a second call takes away the wall of
        // the first.
        std::string row(32, '.');
        row[column - 1] = tile;
        std::vector<std::string> rows(11, std::string(32, '.'));
        rows[10] = row;
        test::SetMap(*game, rows);
    }
};

// One target on each side of the shooter, on an open map. The shooter must turn to the target,
// fire along the new pose and drop its own rest.
TEST(ComputerStep, TurnsAndShootsAtEachAlignedTarget) {
    struct Case {
        int targetX, targetY;
        int16_t wantPose;
    };
    const Case cases[] = {
        {30, 100, kPoseLeft}, {290, 100, kPoseRight}, {100, 180, kPoseDown}, {100, 0, kPoseUp}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "target at " << c.targetX << "," << c.targetY);
        Shooter s;
        s.f.explode = 3;
        test::PlaceAt(*s.game, 3, c.targetX, c.targetY);
        // The target starts at rest so that the test can see the shot wake it.
        s.game->aiResting[3] = 1;

        ComputerStep(*s.game, kComputer);

        EXPECT_EQ(s.f.pose, c.wantPose);
        EXPECT_EQ(s.game->projectileCount[kComputer], 1);
        // A fighter's projectiles count from 1, so the first shot is in slot 1.
        EXPECT_EQ(s.game->projectiles[kComputer][1].heading, c.wantPose);
        EXPECT_EQ(s.game->fireSignal[kComputer], 1);
        // The target's rest is broken, and the shooter roams again at once.
        EXPECT_EQ(s.game->aiResting[3], 0);
        EXPECT_EQ(s.game->aiResting[kComputer], 0);
        EXPECT_EQ(s.f.aiMoving, 0);
        EXPECT_EQ(s.f.step, 0);
    }
}

// The shooter looks at as many cells ahead as its explode value. From column 11, radius 2 covers
// columns 12 and 13, so a wall in 13 holds the fire; radius 1 covers only column 12, and the shot
// goes off.
TEST(ComputerStep, WallWithinBlastRadiusHoldsFire) {
    struct Case {
        const char* name;
        int wallColumn;  // 0: no wall
        char tile;
        int16_t explode;
        bool shoots;
    };
    // The shooter stands in column 11, the target in column 20.
    const Case cases[] = {
        {"no wall", 0, '#', 3, true},
        {"wall two cells ahead, radius 3", 13, '#', 3, false},
        {"wall exactly at the radius", 13, '#', 2, false},
        {"wall beyond the radius", 13, '#', 1, true},
        {"radius 0 tests nothing", 12, '#', 0, true},
        {"tile 9 stops blasts", 13, '9', 3, false},
        {"tile 30 stops fighters only", 13, '+', 3, true},
        {"animated tile 24 does not count", 13, '~', 3, true},
        {"wall on the other side", 9, '#', 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shooter s;
        s.f.explode = c.explode;
        // Wall must not be called for column 0, since it would index the row at -1.
        if (c.wallColumn != 0) {
            s.Wall(c.wallColumn, c.tile);
        }
        // Pixel 190 is column 190 / 10 + 1 = 20, well behind the wall in column 13.
        test::PlaceAt(*s.game, 3, 190, 100);

        ComputerStep(*s.game, kComputer);

        EXPECT_EQ(s.game->projectileCount[kComputer], c.shoots ? 1 : 0);
        // When the shot is held back the fighter behaves as if no target were there: standing
        // still gives it the downward pose, and its choice is not ended.
        EXPECT_EQ(s.f.pose, c.shoots ? kPoseRight : kPoseDown);
        EXPECT_EQ(s.f.aiMoving, c.shoots ? 0 : 1);
    }
}

TEST(ComputerStep, WallsAheadAreLookedForFromTheNewPosition) {
    // Two cells ahead of x 105 lies column 14; after the step left to x 100
    // the wall there is three cells away, beyond the radius.
    Shooter s;
    s.f.explode = 2;
    s.f.x = 105;
    // The scripted rest rolls of 2 and 7 do not replace a move under way, so the fighter still
    // walks left in this step.
    s.f.aiMove = 2;
    // At difficulty 2 this is a step of 5 pixels, from 105 to 100. From there the radius of 2
    // reaches columns 12 and 13 and leaves out the wall in 14.
    s.f.speed = 5;
    s.Wall(14, '#');
    test::PlaceAt(*s.game, 3, 190, 100);

    ComputerStep(*s.game, kComputer);

    EXPECT_EQ(s.f.x, 100);
    // The walk to the left alone would leave the left pose; turning to the target comes after it
    // and has the last word.
    EXPECT_EQ(s.f.pose, kPoseRight);
    EXPECT_EQ(s.game->projectileCount[kComputer], 1);
}

TEST(ComputerStep, HugeBlastRadiusStopsAtTheEdgeOfTheMap) {
    // Past the right edge everything is open; a walk in 16-bit numbers would
    // wrap round and find the wall in column 1.
    Shooter s;
    s.f.explode = 32767;
    // Pixel 300 is column 31. Adding the radius gives 31 + 32767 = 32798, more than a signed
    // 16-bit number can hold.
    s.f.x = 300;
    s.Wall(1, '#');
    test::PlaceAt(*s.game, 3, 310, 100);

    ComputerStep(*s.game, kComputer);

    EXPECT_EQ(s.f.pose, kPoseRight);
    EXPECT_EQ(s.game->projectileCount[kComputer], 1);
}

TEST(ComputerStep, RoamingShooterDoesNotStartARest) {
    // A shot ends the decision like a roll of 1, which would send a roamer
    // to rest; the shot sends it roaming instead.
    Shooter s;
    // The Shooter constructor scripted the two draws of a resting fighter. A roamer draws a single
    // roll of 1..10, so the script is set afresh.
    MemReset();
    s.game->aiResting[kComputer] = 0;
    MemScriptRandom({Pick(5, 1, 10), kSentinel});
    test::PlaceAt(*s.game, 3, 100, 30);

    ComputerStep(*s.game, kComputer);

    EXPECT_EQ(s.game->projectileCount[kComputer], 1);
    EXPECT_EQ(s.game->aiResting[kComputer], 0);
    EXPECT_EQ(s.f.aiMoving, 0);
    ExpectScriptUsedUp();
}

// With readyToFire at 0 no projectile appears, but the rest of the reaction stays: the shooter
// turns, the target's rest is broken and the shooter's own choice ends.
TEST(ComputerStep, ReloadingShooterStillTurnsAndEndsItsChoice) {
    Shooter s;
    s.f.readyToFire = 0;
    test::PlaceAt(*s.game, 3, 100, 30);
    s.game->aiResting[3] = 1;

    ComputerStep(*s.game, kComputer);

    EXPECT_EQ(s.f.pose, kPoseUp);
    EXPECT_EQ(s.game->projectileCount[kComputer], 0);
    EXPECT_EQ(s.game->aiResting[3], 0);
    EXPECT_EQ(s.game->aiResting[kComputer], 0);
    EXPECT_EQ(s.f.aiMoving, 0);
}

// Targets are tested by rising fighter number, and each one in line turns the shooter and asks for
// a shot. Fighter 1 below gets the first projectile and fighter 3 to the left the second, which
// leaves the pose left.
TEST(ComputerStep, SeveralTargetsDrawSeveralShotsAndTheLastSetsThePose) {
    Shooter s;
    s.f.readyToFire = -1;  // rapid fire: every request is granted
    test::PlaceAt(*s.game, 1, 100, 170);  // below: fighter 1 is tested first
    test::PlaceAt(*s.game, 3, 20, 100);   // left

    ComputerStep(*s.game, kComputer);

    ASSERT_EQ(s.game->projectileCount[kComputer], 2);
    EXPECT_EQ(s.game->projectiles[kComputer][1].heading, kPoseDown);
    EXPECT_EQ(s.game->projectiles[kComputer][2].heading, kPoseLeft);
    EXPECT_EQ(s.f.pose, kPoseLeft);
    // Each granted shot takes 1 off a negative value: -1, then -2, then -3.
    EXPECT_EQ(s.f.readyToFire, -3);
}

TEST(ComputerStep, TwoComputerFightersInARowShootEachOther) {
    auto game = Match();
    test::PlaceAt(*game, kComputer, 100, 100);
    test::PlaceAt(*game, 3, 200, 100);
    for (int i : {kComputer, 3}) {
        game->players[i].speed = 10;
        game->players[i].aiMove = 5;
        game->players[i].aiMoving = 1;
        game->aiResting[i] = 1;
    }
    // Difficulty 0 makes a step 0 pixels long, so neither fighter can leave the common row.
    game->difficulty = 0;
    // The first shot breaks fighter 3's rest, so it rolls as a roamer.
    MemScriptRandom({Pick(2, 1, 2), Pick(7, 5, 9), Pick(5, 1, 10), kSentinel});

    // The order matters for the script: this call takes the two rest rolls and wakes fighter 3,
    // whose own call then takes the one roll of a roamer.
    ComputerStep(*game, kComputer);
    ComputerStep(*game, 3);

    EXPECT_EQ(game->players[kComputer].pose, kPoseRight);
    EXPECT_EQ(game->players[3].pose, kPoseLeft);
    EXPECT_EQ(game->projectileCount[kComputer], 1);
    EXPECT_EQ(game->projectileCount[3], 1);
    EXPECT_EQ(game->aiResting[kComputer], 0);
    EXPECT_EQ(game->aiResting[3], 0);
    ExpectScriptUsedUp();
}

}  // namespace
}  // namespace kx
