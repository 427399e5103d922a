/*
 * Presses keys through the in-memory platform and checks what ControlPlayerOne, ControlPlayerTwo
 * and CheatChords make of them. The Controls fixture sets up four fighters in a row; the movement
 * and fire tests of player one hold keys and then call TurnOne, which runs the controls followed
 * by the wall check. Chords builds on the same fixture and runs a table of cheat keys through it.
 * A key that is held stays down until the test releases it, so each later call in that test sees
 * it again.
 */
#include <gtest/gtest.h>

#include "core/cheats.h"
#include "core/controls.h"
#include "input/keyboard_driver.h"
#include "input/scan_codes.h"
#include "platform/memory/memory_backend.h"
#include "support/fixture.h"

namespace kx {
namespace {

class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        game = test::NewGame(4);
        game->playerOne = 1;
        for (int i = 1; i <= 4; ++i) {
            // Fighters 1 to 4 stand at x = 110, 120, 130 and 140, all at y = 100. The positions
            // expected below are these plus or minus the speed of 3.
            test::PlaceAt(*game, i, 10 * i + 100, 100);
            game->players[i].speed = 3;
        }
        KeyDown(*game, -1);
        game->stepPending = 1;
    }
    void Hold(std::initializer_list<int> codes) {
        for (int code : codes) {
            MemPressKey(code);
        }
    }
    // The tail of the turn that follows the controls: the saved position
    // and the WallCheck of the game loop.
    void TurnOne() {
        // The position has to be saved before the controls move the fighter, because WallCheck
        // takes a blocked move back to it.
        game->savedX = game->players[1].x;
        game->savedY = game->players[1].y;
        ControlPlayerOne(*game, 1);
        WallCheck(*game, 1);
    }
    PlayerRecord& one() { return game->players[1]; }
    std::unique_ptr<GameState> game;
};

TEST_F(Controls, LeftAndRightTogetherStayLookLeftAndStepTwice) {
    Hold({scan::kLeft, scan::kRight});
    TurnOne();
    // Both keys act and cancel out: 110 - 3 + 3. Each also advances the step, so it ends at 2 even
    // though stepPending is used up.
    EXPECT_EQ(one().x, 110);
    EXPECT_EQ(one().pose, kPoseLeft);
    EXPECT_EQ(one().step, 2);
    EXPECT_EQ(game->stepPending, 0);
}

TEST_F(Controls, UpAndDownTogetherStayLookUp) {
    Hold({scan::kDown, scan::kUp});
    TurnOne();
    EXPECT_EQ(one().y, 100);
    EXPECT_EQ(one().pose, kPoseUp);
    EXPECT_EQ(one().step, 1);  // only the first vertical key found stepPending set
}

TEST_F(Controls, DiagonalStepsOnceFromTheHorizontalKey) {
    Hold({scan::kRight, scan::kDown});
    TurnOne();
    EXPECT_EQ(one().x, 113);
    EXPECT_EQ(one().y, 103);
    EXPECT_EQ(one().pose, kPoseDown);
    // The horizontal key uses up stepPending, so the vertical key no longer finds it set and adds
    // no second step.
    EXPECT_EQ(one().step, 1);
}

TEST_F(Controls, WalkIntoAWallIsUndoneAndNeverEndsInsideIt) {
    // Wall in column 14 (pixels 130..139); fighter at x = 110 with speed 3
    // reaches 119 and then stops short of the wall.
    game->tileMap[14][11] = 1;
    Hold({scan::kRight});
    int16_t last = one().x;
    // The fighter goes 110, 113, 116, 119. A fourth step would reach 122, past the limit of 120,
    // and is undone as a whole, so the last free pixel is never closed.
    for (int frame = 0; frame < 10; ++frame) {
        TurnOne();
        EXPECT_LE(one().x, 120);
        last = one().x;
    }
    EXPECT_EQ(last, 119);
}

TEST_F(Controls, DiagonalAlongAWallKeepsTheFreePart) {
    // Columns count from 1 and are ten pixels wide, so column 13 covers pixels 120..129. Only the
    // move to the right is taken back; the move down to 103 stays, which shows that the two
    // directions are judged separately.
    game->tileMap[13][11] = 1;  // right next to the fighter at x = 110
    test::PlaceAt(*game, 1, 110, 100);
    Hold({scan::kRight, scan::kDown});
    TurnOne();
    EXPECT_EQ(one().x, 110);
    EXPECT_EQ(one().y, 103);
}

