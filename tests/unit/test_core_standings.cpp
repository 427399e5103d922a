/*
 * Follows the scores of a match to the places where people read them. RankFighters turns a game
 * into an ordered list of standings, FinalStandingsTable makes text of that list, and EndMatch
 * prints it after the score file is written. ReportStandings feeds the window title, which also
 * shows the match timer and two notes; these are set by calls that take no game, so the steps of
 * the title test build on each other. The last test plays one match twice, with and without the
 * score table on show, and demands the same outcome.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/game_loop.h"
#include "core/standings.h"
#include "core/startup.h"
#include "input/keyboard_driver.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/memory/memory_backend.h"
#include "platform/window/window_status.h"
#include "support/fixture.h"

namespace kx {
namespace {

// Fighters count from 1, so scores[0] belongs to players[1], who is called A. Names are filled up
// with blanks to 20 characters. An empty list gives a game without fighters.
std::unique_ptr<GameState> GameWithScores(const std::vector<int16_t>& scores) {
    auto game = test::NewGame(static_cast<int>(scores.size()));
    for (size_t i = 0; i < scores.size(); ++i) {
        game->players[i + 1].score = scores[i];
        game->players[i + 1].name = std::string(1, static_cast<char>('A' + i)) + std::string(19, ' ');
    }
    return game;
}

TEST(RankFighters, BestFirstAndEqualScoresShareAPlace) {
    struct Case {
        std::vector<int16_t> scores;
        std::vector<int16_t> fighters;  // in the order shown
        std::vector<int16_t> places;
    };
    // Fighters with equal scores stay in the order of their numbers, and a shared place uses up
    // the ones after it: with -1, 5, 3, 5, 3 the places are 1, 1, 3, 3, 5. The row with -32768 and
    // 32767 needs a true comparison, as their difference does not fit in 16 bits.
    const Case cases[] = {
        {{4, 4, 2}, {1, 2, 3}, {1, 1, 3}},
        {{2, 4, 4}, {2, 3, 1}, {1, 1, 3}},
        {{0, 0, 0, 0}, {1, 2, 3, 4}, {1, 1, 1, 1}},
        {{-1, 5, 3, 5, 3}, {2, 4, 3, 5, 1}, {1, 1, 3, 3, 5}},
        {{-32768, 32767, 0}, {2, 3, 1}, {1, 2, 3}},
        {{7}, {1}, {1}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) {
        // The game is gone at the end of this statement. Only numbers are read from the standings
        // afterwards.
        const std::vector<Standing> standings = RankFighters(*GameWithScores(c.scores));
        std::vector<int16_t> fighters;
        std::vector<int16_t> places;
        for (const Standing& s : standings) {
            fighters.push_back(s.fighter);
            places.push_back(s.place);
            EXPECT_EQ(s.score, c.scores[static_cast<size_t>(s.fighter - 1)]);
        }
        EXPECT_EQ(fighters, c.fighters);
        EXPECT_EQ(places, c.places);
    }
}

TEST(RankFighters, MarksThePeopleOnly) {
    struct Case {
        const char* what;
        int16_t playerOne, playerTwo, tookGame, linked;
        // 0 for a computer fighter, 1 for the first person and 2 for the second.
        std::vector<int16_t> persons;  // by fighter 1..3
    };
    // In the first row playerTwo names fighter 3, but without tookGame or linked nobody sits
    // there, so it stays unmarked.
    const Case cases[] = {
        {"single PC", 2, 3, 0, 0, {0, 1, 0}},
        {"hot seat", 2, 3, 1, 0, {0, 1, 2}},
        {"linked", 1, 3, 0, 1, {1, 0, 2}},
        {"nobody steers", 0, 0, 0, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto game = GameWithScores({0, 0, 0});
        game->playerOne = c.playerOne;
        game->playerTwo = c.playerTwo;
        game->tookGame = c.tookGame;
        game->linked = c.linked;
        std::vector<int16_t> persons(3);
        for (const Standing& s : RankFighters(*game)) {
            // Filed by fighter number, so the order of the ranking does not matter here.
            persons[static_cast<size_t>(s.fighter - 1)] = s.person;
        }
        EXPECT_EQ(persons, c.persons) << c.what;
    }
}

TEST(RankFighters, CarriesPrintableNamesPlacesAndStandingPictures) {
    auto game = GameWithScores({1, 2, 3});
    game->players[1].name = "ACE                 ";
    game->players[2].name = "";
    // The tab and the byte 0x81 cannot be printed and each become a question mark. The blanks at
    // the end are cut off.
    game->players[3].name = std::string("B\tC\x81") + std::string(16, ' ');
    test::PlaceAt(*game, 3, 40, 60);
    // One pixel away from where PlaceAt put it, so the check can tell the drawn position from the
    // current one.
    game->players[3].oldX = 41;
    game->players[3].oldY = 61;
    test::SetSolidPicture(game->spriteBanks[3], kPoseDown, 7);
    const std::vector<Standing> standings = RankFighters(*game);
    ASSERT_EQ(standings.size(), 3u);
    // Scores 1, 2, 3 turn the order round: fighter 3 comes first. The empty name of fighter 2 is
    // replaced by its number.
    EXPECT_EQ(standings[0].name, "B?C?");
    EXPECT_EQ(standings[1].name, "fighter 2");
    EXPECT_EQ(standings[2].name, "ACE");
    // Where it was drawn, and its standing picture facing the viewer.
    EXPECT_EQ(standings[0].x, 41);
    EXPECT_EQ(standings[0].y, 61);
    EXPECT_EQ(standings[0].picture[0], 7);
    EXPECT_EQ(standings[0].picture[99], 7);
}

TEST(FinalStandingsTable, PlaceNameScoreAndMark) {
    auto game = GameWithScores({3, 12, 3, -4});
    game->players[1].name = "ACE";
    game->players[2].name = "NEEDLE";
    game->players[3].name = "BOOZE";
    game->players[4].name = "VORTEX";
    // The mark follows the role and not the fighter number: fighter 3 is player 1 and fighter 1 is
    // player 2. They share second place, so the next line is 4th.
    game->playerOne = 3;
    game->playerTwo = 1;
    game->tookGame = 1;
    EXPECT_EQ(FinalStandingsTable(RankFighters(*game)),
              "1st   NEEDLE                  12\n"
              "2nd   ACE                      3  player 2\n"
              "2nd   BOOZE                    3  player 1\n"
              "4th   VORTEX                  -4\n");
    EXPECT_EQ(FinalStandingsTable({}), "");
}

TEST(PlaceName, Ordinals) {
    // 11, 12, 13 and 111 take "th" in spite of their last digit, while 21 and 22 go back to "st"
    // and "nd".
    const std::pair<int, const char*> cases[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},
                                                 {10, "10th"}, {11, "11th"}, {12, "12th"}, {13, "13th"},
                                                 {21, "21st"}, {22, "22nd"}, {111, "111th"}};
    for (const auto& [place, name] : cases) {
        EXPECT_EQ(PlaceName(place), name);
    }
}

TEST(EndMatch, PrintsTheTableAfterWritingTheScores) {
    test::ScopedTempDir dir;
    auto game = GameWithScores({2, 5});
    game->playerOne = 1;
    EndMatch(*game);
    // The file keeps the order of the fighters, one score to a line. Only the printed table is
    // ranked.
    EXPECT_EQ(test::ReadFile("KX2.DAT"), "2\r\n5\r\n");
    EXPECT_EQ(MemOutput(), "1st   B                        5\n2nd   A                        2  player 1\n");
}

TEST(EndMatch, PrintsNothingWhenTheScoresCannotBeWritten) {
    test::ScopedTempDir dir;
    auto game = GameWithScores({2, 5});
    // A directory under the file's name makes opening it for writing fail.
    ASSERT_EQ(mkdir("KX2.DAT", 0755), 0);
    EXPECT_NE(test::FatalMessage([&] { EndMatch(*game); }), "no error");
    EXPECT_EQ(MemOutput(), "");
}

TEST(WindowTitle, TimeLeftAndWhereThePeopleStand) {
    // Fighter 2 has 4 points behind a single 6, so it is 2nd, a place it shares with fighters 5
    // and 7.
    auto game = GameWithScores({1, 4, 6, 0, 4, 2, 4});
    game->playerOne = 2;
    EXPECT_EQ(WindowTitle(), "kx");
    ReportStandings(*game);
    EXPECT_EQ(WindowTitle(), "kx - you: 4, 2nd of 7");
    ArmMatchTimer(161);
    EXPECT_EQ(WindowTitle(), "kx - 2:41 left - you: 4, 2nd of 7");
    // The clock runs at about 18.2 ticks a second, so 19 ticks are the first whole number past one
    // second.
    MemAdvanceTicks(19);  // just over one second
    EXPECT_EQ(WindowTitle(), "kx - 2:40 left - you: 4, 2nd of 7");
    // 3600 ticks are nearly 198 seconds, more than the 160 left. The time shown stops at 0:00 and
    // does not go negative.
    MemAdvanceTicks(18 * 200);
    EXPECT_EQ(WindowTitle(), "kx - 0:00 left - you: 4, 2nd of 7");

    WindowSetWaitingNote("waiting for the other side on COM1 (tcp:10.0.0.2:7777)");
    EXPECT_EQ(WindowTitle(),
              "kx - waiting for the other side on COM1 (tcp:10.0.0.2:7777) - 0:00 left - you: 4, 2nd of 7");
    WindowSetWaitingNote("");

    // Fighter 6 has 2 points, with 6, 4, 4 and 4 above it, hence 5th. The title takes this up at
    // the next ReportStandings.
    game->playerTwo = 6;
    game->tookGame = 1;
    // 32767 seconds are 9 hours (32400), 6 minutes (360) and 7 seconds.
    ArmMatchTimer(32767);
    ReportStandings(*game);
    EXPECT_EQ(WindowTitle(), "kx - 9:06:07 left - you: 4, 2nd of 7 - player 2: 2, 5th of 7");

    WindowSetLinkNote("link 140 ms, 3 frames");
    EXPECT_EQ(WindowTitle(),
              "kx - 9:06:07 left - you: 4, 2nd of 7 - player 2: 2, 5th of 7 - link 140 ms, 3 frames");
    // The heading of the table has the time and the link note but not the people's places.
    EXPECT_EQ(WindowTableHeading(), "9:06:07 left - link 140 ms, 3 frames");
}

// A lively match: computer fighters walking and shooting about.
std::unique_ptr<GameState> LivelyGame() {
    auto game = test::NewGame(4);
    game->playerOne = 1;
    game->difficulty = 2;
    for (int i = 1; i <= 4; ++i) {
        test::PlaceAt(*game, i, 40 + 60 * i, 30 + 35 * i);
        game->players[i].speed = 2;
        game->players[i].delay = 3;
        game->projectileSpeed[i] = 4;
        game->players[i].explode = 1;
    }
    game->explodeTileFirst = 36;
    game->explodeTileLast = 38;
    KeyDown(*game, -1);
    return game;
}

TEST(ScoreTable, HoldingF1NeverChangesTheDisplayOrTheMatch) {
    // Both outlive the inner block, which destroys the first game before the second one is made.
    ScreenPage withTable{};
    std::vector<int16_t> withScores;
    {
        auto game = LivelyGame();
        int shown = 0;
        for (int frame = 0; frame < 120; ++frame) {
            MemPressKey(59);  // F1 reaches the key table as well
            WindowShowScoreTable(true);
            ASSERT_TRUE(RunFrame(*game));
            shown += MemShownScoreTable().width > 0 ? 1 : 0;
        }
        // Shows that the table really was up for most of the 120 frames. Otherwise the two runs
        // would be equal for no good reason.
        EXPECT_GT(shown, 100);
        withTable = DisplayPixels();
        for (const PlayerRecord& p : game->players) {
            withScores.insert(withScores.end(), {p.score, p.x, p.y, p.pose});
        }
    }
    auto game = LivelyGame();
    for (int frame = 0; frame < 120; ++frame) {
        ASSERT_TRUE(RunFrame(*game));
    }
    // Also proves that the table of the first run was not carried over into this one.
    EXPECT_EQ(MemShownScoreTable().width, 0);
    std::vector<int16_t> scores;
    for (const PlayerRecord& p : game->players) {
        scores.insert(scores.end(), {p.score, p.x, p.y, p.pose});
    }
    EXPECT_EQ(scores, withScores);
    EXPECT_TRUE(DisplayPixels() == withTable);
    // The match did go on: the computer fighters walked.
    int moved = 0;
    for (int i = 2; i <= 4; ++i) {
        // The starting places are those of LivelyGame and must change along with it. Fighter 1 is
        // left out, as no direction key is pressed for it.
        moved += game->players[i].x != 40 + 60 * i || game->players[i].y != 30 + 35 * i ? 1 : 0;
    }
    EXPECT_GE(moved, 2);
}

}  // namespace
}  // namespace kx
