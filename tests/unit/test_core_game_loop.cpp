/*
 * Runs whole frames and matches on the in-memory platform and checks who gets a turn, what is
 * shown and how many ticks pass. Each test starts from QuietGame, whose fighters do not disturb
 * one another, and then presses keys at once or schedules them for a tick. RunFrame gives the
 * fighters their turns in order, judges lethal colours by the picture still on display, and then
 * waits for the clock. It returns true to go on and false after Esc; the end of the match time
 * comes as a MatchOver exception instead.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/game_loop.h"
#include "input/keyboard_driver.h"
#include "input/scan_codes.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/memory/memory_backend.h"
#include "state/errors.h"
#include "support/fixture.h"

namespace kx {
namespace {

// A quiet match: computer fighters that cannot move (difficulty 0), spread
// out so that nobody is aligned with anybody.
std::unique_ptr<GameState> QuietGame(int fighters) {
    auto game = test::NewGame(fighters);
    game->playerOne = 1;
    for (int i = 1; i <= fighters; ++i) {
        // Fighter 1 stands at (27, 44), fighter 2 at (47, 57) and so on: 20 pixels across and 13
        // down from one to the next.
        test::PlaceAt(*game, i, 20 * i + 7, 13 * i + 31);
        game->players[i].speed = 2;
    }
    KeyDown(*game, -1);
    return game;
}

TEST(GameLoop, EscDuringTheSecondTurnEndsTheFrameThere) {
    auto game = QuietGame(4);
    for (int i = 1; i <= 4; ++i) {
        // No fighter stands at -99. A turn that is carried out sets oldX to the fighter's x, so a
        // value still at -99 shows that the turn never came.
        game->players[i].oldX = -99;
    }
    // A pause in the first turn lets the clock run; Esc goes down as it
    // ends, so the second fighter's turn finds it.
    MemPressKey(scan::kP);
    // P has to come up before it can go down again, since only a new press ends the pause. Esc
    // follows one tick later, during the wait on leaving it.
    MemScheduleKey(1, scan::kP, false);
    MemScheduleKey(2, scan::kP, true);
    MemScheduleKey(3, scan::kEsc, true);
    EXPECT_FALSE(RunFrame(*game));
    EXPECT_EQ(game->players[1].oldX, game->players[1].x);
    EXPECT_EQ(game->players[2].oldX, game->players[2].x);
    EXPECT_EQ(game->players[3].oldX, -99);
    EXPECT_EQ(game->players[4].oldX, -99);
    EXPECT_FALSE(game->driverInstalled);
    // Nothing more was shown: the display holds only the pause text.
    EXPECT_EQ(DisplayReadPixel(game->players[1].x + 5, game->players[1].y + 5), 0);
}

TEST(GameLoop, LethalColourOnTheShownPictureKillsAndCreditsTheExplosionOwner) {
    auto game = QuietGame(3);
    game->explodeTileFirst = 35;
    game->explodeTileLast = 39;
    test::PlaceAt(*game, 2, 50, 50);
    game->explosionCount = 3;
    // The last number is the owner. Explosions 1 and 3 lie in the cell of fighter 2, so fighters 3
    // and 1 are both credited with the kill.
    game->explosions[1] = Explosion{50, 50, 0, 3};
    game->explosions[2] = Explosion{60, 50, 0, 2};  // the next cell: no credit
    game->explosions[3] = Explosion{50, 50, 0, 1};
    // The display still shows the previous frame: colour 90 under a probe.
    DisplayPlot(56, 51, 90);
    // playerOne stands on a lethal pixel too, but its shield protects it.
    game->shieldOne = 10;
    DisplayPlot(game->players[1].x + 1, game->players[1].y + 1, 92);
    ASSERT_TRUE(RunFrame(*game));
    EXPECT_EQ(game->players[2].pose, kPoseDying);
    EXPECT_EQ(PendingKill(*game, 2, 3), 1);
    EXPECT_EQ(PendingKill(*game, 2, 1), 1) << "every owner in the cell is credited";
    EXPECT_EQ(PendingKill(*game, 2, 2), 0);
    EXPECT_NE(game->players[1].pose, kPoseDying);
    EXPECT_NE(game->players[3].pose, kPoseDying);
}

// Both fighters stand on a lethal pixel, and each row tells which shield is up and who dies. A
// shield of -1 does not run out.
struct ShieldCase {
    const char* name;
    int16_t tookGame;
    int16_t shieldOne;
    int16_t shieldTwo;
    bool oneDies;
    bool twoDies;
};

class ShieldedFromLethalColours : public ::testing::TestWithParam<ShieldCase> {};

TEST_P(ShieldedFromLethalColours, OnlyTheLocalShieldsProtect) {
    const ShieldCase& c = GetParam();
    auto game = QuietGame(2);
    game->playerTwo = 2;
    game->tookGame = c.tookGame;
    // Exactly one of the two modes is on in each row: two players at one PC, or a linked match.
    game->linked = static_cast<int16_t>(c.tookGame == 0);
    game->shieldOne = c.shieldOne;
    game->shieldTwo = c.shieldTwo;
    for (int i = 1; i <= 2; ++i) {
        DisplayPlot(game->players[i].x + 6, game->players[i].y + 6, 90);
    }
    // A linked match would wait for the other side at the end of the frame;
    // the turns are all that matter here.
    if (c.tookGame == 0) {
        // No link channel is attached, so the exchange at the end stops with an error. The turns
        // have run by then, and the poses can still be compared.
        EXPECT_THROW(RunFrame(*game), FatalError);
    } else {
        ASSERT_TRUE(RunFrame(*game));
    }
    EXPECT_EQ(game->players[1].pose == kPoseDying, c.oneDies);
    EXPECT_EQ(game->players[2].pose == kPoseDying, c.twoDies);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShieldedFromLethalColours,
    ::testing::Values(ShieldCase{"EndlessShieldOne", 1, -1, 0, false, true},
                      ShieldCase{"HotSeatShieldTwo", 1, 0, 5, true, false},
                      ShieldCase{"LinkedShieldTwoDoesNotProtect", 0, 0, 5, true, true}),
    [](const ::testing::TestParamInfo<ShieldCase>& param) { return std::string(param.param.name); });

TEST(GameLoop, DyingOrFrozenPlayerOneIgnoresItsKeys) {
    // The braces give the plain numbers the type of kPoseDying. A range for over a list of mixed
    // types would not compile.
    for (int16_t pose : {kPoseDying, int16_t{35}, int16_t{36}, int16_t{39}}) {
        auto game = QuietGame(1);
        PlayerRecord& one = game->players[1];
        one.pose = pose;
        one.freezeTimer = 100;
        one.explode = 1;
        const int16_t x = one.x;
        const int16_t y = one.y;
        // With these keys a fighter free to act would move right and down and fire, so an
        // unchanged position and no projectile show that none was obeyed.
        MemPressKey(scan::kRight);
        MemPressKey(scan::kDown);
        MemPressKey(scan::kSpace);
        ASSERT_TRUE(RunFrame(*game));
        EXPECT_EQ(one.x, x) << pose;
        EXPECT_EQ(one.y, y) << pose;
        EXPECT_EQ(game->projectileCount[1], 0) << pose;
    }
}

TEST(GameLoop, HotSeatPacesByTheClockEvenWhenLinkedIsSet) {
    auto game = QuietGame(2);
    game->tookGame = 1;
    game->linked = 1;
    game->master = 1;
    game->playerTwo = 2;
    // No link channel exists: an exchange would stop the program.
    ASSERT_TRUE(RunFrame(*game));
    // One tick is the clock's pace for a frame, so tookGame wins over linked when both are set.
    EXPECT_EQ(MemCurrentTick(), 1);
}

TEST(GameLoop, FighterPictureNumberWrapsLikeEveryNumber) {
    // Values as the link may deliver them for the remote fighter.
    auto game = QuietGame(2);
    game->players[2].pose = -32768;
    // -32768 and -32754 add up to -65522, and 65536 more gives 14. Picture 14 shows as colour 114
    // below.
    game->players[2].step = -32754;  // the sum wraps round to 14
    ASSERT_TRUE(RunFrame(*game));
    EXPECT_EQ(DisplayReadPixel(game->players[2].oldX + 5, game->players[2].oldY + 5), 114);
}

TEST(GameLoop, OnlyPlayerOnePicksUpThePopUp) {
    auto game = QuietGame(2);
    game->popUpPicture = 33;
    game->popUpTimer = 100;
    game->popUpX = 50;
    game->popUpY = 50;
    test::PlaceAt(*game, 2, 50, 50);
    ASSERT_TRUE(RunFrame(*game));
    // The timer only lost its one count for this frame. Fighter 2 stands right on the pop-up, and
    // the pop-up is still there.
    EXPECT_EQ(game->popUpTimer, 99);
    EXPECT_EQ(game->shieldOne, 0);

    test::PlaceAt(*game, 1, 52, 47);  // probes at (53..58, 48..53) reach the cell
    ASSERT_TRUE(RunFrame(*game));
    // Taking the pop-up sets its timer to 0 at once instead of letting it run down.
    EXPECT_EQ(game->popUpTimer, 0);
    EXPECT_EQ(game->shieldOne, 199);  // 200, less this frame's countdown
}

TEST(GameLoop, HotSeatStandingPictureFollowsTheFighterOrder) {
    auto game = QuietGame(2);
    game->tookGame = 1;
    game->playerTwo = 2;
    // D belongs to playerTwo, here fighter 2, whose turn comes after that of playerOne.
    MemPressKey(scan::kD);
    ASSERT_TRUE(RunFrame(*game));
    EXPECT_EQ(game->players[2].step, 1);
    MemReleaseKey(scan::kD);
    ASSERT_TRUE(RunFrame(*game));
    EXPECT_EQ(game->players[1].step, 0) << "playerOne stands";
    EXPECT_EQ(game->players[2].step, 1) << "playerTwo keeps its walking picture";
}

TEST(GameLoop, HotSeatWithPlayerTwoFirstAlwaysStands) {
    auto game = QuietGame(2);
    game->tookGame = 1;
    game->playerOne = 2;
    game->playerTwo = 1;
    MemPressKey(scan::kD);
    MemPressKey(scan::kDown);
    const int16_t y = game->players[2].y;
    ASSERT_TRUE(RunFrame(*game));
    // D is held as in the first frame of the test above, where the step ended at 1. Here playerTwo
    // is fighter 1 and has its turn first, and its step is back at 0 by the end of the same frame.
    EXPECT_EQ(game->players[1].step, 0);
    EXPECT_EQ(game->players[2].y, y + 2);
    EXPECT_EQ(game->players[2].step, 0) << "vertical keys never advance it";
}

// Events of the same tick act in the order of the list, so a press and a release at tick 9 make a
// tap.
struct TimedKey {
    int64_t tick;
    int code;
    bool down;
};

// Runs stands for true from RunFrame, Esc for false, and Timer for a MatchOver thrown out of it.
enum class FrameEnd { Runs, Esc, Timer };

struct PauseCase {
    const char* name;
    std::vector<TimedKey> keys;
    FrameEnd end;
    int64_t tick;  // when the frame ended
};

// Two fighters, so that P and Esc are tested twice in the frame. A pause
// costs a wait on entry and one on leaving; the frame's own wait follows.
TEST(GameLoop, PTogglesThePauseOnPresses) {
    // The press that ends the pause fixes the result: at tick 20, leaving takes the clock to 21
    // and the frame's own wait to 22. Likewise 40 gives 42 and 9 gives 11. Esc ends the frame at
    // its own tick, with neither wait added.
    const PauseCase cases[] = {
        {"tap, then tap again", {{0, scan::kP, true}, {1, scan::kP, false}, {20, scan::kP, true}, {21, scan::kP, false}},
         FrameEnd::Runs, 22},
        {"held, then let go and pressed", {{0, scan::kP, true}, {30, scan::kP, false}, {40, scan::kP, true}},
         FrameEnd::Runs, 42},
        {"a tap while paused between two looks at P",
         {{0, scan::kP, true}, {1, scan::kP, false}, {9, scan::kP, true}, {9, scan::kP, false}},
         FrameEnd::Runs, 11},
        {"no P at all", {}, FrameEnd::Runs, 1},
        {"Esc while paused", {{0, scan::kP, true}, {1, scan::kP, false}, {9, scan::kEsc, true}}, FrameEnd::Esc, 9},
        {"Esc tapped while P is held", {{0, scan::kP, true}, {5, scan::kEsc, true}, {5, scan::kEsc, false}},
         FrameEnd::Esc, 5},
        {"the timer during the pause", {{0, scan::kP, true}, {1, scan::kP, false}}, FrameEnd::Timer, 55},
    };
    for (const PauseCase& c : cases) {
        // The ticks in the table are absolute, so each case needs a clock that starts at 0 along
        // with its new game.
        auto game = QuietGame(2);
        for (const TimedKey& key : c.keys) {
            MemScheduleKey(key.tick, key.code, key.down);
        }
        // The clock runs at about 18.2 ticks a second, so 3 seconds are 54.6 ticks and the 55th is
        // the first one past the end. The other cases are over by tick 42.
        ArmMatchTimer(3);  // runs out at tick 55
        game->matchTimerArmed = true;
        FrameEnd end = FrameEnd::Runs;
        try {
            if (!RunFrame(*game)) {
                end = FrameEnd::Esc;
            }
        } catch (const MatchOver&) {
            end = FrameEnd::Timer;
        }
        EXPECT_EQ(end, c.end) << c.name;
        EXPECT_EQ(MemCurrentTick(), c.tick) << c.name;
        // Only Esc removes the keyboard driver inside the frame; when the timer ends the match it
        // is still installed.
        EXPECT_EQ(game->driverInstalled, c.end != FrameEnd::Esc) << c.name;
    }
}

TEST(GameLoop, HeldPauseKeyPausesOnlyOnce) {
    auto game = QuietGame(2);
    MemPressKey(scan::kP);
    MemScheduleKey(1, scan::kP, false);
    MemScheduleKey(2, scan::kP, true);
    ASSERT_TRUE(RunFrame(*game));
    // The second press at tick 2 ends the pause, leaving it takes until 3, and the frame's wait
    // until 4.
    EXPECT_EQ(MemCurrentTick(), 4);
    // Still held: the next frames run at full speed.
    ASSERT_TRUE(RunFrame(*game));
    ASSERT_TRUE(RunFrame(*game));
    // Two frames took two ticks with P still down, so a held key starts no new pause.
    EXPECT_EQ(MemCurrentTick(), 6);
}

TEST(GameLoop, TimerEndsTheMatchDuringThePauseWithTheTextShowing) {
    auto game = QuietGame(1);
    game->matchSeconds = 1;
    MemPressKey(scan::kP);
    MemScheduleKey(1, scan::kP, false);
    // RunFrame does not start the match timer itself, so the test arms it. GameLoop, used further
    // down, needs only matchSeconds.
    ArmMatchTimer(1);
    game->matchTimerArmed = true;
    EXPECT_THROW(RunFrame(*game), MatchOver);
    EXPECT_LE(MemCurrentTick(), 20);
    int letterPixels = 0;
    // The text is six letters of 8 by 8 pixels from x = 136 on. Each letter has its own colour: at
    // x = 160 it is 136 + 24 / 8 = 139.
    for (int y = 72; y < 80; ++y) {
        for (int x = 136; x < 184; ++x) {
            const int v = DisplayReadPixel(x, y);
            if (v >= 136 && v <= 141) {
                EXPECT_EQ(v, 136 + (x - 136) / 8) << x << "," << y;
                ++letterPixels;
            }
        }
    }
    // Pixels outside the strokes are passed over above, so without this count an empty area would
    // pass.
    EXPECT_GT(letterPixels, 30);
}

TEST(GameLoop, DelayHoldsUntilTheNextTick) {
    auto game = QuietGame(0);
    // A hundredth of a second is shorter than a tick of about 55 ms, yet the wait lasts until the
    // clock has moved on by a whole one.
    Delay(*game, 0.01f);
    EXPECT_EQ(MemCurrentTick(), 1);
    Delay(*game, 0.01f);
    EXPECT_EQ(MemCurrentTick(), 2);
}

TEST(GameLoop, FramesRunWithoutFightersAndAnimateTilesEveryThirdFrame) {
    auto game = QuietGame(0);
    game->animatedTileCount = 1;
    game->animatedTilesX[1] = 0;
    game->animatedTilesY[1] = 0;
    // The first picture shows for two frames and the next two for three each, because the change
    // falls on the third, sixth and ninth frame. After 126 the row starts again at 124.
    const int expected[] = {124, 124, 125, 125, 125, 126, 126, 126, 124};
    for (int colour : expected) {
        ASSERT_TRUE(RunFrame(*game));
        // The page is stored row by row, 320 pixels to a row, so this is the pixel at (1, 1).
        EXPECT_EQ((*game->backgroundPage)[1 * 320 + 1], colour);
        EXPECT_EQ(DisplayReadPixel(1, 1), colour);
        EXPECT_EQ(DisplayReadPixel(0, 0), 0) << "drawn one pixel right and down";
    }
}

TEST(GameLoop, MatchTimerEndsTheLoopAfterItsSeconds) {
    auto game = QuietGame(2);
    game->matchSeconds = 1;
    EXPECT_THROW(GameLoop(*game), MatchOver);
    // One second is about 18.2 ticks. The range leaves room for the frame in which the end is
    // noticed.
    EXPECT_GE(MemCurrentTick(), 18);
    EXPECT_LE(MemCurrentTick(), 20);
}

TEST(GameLoop, MatchOfLessThanOneSecondIsRefused) {
    auto game = QuietGame(1);
    game->matchSeconds = 0;
    // Zero seconds is refused with a FatalError, not treated as a match that is over at once,
    // which would be a MatchOver.
    EXPECT_THROW(GameLoop(*game), FatalError);
}

TEST(GameLoop, EscTappedBetweenTwoFramesEndsTheMatchAlsoWithoutFighters) {
    // Esc is looked at in the fighters' turns, so a match with none shows that it is also found
    // outside them.
    for (int fighters : {0, 2}) {
        auto game = QuietGame(fighters);
        ASSERT_TRUE(RunFrame(*game));
        MemPressKey(scan::kEsc);
        // The key is up again before the frame starts, so it is the remembered tap that must end
        // the match, not a held key.
        MemReleaseKey(scan::kEsc);
        EXPECT_FALSE(RunFrame(*game)) << fighters;
        EXPECT_FALSE(game->driverInstalled) << fighters;
    }
}

TEST(GameLoop, AKeyTappedFramesBeforeItIsAskedAboutDoesNotAct) {
    auto game = QuietGame(3);
    MemPressKey(scan::kM);
    MemReleaseKey(scan::kM);
    // Two frames are enough to forget the tap of M. At the end of the test a tap made just before
    // the frame still counts.
    ASSERT_TRUE(RunFrame(*game));
    ASSERT_TRUE(RunFrame(*game));
    // The cheat's third key is read only while both Shift keys are held.
    MemPressKey(scan::kCheatPrefixFirst);
    MemPressKey(scan::kCheatPrefixSecond);
    ASSERT_TRUE(RunFrame(*game));
    EXPECT_NE(game->players[2].pose, kPoseDying);
    // Tapped since the frame before, it counts.
    MemPressKey(scan::kM);
    MemReleaseKey(scan::kM);
    ASSERT_TRUE(RunFrame(*game));
    EXPECT_EQ(game->players[2].pose, kPoseDying);
}

TEST(GameLoop, ClosingTheWindowEndsAMatchWithoutFighters) {
    auto game = QuietGame(0);
    // With 100 seconds on the timer, only the request to quit can be what ends this match.
    game->matchSeconds = 100;
    MemRequestQuit();
    EXPECT_THROW(GameLoop(*game), MatchOver);
}

}  // namespace
}  // namespace kx
