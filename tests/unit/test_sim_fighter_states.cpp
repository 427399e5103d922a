/*
 * Steps a three-fighter game through UpdateFighterStates and PlaceFighters and checks walking,
 * freezing, death and return, scoring, gore and pop-ups. Random draws are scripted: a test queues
 * the uniform values in the order the code asks for them, often with a sentinel behind, and a last
 * draw that yields the sentinel proves the count exact. A changed number or order of draws can
 * thus fail a test whose visible result is the same. While a fighter dies its step climbs and then
 * falls by deathDirection; the tests move the step themselves, as the game's driver does.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/memory/memory_backend.h"
#include "platform/random.h"
#include "sim/fighter_states.h"
#include "support/fixture.h"

namespace kx {
namespace {

// The uniform value that makes RandomRange(a, b) give k.
double Pick(int k, int a, int b) { return (k - a + 0.5) / (b - a + 1); }

// Scripts the random cell search to try the given cells in turn.
void ScriptCells(const std::vector<std::pair<int, int>>& cells) {
    std::vector<double> values;
    for (const auto& [column, row] : cells) {
        // The search draws the column first. Column 5 becomes (5 - 1 + 0.5) / 32 = 0.140625, the
        // middle of its slot, so rounding cannot tip it into a neighbour.
        values.push_back(Pick(column, 1, 32));
        values.push_back(Pick(row, 1, 20));
    }
    MemScriptRandom(values);
}

// After the scripted values, the next draw shows whether they were all used
// and nothing more.
constexpr double kSentinel = 0.123;
// Queued behind the values already scripted, so it has to be the last script call before the code
// under test runs.
void ScriptSentinel() { MemScriptRandom({kSentinel}); }

class FighterStates : public ::testing::Test {
protected:
    void SetUp() override {
        game = test::NewGame(3);
        game->playerOne = 1;
        // Fighters count from 1 and stand at x 30, 60 and 90. Later tests rely on fighter 2
        // starting at (60, 50).
        for (int i = 1; i <= 3; ++i) {
            test::PlaceAt(*game, i, 30 * i, 50, kPoseRight);
        }
    }
    PlayerRecord& fighter(int i) { return game->players[i]; }
    std::unique_ptr<GameState> game;
};

struct StepCase {
    int16_t pose;
    int16_t step;
    int16_t stepAfter;
};

class WalkingStep : public FighterStates, public ::testing::WithParamInterface<StepCase> {};

TEST_P(WalkingStep, WrapsBackToTheFirstWalkingPicture) {
    fighter(2).pose = GetParam().pose;
    fighter(2).step = GetParam().step;
    // Keeps the frozen case alive: the timer falls to 9 in this update, while reaching 0 would
    // start the dying pose.
    fighter(2).freezeTimer = 10;
    UpdateFighterStates(*game);
    EXPECT_EQ(fighter(2).step, GetParam().stepAfter);
    EXPECT_EQ(fighter(2).pose, GetParam().pose);
}

// Sideways walks have steps up to 6 and vertical ones up to 4, so 7 and 5 are the first that wrap.
// Poses 30 and 35 keep even step 9.
INSTANTIATE_TEST_SUITE_P(Poses, WalkingStep,
                         ::testing::Values(StepCase{kPoseRight, 7, 1}, StepCase{kPoseRight, 6, 6},
                                           StepCase{kPoseLeft, 7, 1}, StepCase{kPoseDown, 5, 1},
                                           StepCase{kPoseDown, 4, 4}, StepCase{kPoseUp, 5, 1},
                                           StepCase{38, 3, 0},  // frozen shows step 0
                                           StepCase{30, 9, 9}, StepCase{35, 9, 9}));

// One frame as the game loop gives it to a computer fighter in the dying
// pose: drawn with pose + step, then the driver's step, then the update.
int DyingFrame(GameState& game, int p) {
    PlayerRecord& f = game.players[p];
    // Taken before the step moves, because the game draws a fighter ahead of its driver and
    // update.
    const int drawn = f.pose + f.step;
    if (f.pose == kPoseDying) {
        f.step = static_cast<int16_t>(f.step + game.deathDirection[p]);
    }
    UpdateFighterStates(game);
    return drawn;
}

TEST_F(FighterStates, DeathByAHitRunsItsCourseAndReturnsFacingDown) {
    game->bloodGore = 2;
    fighter(2).pose = kPoseDying;  // as a projectile hit leaves it
    fighter(2).step = 0;
    PendingKill(*game, 2, 3) = 1;
    // The three splashes of the first dying frame, and no gore after it.
    MemScriptRandom(std::vector<double>(9, 0.5));
    ScriptCells({{5, 7}});
    ScriptSentinel();

    std::vector<int> drawn;
    std::vector<int> xs;
    // Step 0 is drawn in frame 1 and step 8 in frame 9. The update of frame 8 sees step 8, moves
    // the fighter and turns the direction; that of frame 16 sees step 0 and ends the death, so
    // frame 17 draws the standing pose.
    for (int frame = 1; frame <= 17; ++frame) {
        xs.push_back(fighter(2).x);
        drawn.push_back(DyingFrame(*game, 2));
        if (frame == 15) {
            EXPECT_EQ(fighter(3).score, 0) << "scored before the return";
        }
    }

    EXPECT_EQ(drawn, (std::vector<int>{23, 24, 25, 26, 27, 28, 29, 30, 31, 30, 29, 28, 27, 26,
                                       25, 24, 14}));
    // The jump comes with the update of the eighth frame.
    EXPECT_EQ(xs[7], 60);
    // Positions are noted before each frame runs, so index 8 is the first after the eighth update.
    // Cell (5, 7) is pixel (40, 60): one less, times ten.
    EXPECT_EQ(xs[8], 40);
    EXPECT_EQ(fighter(2).y, 60);
    EXPECT_EQ(fighter(2).pose, kPoseDown);
    EXPECT_EQ(fighter(2).step, 0);
    // Back to forward, or the next death would begin by running backwards.
    EXPECT_EQ(game->deathDirection[2], 1);
    EXPECT_EQ(fighter(3).score, 1);
    EXPECT_EQ(PendingKill(*game, 2, 3), 0);
    EXPECT_EQ(RandomUniform(), kSentinel);
}

TEST_F(FighterStates, FrozenFighterDiesInThe200thUpdate) {
    fighter(2).pose = 37;
    fighter(2).freezeTimer = 200;
    // These 199 updates take the timer from 200 to 1; the next one kills.
    for (int n = 1; n < 200; ++n) {
        UpdateFighterStates(*game);
    }
    EXPECT_EQ(fighter(2).pose, 37);
    EXPECT_EQ(fighter(2).freezeTimer, 1);
    UpdateFighterStates(*game);
    EXPECT_EQ(fighter(2).pose, kPoseDying);
    EXPECT_EQ(fighter(2).step, 0);
    EXPECT_EQ(fighter(2).freezeTimer, -50);
}

TEST_F(FighterStates, ReturnResetsTheFighterAndArmsPlayerOnesShield) {
    // With tookGame set, playerTwo gets its fire and shield back here too. The linked test below
    // leaves it unset, and there both stay as they were.
    game->tookGame = 1;
    game->playerTwo = 2;
    game->fourWayFire = 1;
    for (int i = 1; i <= 3; ++i) {
        fighter(i).pose = kPoseDying;
        fighter(i).step = 1;
        fighter(i).readyToFire = -1;
        fighter(i).freezeTimer = -50;
        game->aiResting[i] = 1;
    }
    UpdateFighterStates(*game);  // first dying frame
    EXPECT_EQ(game->fourWayFire, 0);
    EXPECT_EQ(fighter(1).readyToFire, 0);
    EXPECT_EQ(fighter(2).readyToFire, -1);  // only playerOne loses its fire here

    for (int i = 1; i <= 3; ++i) {
        // Step 0 with a backward direction is the end of the reappearing run, which triggers the
        // return.
        fighter(i).step = 0;
        game->deathDirection[i] = -1;
    }
    UpdateFighterStates(*game);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(fighter(i).pose, kPoseDown);
        EXPECT_EQ(fighter(i).freezeTimer, 0);
        EXPECT_EQ(game->aiResting[i], 0);
        EXPECT_EQ(game->deathDirection[i], 1);
    }
    EXPECT_EQ(fighter(1).readyToFire, 1);
    EXPECT_EQ(fighter(2).readyToFire, 1);
    // Fighter 3 is neither playerOne nor playerTwo, so its return leaves readyToFire alone.
    EXPECT_EQ(fighter(3).readyToFire, -1);
    EXPECT_EQ(game->shieldOne, 50);
    EXPECT_EQ(game->shieldTwo, 50);
}

TEST_F(FighterStates, LinkedPlayerTwoReturnsWithoutLocalShield) {
    game->playerTwo = 2;
    game->shieldTwo = 7;
    fighter(2).pose = kPoseDying;
    fighter(2).readyToFire = 0;
    game->deathDirection[2] = -1;
    UpdateFighterStates(*game);
    EXPECT_EQ(fighter(2).pose, kPoseDown);
    EXPECT_EQ(fighter(2).readyToFire, 0);
    EXPECT_EQ(game->shieldTwo, 7);
}

TEST_F(FighterStates, AnyReturnScoresEveryPendingKill) {
    PendingKill(*game, 1, 1) = 1;  // fighter 1 blew itself up
    PendingKill(*game, 1, 3) = 1;  // and fighter 3 hit it as well
    PendingKill(*game, 2, 3) = 1;
    fighter(3).score = 4;
    fighter(2).pose = kPoseDying;  // someone else entirely returns
    // Step is still 0, so this direction makes fighter 2 return in the coming update.
    game->deathDirection[2] = -1;

    UpdateFighterStates(*game);

    // Killing oneself costs a point. Fighter 3 goes from 4 to 6 for its two kills, though neither
    // victim is the one whose return settles the score.
    EXPECT_EQ(fighter(1).score, -1);
    EXPECT_EQ(fighter(2).score, 0);
    EXPECT_EQ(fighter(3).score, 6);
    for (int v = 0; v <= 3; ++v) {
        for (int k = 0; k <= 3; ++k) {
            EXPECT_EQ(PendingKill(*game, v, k), 0);
        }
    }
}

TEST_F(FighterStates, CoopPartnersCollapseOntoEachOthersCell) {
    game->coop = 1;
    game->playerTwo = 2;
    test::PlaceAt(*game, 1, 12, 34, kPoseDying);
    test::PlaceAt(*game, 2, 47, 123, kPoseDying);
    test::PlaceAt(*game, 3, 0, 0, kPoseDying);
    for (int i = 1; i <= 3; ++i) {
        // Step 8 is the turning point of a death, where the fighter changes its place.
        fighter(i).step = 8;
    }
    // Each search still draws its random cell, then the partner's wins.
    ScriptCells({{5, 7}, {6, 8}, {9, 9}});
    ScriptSentinel();

    UpdateFighterStates(*game);

    // The partner's position is cut down to its cell: (47, 123) becomes (40, 120), not the (40,
    // 60) of the drawn cell.
    EXPECT_EQ(std::tie(fighter(1).x, fighter(1).y), std::make_tuple(40, 120));
    // Fighter 1 has moved by the time fighter 2 takes its partner's place.
    EXPECT_EQ(std::tie(fighter(2).x, fighter(2).y), std::make_tuple(40, 120));
    EXPECT_EQ(std::tie(fighter(3).x, fighter(3).y), std::make_tuple(80, 80));
    EXPECT_EQ(RandomUniform(), kSentinel);
}

TEST_F(FighterStates, CoopPartnerThatIsNoFighterLeavesTheRandomCell) {
    game->coop = 1;
    game->playerTwo = 9;  // beyond maxPlayers
    test::PlaceAt(*game, 1, 12, 34, kPoseDying);
    fighter(1).step = 8;
    ScriptCells({{5, 7}});
    UpdateFighterStates(*game);
    EXPECT_EQ(std::tie(fighter(1).x, fighter(1).y), std::make_tuple(40, 60));
}

// Gore: every stamp is a one-pixel picture, so each lands on its own pixel.
class Gore : public FighterStates, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        // Creates the game, so it must run before any picture is set.
        FighterStates::SetUp();
        SpriteBank& tiles = game->spriteBanks[0];
        test::SetPicture(tiles, 27, {"P"});
        // Pictures 28 to 31 get the colours a to d, so a stamp's colour tells which one was drawn.
        for (int k = 1; k <= 4; ++k) {
            test::SetPicture(tiles, 27 + k, {std::string(1, static_cast<char>('a' + k - 1))});
        }
        // Nine empty rows and nine blank columns put the single pixel at offset (9, 9), clear of
        // the other stamps.
        test::SetPicture(game->spriteBanks[2], 25, {"", "", "", "", "", "", "", "", "", ".........R"});
        test::SetPicture(game->spriteBanks[2], 26, {"", "", "", "", "", "", "", "", "", ".........S"});
        test::PlaceAt(*game, 2, 100, 100, kPoseDying);
        fighter(2).step = 1;
    }
    using Stamp = std::tuple<int, int, int>;  // x, y, colour
    std::set<Stamp> Stamped() const {
        std::set<Stamp> found;
        // Scans the whole page, so a stamp too many fails the comparison just as a missing one
        // does.
        for (int i = 0; i < kPageSize; ++i) {
            if ((*game->backgroundPage)[static_cast<size_t>(i)] != 0) {
                found.emplace(i % 320, i / 320, (*game->backgroundPage)[static_cast<size_t>(i)]);
            }
        }
        return found;
    }
};

TEST_P(Gore, StampsTheLevelsPicturesOnTheBackground) {
    const int level = GetParam();
    game->bloodGore = static_cast<int16_t>(level);
    std::vector<double> script;
    std::set<Stamp> expected;
    if (level > 0) {
        expected.emplace(100, 100, 'P');
    }
    // The script must follow the order of the draws: the ten wide splashes, then the three near
    // ones, then the choice of the last picture. Swapping these blocks would hand values to the
    // wrong draw.
    if (level > 2) {
        for (int n = 0; n < 10; ++n) {
            const int k = 1 + n % 4;
            // Offsets run from (-10, -10) to (8, -1), one pixel for each splash, so no stamp hides
            // another.
            const int dx = -10 + 2 * n;
            const int dy = -10 + n;
            script.insert(script.end(), {Pick(k, 1, 4), Pick(dx, -10, 9), Pick(dy, -10, 9)});
            expected.emplace(100 + dx, 100 + dy, 'a' + k - 1);
        }
    }
    if (level > 1) {
        for (int n = 0; n < 3; ++n) {
            const int k = 4 - n;
            const int dx = std::array{4, -5, 0}[static_cast<size_t>(n)];  // both ends
            const int dy = 4;
            script.insert(script.end(), {Pick(k, 1, 4), Pick(dx, -5, 4), Pick(dy, -5, 4)});
            expected.emplace(100 + dx, 100 + dy, 'a' + k - 1);
        }
    }
    if (level > 2) {
        // The second of two gives 0.75 and selects picture 26, whose pixel S lands at (109, 109).
        script.push_back(Pick(2, 1, 2));
        expected.emplace(109, 109, 'S');
    }
    MemScriptRandom(script);
    ScriptSentinel();

    UpdateFighterStates(*game);

    EXPECT_EQ(Stamped(), expected);
    EXPECT_EQ(RandomUniform(), kSentinel);
    EXPECT_TRUE(game->framePage->at(100 * 320 + 100) == 0) << "gore belongs to the background";
}

INSTANTIATE_TEST_SUITE_P(Levels, Gore, ::testing::Values(0, 1, 2, 3));

TEST_F(FighterStates, GoreOnlyOnTheFirstDyingFrameGoingForward) {
    game->bloodGore = 1;
    fighter(2).pose = kPoseDying;
    fighter(2).step = 1;
    game->deathDirection[2] = -1;  // reappearing: step 1 again on the way back
    UpdateFighterStates(*game);
    // The pixel at fighter 2's own position (60, 50), where level 1 would have put its stamp.
    EXPECT_EQ((*game->backgroundPage)[50 * 320 + 60], 0);
}

TEST_F(FighterStates, PlaceFightersOnOpenCellsFacingDown) {
    std::vector<std::string> map(20, std::string(32, '#'));
    // The text map is indexed by row and then column from 0, tileMap by column and then row from
    // 1.
    map[6][4] = '.';  // (5, 7)
    map[9][9] = '.';  // (10, 10)
    test::SetMap(*game, map);
    game->tileMap[11][11] = 24;  // blocks fighters too
    // Fighter 1 is refused the wall at (1, 1) and takes (5, 7). Fighter 2 is refused tile 24 at
    // (11, 11) and takes (10, 10). Fighter 3 gets (5, 7) again, since an occupied cell is not
    // refused.
    ScriptCells({{1, 1}, {5, 7}, {11, 11}, {10, 10}, {5, 7}});
    ScriptSentinel();

    PlaceFighters(*game);

    EXPECT_EQ(std::tie(fighter(1).x, fighter(1).y), std::make_tuple(40, 60));
    EXPECT_EQ(std::tie(fighter(2).x, fighter(2).y), std::make_tuple(90, 90));
    EXPECT_EQ(std::tie(fighter(3).x, fighter(3).y), std::make_tuple(40, 60));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(fighter(i).pose, kPoseDown);
    }
    EXPECT_EQ(RandomUniform(), kSentinel);
}

TEST_F(FighterStates, PlaceFightersPutsCoopPlayerTwoOnPlayerOne) {
    game->coop = 1;
    game->playerTwo = 3;
    ScriptCells({{5, 7}, {6, 8}, {9, 9}});
    PlaceFighters(*game);
    // Fighter 3 stands on fighter 1's cell (5, 7) and not at (80, 80), where cell (9, 9) would
    // have put it.
    EXPECT_EQ(std::tie(fighter(3).x, fighter(3).y), std::make_tuple(40, 60));
    EXPECT_EQ(std::tie(fighter(2).x, fighter(2).y), std::make_tuple(50, 70));
}

// A map without a single open cell would keep the searches drawing for
// ever; they give up at once instead.
TEST_F(FighterStates, MapWithoutOpenCellsLeavesEverythingInPlace) {
    test::SetMap(*game, std::vector<std::string>(20, std::string(32, '#')));
    game->popUps = 1;
    ScriptSentinel();

    PlaceFighters(*game);
    EXPECT_EQ(std::tie(fighter(1).x, fighter(1).y), std::make_tuple(30, 50));
    EXPECT_EQ(fighter(1).pose, kPoseDown);
    EXPECT_EQ(RandomUniform(), kSentinel);

    fighter(2).pose = kPoseDying;
    fighter(2).step = 8;
    // The pop-up roll is the one draw expected. It comes up 1, yet with no open cell neither the
    // search nor the picture draws anything, and the dying fighter turns round where it stands.
    MemScriptRandom({Pick(1, 1, 800), kSentinel});
    UpdateFighterStates(*game);
    EXPECT_EQ(std::tie(fighter(2).x, fighter(2).y), std::make_tuple(60, 50));
    EXPECT_EQ(game->deathDirection[2], -1);
    EXPECT_EQ(game->popUpTimer, 0);
    EXPECT_EQ(RandomUniform(), kSentinel);
}

TEST_F(FighterStates, PopUpAppearsOnAnOpenCellWhenTheRollIsOne) {
    game->popUps = 1;
    test::SetMap(*game, std::vector<std::string>(20, std::string(32, '#')));
    game->tileMap[12][4] = 0;
    MemScriptRandom({Pick(2, 1, 800)});
    UpdateFighterStates(*game);
    EXPECT_EQ(game->popUpTimer, 0);

    // In order: the winning roll, the wall cell (3, 3), the open cell (12, 4) and the third of
    // four pictures, which is 34. Cell (12, 4) gives pixel (110, 30).
    MemScriptRandom({Pick(1, 1, 800), Pick(3, 1, 32), Pick(3, 1, 20), Pick(12, 1, 32),
                     Pick(4, 1, 20), Pick(3, 1, 4)});
    ScriptSentinel();
    UpdateFighterStates(*game);
    EXPECT_EQ(game->popUpX, 110);
    EXPECT_EQ(game->popUpY, 30);
    EXPECT_EQ(game->popUpPicture, 34);
    EXPECT_EQ(game->popUpTimer, 200);
    EXPECT_EQ(RandomUniform(), kSentinel);

    // While one is out, a roll of one places nothing.
    MemScriptRandom({Pick(1, 1, 800)});
    ScriptSentinel();
    game->popUpTimer = 5;
    UpdateFighterStates(*game);
    // The roll is still drawn while a pop-up is out, and this update does not count its timer
    // down.
    EXPECT_EQ(game->popUpTimer, 5);
    EXPECT_EQ(RandomUniform(), kSentinel);
}

TEST_F(FighterStates, NoPopUpsDrawsNoRoll) {
    ScriptSentinel();
    UpdateFighterStates(*game);
    EXPECT_EQ(RandomUniform(), kSentinel);
}

TEST(PopUps, AppearAboutOncePer800FramesOnOpenCells) {
    // Without fighters, the pop-up code is left as the user of the random source.
    auto game = test::NewGame(0);
    game->popUps = 1;
    std::vector<std::string> map(20, std::string(32, '#'));
    // Only row 4 is open, one cell in twenty, so most searches have to try again before they place
    // anything.
    map[3] = std::string(32, '.');
    test::SetMap(*game, map);
    int placed = 0;
    for (int frame = 0; frame < 160000; ++frame) {
        UpdateFighterStates(*game);
        if (game->popUpTimer != 0) {
            ++placed;
            EXPECT_EQ(game->tileMap[game->popUpX / 10 + 1][game->popUpY / 10 + 1], 0);
            // The update does not run the timer down, so without this the first pop-up would block
            // the rest.
            game->popUpTimer = 0;
        }
    }
    // 200 expected; the seeded source keeps this fixed, the bounds are wide.
    EXPECT_GT(placed, 150);
    EXPECT_LT(placed, 250);
}

}  // namespace
}  // namespace kx
