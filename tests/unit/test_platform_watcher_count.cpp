#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/replay/watcher_count.h"
#include "platform/window/window_status.h"
#include "support/fixture.h"

namespace kx {
namespace {

// The number of watchers comes from the host's front-end down a pipe of
// lines; kx never waits on it and never shows what it cannot read.

struct LinesCase {
    std::vector<std::string> pieces;  // as reads hand them over
    bool sense;
    int count;  // after the last piece; -1 for none yet
};

TEST(WatcherLines, TheLastWholeLineIsTheNumber) {
    const std::vector<LinesCase> cases = {
        {{"2\n"}, true, 2},
        {{"1\n2\n3\n"}, true, 3},
        {{"1", "2\n"}, true, 12},          // a line split over two reads
        {{"4\n1"}, true, 4},               // the 1 is not yet a line
        {{"0\n"}, true, 0},
        {{"two\n"}, false, -1},
        {{"\n"}, false, -1},
        {{"2\r\n"}, false, -1},
        {{"-1\n"}, false, -1},
        {{"123456789\n"}, false, -1},      // longer than any count
        {{"1234", "56789"}, false, -1},    // and never ends
    };
    for (const LinesCase& c : cases) {
        std::string pending;
        int count = -1;
        bool sense = true;
        for (const std::string& piece : c.pieces) {
            sense = sense && TakeWatcherLines(pending, piece, count);
        }
        EXPECT_EQ(sense, c.sense) << c.pieces[0];
        if (c.sense) {
            EXPECT_EQ(count, c.count) << c.pieces[0];
        }
    }
}

class WatcherPipe : public ::testing::Test {
protected:
    void SetUp() override {
        game = test::NewGame(3);
        ASSERT_EQ(::pipe(ends), 0);
        ::setenv("KX_WATCHERS", ("fd:" + std::to_string(ends[0])).c_str(), 1);
        WatcherCountOpen();
    }
    void TearDown() override {
        WatcherCountClose();
        ::unsetenv("KX_WATCHERS");
        if (ends[1] >= 0) {
            ::close(ends[1]);
        }
    }
    void Say(const std::string& text) { ASSERT_EQ(::write(ends[1], text.data(), text.size()), (ssize_t)text.size()); }
    std::unique_ptr<GameState> game;
    int ends[2] = {-1, -1};
};

TEST_F(WatcherPipe, TheCountIsShownInTheTitleAndBesideThePicture) {
    ArmMatchTimer(161);
    WatcherCountPoll();  // nothing has come: nothing waits, nothing is shown
    EXPECT_EQ(WindowTitle(), "kx - 2:41 left");
    Say("1\n2\n");
    WatcherCountPoll();
    EXPECT_EQ(WindowTitle(), "kx - 2:41 left - 2 watching");
    EXPECT_EQ(WindowTabTitle(), "kx - 2:41 - 2 watching");
    std::vector<std::string> aside;
    for (const TextLine& line : WindowAsideFirst()) {
        aside.push_back(line.text);
    }
    EXPECT_EQ(aside, (std::vector<std::string>{"2:41", "left", "", "2", "watching"}));
    Say("0\n");
    WatcherCountPoll();
    EXPECT_EQ(WindowTitle(), "kx - 2:41 left");
}

TEST_F(WatcherPipe, AClosedOrGarbledPipeTakesTheCountAway) {
    Say("3\n");
    WatcherCountPoll();
    EXPECT_EQ(WindowWatchers(), 3);
    ::close(ends[1]);
    ends[1] = -1;
    WatcherCountPoll();
    EXPECT_EQ(WindowWatchers(), -1);

    ASSERT_EQ(::pipe(ends), 0);
    ::setenv("KX_WATCHERS", ("fd:" + std::to_string(ends[0])).c_str(), 1);
    WatcherCountOpen();
    Say("3\nlots\n");
    testing::internal::CaptureStderr();
    WatcherCountPoll();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("KX_WATCHERS"), std::string::npos);
    EXPECT_EQ(WindowWatchers(), -1);
}

}  // namespace
}  // namespace kx