TEST_F(Controls, OpenBorderCellsDoNotStopAFighter) {
    // This is column 32 of a picture 320 pixels wide. Without a wall tile nothing holds the
    // fighter back, and at x = 313 it stands partly beyond the right edge.
    test::PlaceAt(*game, 1, 310, 190);
    Hold({scan::kRight, scan::kDown});
    TurnOne();
    EXPECT_EQ(one().x, 313);
    EXPECT_EQ(one().y, 193);
}

TEST_F(Controls, FourWayVolleyLeavesPoseAndReloads) {
    game->fourWayFire = 1;
    one().pose = kPoseLeft;
    game->projectileSpeed[1] = 1;
    Hold({scan::kSpace, scan::kCtrl});
    TurnOne();
    EXPECT_EQ(one().pose, kPoseLeft);
    // An ordinary volley ends with readyToFire at 0. The next test starts from -1, the value the
    // rapid fire chord sets, and that must survive the shot.
    EXPECT_EQ(one().readyToFire, 0);
}

TEST_F(Controls, RapidFourWayVolleyStaysRapid) {
    game->fourWayFire = 1;
    one().readyToFire = -1;
    Hold({scan::kSpace});
    TurnOne();
    EXPECT_EQ(one().readyToFire, -1);
}

TEST_F(Controls, PlayerTwoKeysMoveAndNeverTouchStepPending) {
    game->tookGame = 1;
    Hold({scan::kD, scan::kS});
    // TurnOne serves only fighter 1, so the position of fighter 2 is saved by hand here.
    game->savedX = game->players[2].x;
    game->savedY = game->players[2].y;
    ControlPlayerTwo(*game, 2);
    EXPECT_EQ(game->players[2].x, 123);
    EXPECT_EQ(game->players[2].y, 103);
    // D and S each advance the step without asking stepPending, so a diagonal counts two where
    // player one's counts one.
    EXPECT_EQ(game->players[2].step, 2);
    EXPECT_EQ(game->stepPending, 1);
}

// The name becomes the end of the test's name, so it must be unique and made of letters, digits or
// underscores. check looks at the game after the chord has acted.
struct ChordCase {
    const char* name;
    int key;
    void (*check)(GameState&);
};

class Chords : public Controls, public ::testing::WithParamInterface<ChordCase> {};

TEST_P(Chords, ActOnlyWithBothPrefixKeysInASinglePcMatch) {
    const ChordCase& c = GetParam();
    Hold({c.key});
    CheatChords(*game, 1);
    EXPECT_EQ(game->shieldOne, 0) << "no prefix, no effect";
    // The chord key is already down when the prefix keys join it; the order in which the three go
    // down does not matter.
    Hold({scan::kCheatPrefixFirst, scan::kCheatPrefixSecond});
    game->linked = 1;
    TurnOne();
    EXPECT_EQ(game->shieldOne, 0) << "linked, no effect";
    EXPECT_EQ(game->players[2].pose, kPoseDown);
    game->linked = 0;
    // All three keys are still held, so clearing linked is the only change between the turn that
    // did nothing and this one.
    TurnOne();
    c.check(*game);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Chords,
    ::testing::Values(
        ChordCase{"Shield", scan::kI, [](GameState& g) { EXPECT_EQ(g.shieldOne, -1); }},
        ChordCase{"Rapid", scan::kF, [](GameState& g) { EXPECT_EQ(g.players[1].readyToFire, -1); }},
        ChordCase{"FourWay", scan::kA, [](GameState& g) { EXPECT_EQ(g.fourWayFire, 1); }},
        ChordCase{"Explode", scan::kE, [](GameState& g) { EXPECT_EQ(g.players[1].explode, 1); }},
        ChordCase{"PassWalls", scan::kX, [](GameState& g) { EXPECT_EQ(g.players[1].explodePassWalls, 1); }},
        ChordCase{"Digit3", scan::kDigit1 + 2,
                  [](GameState& g) {
                      EXPECT_EQ(g.players[3].pose, kPoseDying);
                      // PendingKill takes the victim first and then the fighter who gets the
                      // credit. kDigit1 + 2 is the key 3, so fighter 3 dies and fighter 1 is
                      // credited.
                      EXPECT_EQ(PendingKill(g, 3, 1), 1);
                      EXPECT_EQ(g.players[2].pose, kPoseDown);
                  }},
        ChordCase{"DigitBeyondMaxPlayers", scan::kDigit1 + 4,
                  [](GameState& g) {
                      // kDigit1 + 4 is the key 5, one more than the four fighters of this match,
                      // so nobody may be hit.
                      for (int i = 1; i <= 4; ++i) {
                          EXPECT_NE(g.players[i].pose, kPoseDying);
                      }
                  }},
        ChordCase{"OwnDigit", scan::kDigit1,
                  [](GameState& g) {
                      EXPECT_EQ(g.players[1].pose, kPoseDying);
                      EXPECT_EQ(PendingKill(g, 1, 1), 1);
                  }},
        ChordCase{"Massacre", scan::kM,
                  [](GameState& g) {
                      // Unlike the digit for its own number, this chord spares the fighter who
                      // uses it.
                      EXPECT_NE(g.players[1].pose, kPoseDying);
                      for (int i = 2; i <= 4; ++i) {
                          EXPECT_EQ(g.players[i].pose, kPoseDying);
                          EXPECT_EQ(PendingKill(g, i, 1), 1);
                      }
                  }}),
    [](const ::testing::TestParamInfo<ChordCase>& param) { return std::string(param.param.name); });

