#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/blasts.h"
#include "support/fixture.h"

namespace kx {
namespace {

using Cells = std::vector<std::pair<int, int>>;

// The explosion list as (column, row) map cells, in list order.
Cells ListedCells(const GameState& game) {
    Cells cells;
    for (int e = 1; e <= game.explosionCount; ++e) {
        cells.emplace_back(game.explosions[e].x / 10 + 1, game.explosions[e].y / 10 + 1);
    }
    return cells;
}

std::vector<std::string> Rows(int count, const std::string& row) {
    return std::vector<std::string>(static_cast<size_t>(count), row);
}

const std::string kOpenRow(32, '.');

struct BlastCase {
    const char* name;
    std::vector<std::string> map;
    int16_t cellX;
    int16_t cellY;
    int16_t radius;
    int16_t heading;
    int16_t passWalls;
    Cells expected;
};

class BlastShape : public ::testing::TestWithParam<BlastCase> {};

TEST_P(BlastShape, ListsTheCoveredCellsInOrder) {
    const BlastCase& c = GetParam();
    auto game = test::NewGame(2);
    test::SetMap(*game, c.map);

    Blast(*game, c.cellX, c.cellY, c.radius, 2, c.heading, c.passWalls);

    EXPECT_EQ(ListedCells(*game), c.expected);
    for (int e = 1; e <= game->explosionCount; ++e) {
        EXPECT_EQ(game->explosions[e].owner, 2);
        EXPECT_EQ(game->explosions[e].frame, 0);
    }
}

// A map whose column 11 is wall from top to bottom.
std::vector<std::string> WallInColumn11() {
    std::string row = kOpenRow;
    row[10] = '#';
    return Rows(20, row);
}

// A corridor along row 10, one cell high, with a shaft one cell wide
// running up and down from column 16.
std::vector<std::string> CorridorWithShafts() {
    std::vector<std::string> map = Rows(20, std::string(32, '#'));
    map[9] = kOpenRow;
    for (int row = 5; row <= 15; ++row) {
        map[static_cast<size_t>(row - 1)][15] = '.';
    }
    return map;
}

// Walls around (10, 6) that the square ignores.
std::vector<std::string> WallsAroundTenSix() {
    std::vector<std::string> map = Rows(20, kOpenRow);
    map[4][8] = '#';
    map[5][10] = '#';
    map[6][9] = '#';
    return map;
}

// One wall cell straight left of (10, 6).
std::vector<std::string> WallLeftOfTenSix() {
    std::vector<std::string> map = Rows(20, kOpenRow);
    map[5][8] = '#';
    return map;
}

std::vector<std::string> AnimatedAtTenSix() {
    std::vector<std::string> map = Rows(20, kOpenRow);
    map[5][9] = '~';
    return map;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BlastShape,
    ::testing::Values(
        BlastCase{"RadiusZeroMakesNothing", Rows(20, kOpenRow), 10, 6, 0, kPoseRight, 0, {}},
        BlastCase{"SquareIgnoresWalls", WallsAroundTenSix(), 10, 6, 1, kPoseRight, 1,
                  {{9, 5}, {10, 5}, {11, 5}, {9, 6}, {10, 6}, {11, 6}, {9, 7}, {10, 7}, {11, 7}}},
        BlastCase{"SquareKeepsOffTheBorder", Rows(20, kOpenRow), 2, 2, 1, kPoseUp, 1,
                  {{2, 2}, {3, 2}, {2, 3}, {3, 3}}},
        BlastCase{"SquareFromOutsideTheMapReachesIn", Rows(20, kOpenRow), 0, 0, 2, kPoseUp, 1,
                  {{2, 2}}},
        BlastCase{"OpenWalkRadiusOneListsSixteen", Rows(20, kOpenRow), 10, 6, 1, kPoseRight, 0,
                  {// column pass: left column, centre column, right column
                   {9, 5}, {9, 6}, {9, 7}, {10, 5}, {10, 6}, {10, 7}, {11, 5}, {11, 6}, {11, 7},
                   // row pass: the first row only to the right, then whole rows
                   {11, 5}, {9, 6}, {10, 6}, {11, 6}, {9, 7}, {10, 7}, {11, 7}}},
        BlastCase{"IntoAWallFlyingRightCoversTheSideItCameFrom", WallInColumn11(), 11, 6, 2,
                  kPoseRight, 0,
                  {{10, 5}, {10, 4}, {10, 6}, {10, 7}, {10, 8},
                   {9, 5}, {9, 4}, {9, 6}, {9, 7}, {9, 8},
                   {8, 5}, {8, 4}, {8, 6}, {8, 7}, {8, 8}}},
        BlastCase{"IntoAWallFlyingLeftCoversTheRight", WallInColumn11(), 11, 6, 1, kPoseLeft, 0,
                  {{12, 5}, {12, 6}, {12, 7}}},
        // The wall left of the blast cell turns the column pass at once, and
        // the left reach the centre row finds spares the open cells of
        // column 9 in the rows after it.
        BlastCase{"WallBesideTheBlastCellSparesThatSide", WallLeftOfTenSix(), 10, 6, 1, kPoseRight,
                  0,
                  {{10, 5}, {10, 6}, {10, 7}, {11, 5}, {11, 6}, {11, 7},
                   {11, 5}, {10, 6}, {11, 6}, {10, 7}, {11, 7}}},
        // Only tile 0 is an open blast cell; an animated one blasts one side.
        BlastCase{"AnimatedBlastCellIsNotOpen", AnimatedAtTenSix(), 10, 6, 1, kPoseRight, 0,
                  {{9, 5}, {9, 6}, {9, 7}}},
        BlastCase{"CorridorKeepsTheLowerReachAtTheTurn", CorridorWithShafts(), 16, 10, 3,
                  kPoseRight, 0,
                  {{15, 10}, {14, 10}, {13, 10},
                   {16, 9}, {16, 8}, {16, 7}, {16, 10},
                   {17, 10}, {18, 10}, {19, 10},
                   {17, 10}, {18, 10}, {19, 10}}},
        BlastCase{"WalkStopsAtTheMapEdge", Rows(20, kOpenRow), 1, 1, 1, kPoseUp, 0,
                  {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {2, 1}, {1, 2}, {2, 2}}},
        BlastCase{"WalkFromOutsideTheMapMakesNothing", Rows(20, kOpenRow), 0, 5, 2, kPoseUp, 0,
                  {}},
        BlastCase{"WalkFromBelowTheMapMakesNothing", Rows(20, kOpenRow), 5, 21, 2, kPoseUp, 0,
                  {}},
        BlastCase{"NegativeRadiusMakesNothing", Rows(20, kOpenRow), 10, 6, -2, kPoseUp, 0, {}},
        BlastCase{"HeadingThatIsNoFacingIntoAWallMakesNothing", WallInColumn11(), 11, 6, 2,
                  kPoseDying, 0, {}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(BlastWalk, IntoAWallVerticallyCoversTheSideItCameFrom) {
    auto game = test::NewGame(1);
    std::vector<std::string> map = Rows(20, kOpenRow);
    map[5] = std::string(32, '#');  // row 6
    test::SetMap(*game, map);

    Blast(*game, 10, 6, 1, 1, kPoseDown, 0);
    EXPECT_EQ(ListedCells(*game), (Cells{{9, 5}, {10, 5}, {11, 5}}));

    game->explosionCount = 0;
    Blast(*game, 10, 6, 1, 1, kPoseUp, 0);
    EXPECT_EQ(ListedCells(*game), (Cells{{9, 7}, {10, 7}, {11, 7}}));
}

// Radii whose reaches wrap past 16 bits or start below zero must still end,
// and never list a cell off the map.
TEST(BlastWalk, EndsOnPathologicalRadii) {
    for (int16_t radius : {int16_t{-32768}, int16_t{-1}, int16_t{16384}, int16_t{20000},
                           int16_t{32767}}) {
        for (int16_t heading : {kPoseRight, kPoseLeft, kPoseDown, kPoseUp}) {
            for (bool wall : {false, true}) {
                auto game = test::NewGame(1);
                game->tileMap[10][6] = wall ? 1 : 0;
                Blast(*game, 10, 6, radius, 1, heading, 0);
                for (const auto& [column, row] : ListedCells(*game)) {
                    EXPECT_TRUE(column >= 1 && column <= 32 && row >= 1 && row <= 20)
                        << radius << " " << heading << " " << column << "," << row;
                }
            }
        }
    }
}

TEST(BlastWalk, HugeRadiusCoversTheWholeMapRatherThanWrapping) {
    auto game = test::NewGame(1);
    Blast(*game, 10, 6, 32767, 1, kPoseUp, 1);
    EXPECT_EQ(game->explosionCount, 30 * 18);  // the square's inner cells

    game->explosionCount = 0;
    Blast(*game, 10, 6, 32767, 1, kPoseUp, 0);
    const Cells listed = ListedCells(*game);
    const std::set<std::pair<int, int>> covered(listed.begin(), listed.end());
    EXPECT_EQ(covered.size(), 640u);
}

TEST(BlastLimit, AddsNothingOnceTheListHolds1998) {
    auto game = test::NewGame(1);
    game->explosionCount = 1996;
    Blast(*game, 10, 6, 1, 1, kPoseRight, 1);
    EXPECT_EQ(game->explosionCount, 1998);
    EXPECT_EQ(game->explosions[1997].x, 80);  // (9, 5), the first two cells
    EXPECT_EQ(game->explosions[1998].x, 90);  // (10, 5)
    Blast(*game, 20, 6, 1, 1, kPoseRight, 0);
    EXPECT_EQ(game->explosionCount, 1998);
    EXPECT_EQ(game->explosions[1999].x, 0);
}

class Explosions : public ::testing::Test {
protected:
    void SetUp() override {
        game = test::NewGame(1);
        game->explodeTileFirst = 35;
        game->explodeTileLast = 39;
    }
    void Add(int16_t x, int16_t y, int16_t frame = 0, int16_t owner = 1) {
        game->explosionCount = static_cast<int16_t>(game->explosionCount + 1);
        game->explosions[game->explosionCount] = {x, y, frame, owner};
    }
    // The colour at (x, y) after one call on a cleared frame page.
    uint8_t Frame(int x, int y) {
        game->framePage->fill(0);
        UpdateExplosions(*game);
        return (*game->framePage)[static_cast<size_t>(y * 320 + x)];
    }
    std::unique_ptr<GameState> game;
};

TEST_F(Explosions, ShowPictures35To39ThenGo) {
    Add(50, 40);
    std::vector<int> shown;
    for (int f = 0; f < 6; ++f) {
        shown.push_back(Frame(55, 45));
    }
    // Picture n of the test tile set is colour 100 + n.
    EXPECT_EQ(shown, (std::vector<int>{135, 136, 137, 138, 139, 0}));
    EXPECT_EQ(game->explosionCount, 0);
}

TEST_F(Explosions, LastBelowFirstShowsOnce) {
    game->explodeTileLast = 30;
    Add(50, 40);
    EXPECT_EQ(Frame(50, 40), 135);
    EXPECT_EQ(game->explosionCount, 0);
}

TEST_F(Explosions, PicturesPastTheBankDrawNothing) {
    game->explodeTileFirst = 38;
    game->explodeTileLast = 41;
    Add(50, 40);
    std::vector<int> shown;
    for (int f = 0; f < 4; ++f) {
        shown.push_back(Frame(50, 40));
    }
    EXPECT_EQ(shown, (std::vector<int>{138, 139, 0, 0}));
    EXPECT_EQ(game->explosionCount, 0);
}

TEST_F(Explosions, PruningKeepsTheOrderOfTheRest) {
    Add(10, 10, 0, 1);
    Add(20, 10, 4, 2);  // on its last picture
    Add(0, 10, 0, 3);   // column 1: never drawn, dropped at once
    Add(30, 10, 1, 4);
    Frame(0, 0);
    ASSERT_EQ(game->explosionCount, 2);
    EXPECT_EQ(game->explosions[1].owner, 1);
    EXPECT_EQ(game->explosions[1].frame, 1);
    EXPECT_EQ(game->explosions[2].owner, 4);
    EXPECT_EQ(game->explosions[2].frame, 2);
    EXPECT_EQ((*game->framePage)[10 * 320 + 0], 0);  // the column-1 entry drew nothing
}

}  // namespace
}  // namespace kx
