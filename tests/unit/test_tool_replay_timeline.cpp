/*
 * Feeds a small made-up match to the timeline watch and checks which lines it reports and on which
 * frame. A table pairs a starting state with a change and the expected lines; one loop gives each
 * row a fresh game and watch and shows it two frames before the change and two after. The watch
 * compares each frame with what it saw earlier, so the calls must run in frame order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kx_tool/replay_timeline.h"
#include "support/fixture.h"

// The timeline of `kx-tool replay info` is read off the match state frame
// by frame: each case changes the state between two frames and names the
// lines the second frame must add.

namespace kx {
namespace {

struct TimelineCase {
    const char* name;
    std::function<void(GameState&)> before;  // the state the watch starts from
    std::function<void(GameState&)> change;  // what the next frame brings
    std::vector<std::string> said;
};

// Slots count from 1, hence the empty name at index 0. The fighters stand at x 50, 100 and 150;
// the third has no name and must be told as "fighter 3". Player one is ANNA, so bonuses are
// credited to her.
std::unique_ptr<GameState> ThreeFighters() {
    auto game = test::NewGame(3);
    const char* names[] = {"", "ANNA                ", "BORIS               ", ""};
    for (int i = 1; i <= 3; ++i) {
        game->players[i].name = names[i];
        test::PlaceAt(*game, i, 50 * i, 60);
    }
    game->playerOne = 1;
    return game;
}

void Blast(GameState& game, int owner, int x, int y) {
    game.explosionCount = 1;
    game.explosions[1] = Explosion{static_cast<int16_t>(x), static_cast<int16_t>(y), 1, static_cast<int16_t>(owner)};
}

TEST(ReplayTimeline, TellsKillsDeathsAndBonusesOnceEach) {
    const auto none = [](GameState&) {};
    const std::vector<TimelineCase> cases = {
        {"a shot", none, [](GameState& g) { PendingKill(g, 2, 1) = 1; }, {"ANNA killed BORIS (shot)"}},
        {"a blast of the killer at the victim",
         none,
         [](GameState& g) {
             // The victim comes first, then the killer: 2, 1 is BORIS killed by ANNA. Her blast
             // lies 5 pixels right of him and 2 below, near enough to count as the cause.
             PendingKill(g, 2, 1) = 1;
             Blast(g, 1, 105, 62);
         },
         {"ANNA killed BORIS (blast)"}},
        {"another's blast there is no blast of the killer",
         none,
         [](GameState& g) {
             PendingKill(g, 2, 1) = 1;
             Blast(g, 3, 100, 60);
         },
         {"ANNA killed BORIS (shot)"}},
        {"an unnamed fighter killing itself", none, [](GameState& g) { PendingKill(g, 3, 3) = 1; },
         {"fighter 3 killed itself (shot)"}},
        {"a death nobody is owed", none, [](GameState& g) { g.players[2].pose = kPoseDying; },
         {"BORIS died by the map"}},
        {"a credited kill is no death by the map",
         none,
         [](GameState& g) {
             PendingKill(g, 2, 1) = 1;
             g.players[2].pose = kPoseDying;
         },
         {"ANNA killed BORIS (shot)"}},
        {"a kill already owed is not told again",
         [](GameState& g) { PendingKill(g, 2, 1) = 1; },
         [](GameState& g) { g.players[2].pose = kPoseDying; },
         {}},
        {"a bonus appears",
         none,
         [](GameState& g) {
             g.popUpPicture = 33;
             g.popUpTimer = 100;
             // Cells are 10 pixels wide and counted from 1: 90 / 10 + 1 = 10 and 40 / 10 + 1 = 5.
             g.popUpX = 90;
             g.popUpY = 40;
         },
         {"bonus appears: shield at cell 10,5"}},
        {"a bonus taken",
         [](GameState& g) {
             g.popUpPicture = 34;
             g.popUpTimer = 50;
         },
         [](GameState& g) { g.popUpTimer = 0; },
         {"bonus taken by ANNA: four-way fire"}},
        {"a bonus left to the end",
         [](GameState& g) {
             g.popUpPicture = 32;
             // With one frame left, reaching 0 means the time ran out; a drop from 50 straight to
             // 0, as above, means the bonus was taken.
             g.popUpTimer = 1;
         },
         [](GameState& g) { g.popUpTimer = 0; },
         {"bonus gone unclaimed"}},
    };
    for (const TimelineCase& c : cases) {
        auto game = ThreeFighters();
        tool::TimelineWatch watch;
        c.before(*game);
        tool::WatchFrame(watch, *game, 1);
        tool::WatchFrame(watch, *game, 2);
        EXPECT_TRUE(watch.events.empty()) << c.name << ": a frame like the one before tells nothing";
        c.change(*game);
        tool::WatchFrame(watch, *game, 3);
        // Frame 4 repeats frame 3, so a change told twice would add an event here and fail the
        // checks below.
        tool::WatchFrame(watch, *game, 4);
        std::vector<std::string> said;
        for (const tool::TimelineEvent& e : watch.events) {
            EXPECT_EQ(e.frame, 3u) << c.name << ": " << e.text;
            said.push_back(e.text);
        }
        EXPECT_EQ(said, c.said) << c.name;
    }
}

TEST(ReplayTimeline, TimesAreMinutesAndTenthsFromTheFirstFrame) {
    // Frame 1 is time zero. At 18.2 frames a second, frame 20 is 19 / 18.2 = 1.04 seconds, shown
    // as 1.0, and frame 1093 is 1092 / 18.2 = 60 seconds.
    EXPECT_EQ(tool::MatchTime(1), "0:00.0");
    EXPECT_EQ(tool::MatchTime(20), "0:01.0");
    EXPECT_EQ(tool::MatchTime(1093), "1:00.0");
}

}  // namespace
}  // namespace kx