// A quick chord: both Shifts held when the chord is read, then M tapped and
// every key let go before the next read. The tap was made with both Shifts
// down, so it counts; a tap without them does not.
TEST_F(Controls, AChordKeyTappedWhileBothPrefixKeysWereHeldActsAfterTheyAreLetGo) {
    Hold({scan::kCheatPrefixFirst, scan::kCheatPrefixSecond});
    CheatChords(*game, 1);
    MemPressKey(scan::kM);
    MemReleaseKey(scan::kM);
    MemReleaseKey(scan::kCheatPrefixSecond);
    MemReleaseKey(scan::kCheatPrefixFirst);
    // A tap outlives one ageing and is gone after two, as the next test shows.
    AgeKeyPresses(*game);  // the next frame
    CheatChords(*game, 1);
    for (int i = 2; i <= 4; ++i) {
        EXPECT_EQ(game->players[i].pose, kPoseDying) << i;
    }
}

TEST_F(Controls, AChordKeyTappedWithOnePrefixKeyOrAfterThePrefixDoesNothing) {
    // Two wrong orders are tried. First M is tapped with one prefix key down; later M is tapped
    // after both prefix keys were held and let go. Neither may kill anybody.
    Hold({scan::kCheatPrefixFirst});
    CheatChords(*game, 1);
    MemPressKey(scan::kM);
    MemReleaseKey(scan::kM);
    MemReleaseKey(scan::kCheatPrefixFirst);
    CheatChords(*game, 1);
    // The first tap must be forgotten before both prefix keys go down, or the chord read next
    // could still find it.
    AgeKeyPresses(*game);
    AgeKeyPresses(*game);  // the tap is forgotten
    Hold({scan::kCheatPrefixFirst, scan::kCheatPrefixSecond});
    CheatChords(*game, 1);
    MemReleaseKey(scan::kCheatPrefixSecond);
    MemReleaseKey(scan::kCheatPrefixFirst);
    MemPressKey(scan::kM);
    MemReleaseKey(scan::kM);
    CheatChords(*game, 1);
    for (int i = 2; i <= 4; ++i) {
        EXPECT_NE(game->players[i].pose, kPoseDying) << i;
    }
}

TEST_F(Controls, SpeedChordStepsOncePerFrameAndSnapsToTheGrid) {
    one().speed = 1;
    test::PlaceAt(*game, 1, 47, 123);
    Hold({scan::kCheatPrefixFirst, scan::kCheatPrefixSecond, scan::kS});
    // With the keys held, each call moves one place up the row 1, 2, 5, 10 and stays at 10. By
    // then the position has dropped to multiples of ten: 47 to 40 and 123 to 120.
    const int16_t expected[] = {2, 5, 10, 10};
    for (int16_t speed : expected) {
        CheatChords(*game, 1);
        EXPECT_EQ(one().speed, speed);
    }
    EXPECT_EQ(one().x, 40);
    EXPECT_EQ(one().y, 120);
    // 3 is not in that row, so the chord has no next value for it and leaves it alone.
    one().speed = 3;
    CheatChords(*game, 1);
    EXPECT_EQ(one().speed, 3);
}

TEST_F(Controls, ProjectileSpeedChordSteps) {
    game->projectileSpeed[1] = 2;
    Hold({scan::kCheatPrefixFirst, scan::kCheatPrefixSecond, scan::kB});
    CheatChords(*game, 1);
    EXPECT_EQ(game->projectileSpeed[1], 5);
}

}  // namespace
}  // namespace kx
