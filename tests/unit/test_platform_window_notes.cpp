/*
 * Sets the window's status through its own calls and reads back what a person would see: the note
 * over the picture, the two columns beside it, the titles and the score table's height. Notes and
 * the score table are read after PumpEvents, which brings them to the memory backend. Time is
 * moved with MemAdvanceTicks, and changed scores or player numbers are passed on by a new
 * ReportStandings. The fixture keeps a copy of the display page, and the tests of notes compare
 * the display with it at their end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/standings.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/memory/memory_backend.h"
#include "platform/window/window_status.h"
#include "support/fixture.h"

namespace kx {
namespace {

// What the window shows around the picture: notes over it, the time and
// the standing beside it. None of it ever reaches the display page.

std::vector<std::string> Texts(const std::vector<TextLine>& lines) {
    // Drops the colours, so that a column compares with a plain list of strings; where a colour
    // matters, a test looks the line up by its index.
    std::vector<std::string> texts;
    for (const TextLine& line : lines) {
        texts.push_back(line.text);
    }
    return texts;
}

class WindowNotes : public ::testing::Test {
protected:
    void SetUp() override {
        game = test::NewGame(3);
        // The pixel is set before the page is copied, so the copy holds it and a later comparison
        // is not between two untouched pages.
        DisplayPlot(5, 5, 9);
        page = DisplayPixels();
    }
    std::unique_ptr<GameState> game;
    ScreenPage page{};
    test::ScopedTempDir dir;
};

TEST_F(WindowNotes, TheWaitingNoteIsShownOverThePictureWhileTheSideWaits) {
    const std::string note = "waiting for the other side on COM1 (tcp:10.0.0.2:7777)";
    WindowSetWaitingNote(note);
    PumpEvents();
    EXPECT_EQ(MemShownNote(), note);
    // It stays for as long as the wait, and a flashed note does not hide it.
    MemAdvanceTicks(18 * 60);
    // No ticks pass between this and the last check, so the flashed note has not run out when the
    // end of the wait uncovers it.
    WindowFlashNote("sound off");
    PumpEvents();
    EXPECT_EQ(MemShownNote(), note);
    WindowSetWaitingNote("");
    PumpEvents();
    EXPECT_EQ(MemShownNote(), "sound off");
    EXPECT_TRUE(DisplayPixels() == page);
}

TEST_F(WindowNotes, AScreenshotsNameIsShownForTwoSeconds) {
    testing::internal::CaptureStdout();
    ScreenshotSave();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "kx-0001.png\n");
    PumpEvents();
    EXPECT_EQ(MemShownNote(), "screenshot kx-0001.png");
    MemAdvanceTicks(36);  // 1.98 s
    PumpEvents();
    EXPECT_EQ(MemShownNote(), "screenshot kx-0001.png");
    // 37 ticks at some 18.2 a second make 2.03 s, just past the note's time.
    MemAdvanceTicks(1);
    PumpEvents();
    EXPECT_EQ(MemShownNote(), "");
    EXPECT_TRUE(DisplayPixels() == page);
}

TEST_F(WindowNotes, BesideThePictureTheTimeLeftAndWhereEachPersonStands) {
    EXPECT_TRUE(WindowAsideFirst().empty());
    ArmMatchTimer(161);
    // 161 seconds are 2 * 60 + 41.
    EXPECT_EQ(Texts(WindowAsideFirst()), (std::vector<std::string>{"2:41", "left"}));

    game->players[1].score = 2;
    game->players[2].score = 5;
    game->players[3].score = 1;
    game->playerOne = 1;
    ReportStandings(*game);
    // Player 1's 2 lies below player 2's 5 and above player 3's 1, hence second.
    EXPECT_EQ(Texts(WindowAsideSecond()), (std::vector<std::string>{"you", "2", "2nd of 3"}));
    EXPECT_EQ(WindowAsideSecond()[0].colour, kFirstPersonMark);

    game->playerTwo = 3;
    game->tookGame = 1;
    ReportStandings(*game);
    EXPECT_EQ(Texts(WindowAsideSecond()),
              (std::vector<std::string>{"you", "2", "2nd of 3", "", "player 2", "1", "3rd of 3"}));
    // Index 4 is the second person's heading: three lines of the first person and an empty one
    // come before it.
    EXPECT_EQ(WindowAsideSecond()[4].colour, kSecondPersonMark);
}

TEST_F(WindowNotes, AWatcherIsToldEveryFighterByName) {
    game->players[1].score = 2;
    game->players[2].score = 5;
    game->players[3].score = -1;
    game->players[1].name = "ALPHA               ";
    game->players[2].name = "BRAVO               ";
    game->players[3].name = "CHARLIE             ";
    game->playerOne = 1;
    ReportStandings(*game);
    // Switched on after the report: the column is made anew from the standings already told.
    WindowSetWatcher(true);
    const std::vector<TextLine> lines = WindowAsideSecond();
    ASSERT_EQ(lines.size(), 3u);
    // The order is by score, 5, 2, -1, not by player number, and the spaces that pad the names are
    // gone.
    EXPECT_EQ(lines[0].text, "BRAVO 5");
    EXPECT_EQ(lines[1].text, "ALPHA 2");
    EXPECT_EQ(lines[1].colour, kFirstPersonMark) << "the fighter the host steers, in its mark's colour";
    EXPECT_EQ(lines[2].text, "CHARLIE -1");
    EXPECT_NE(lines[2].colour, kFirstPersonMark);
    EXPECT_EQ(WindowTitle().find("you"), std::string::npos) << WindowTitle();
    ResetWindowStatus();
    ReportStandings(*game);
    EXPECT_EQ(Texts(WindowAsideSecond()).front(), "you") << "the next match's window is a player's again";
}

TEST_F(WindowNotes, ThePausedTitleSaysTheMatchClockRunsOn) {
    ArmMatchTimer(161);
    WindowSetPaused(true);
    EXPECT_EQ(WindowTitle(), "kx - paused, the match clock runs on - 2:41 left");
    WindowSetPaused(false);
    EXPECT_EQ(WindowTitle(), "kx - 2:41 left");
}

TEST_F(WindowNotes, ABrowsersTabHasTheTimeAndTheStandingsInAFewWords) {
    ArmMatchTimer(161);
    game->players[1].score = 2;
    game->players[2].score = 5;
    game->players[3].score = 1;
    game->playerOne = 1;
    ReportStandings(*game);
    // A tab shows some 25 characters; the page shows all of it beside the picture.
    EXPECT_EQ(WindowTabTitle(), "kx - 2:41 - 2, 2nd of 3");
    game->playerTwo = 3;
    game->tookGame = 1;
    ReportStandings(*game);
    EXPECT_EQ(WindowTabTitle(), "kx - 2:41 - 2, 2nd of 3 - 1, 3rd of 3");
    WindowSetPaused(true);
    // The tab keeps the one word "paused" and leaves out the window title's remark on the match
    // clock.
    EXPECT_EQ(WindowTabTitle(), "kx - paused - 2:41 - 2, 2nd of 3 - 1, 3rd of 3");
    WindowSetPaused(false);
    // A wait is the window's to tell in full.
    WindowSetWaitingNote("waiting for the other side");
    EXPECT_EQ(WindowTabTitle(), WindowTitle());
    WindowSetWaitingNote("");
}

TEST_F(WindowNotes, TheScoreTableTellsTheTimeLeft) {
    ReportStandings(*game);
    WindowShowScoreTable(true);
    PumpEvents();
    // Heights are compared, not texts: it is enough that an armed timer makes the table taller.
    const int without = MemShownScoreTable().height;
    ArmMatchTimer(161);
    DisplayPlot(6, 6, 9);  // the next frame
    PumpEvents();
    EXPECT_GT(MemShownScoreTable().height, without);
}

}  // namespace
}  // namespace kx
