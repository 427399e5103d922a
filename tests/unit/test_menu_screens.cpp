#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "menu/menu_state.h"
#include "menu/remembered.h"
#include "menu/screens.h"

namespace kx::menu {
namespace {

// Three fighters and two arenas, as ReadDataSet would give them.
DataSet ThreeFighters() {
    DataSet set;
    set.dir = "/nonexistent";
    set.configFighters = 3;
    for (int slot = 1; slot <= 3; ++slot) {
        FighterInfo f;
        f.slot = slot;
        f.name = "F" + std::to_string(slot);
        f.picture.fill(static_cast<uint8_t>(100 + slot));
        set.fighters.push_back(f);
    }
    set.maps = {"A.MAP", "B.MAP"};
    set.settings.fighters = {1, 2, 3};
    set.settings.playerOne = 1;
    set.settings.mapFile = "B.MAP";
    set.settings.matchSeconds = 60;
    set.colours[1] = {0, 0, 16};
    set.colours[4] = {50, 0, 0};
    set.colours[7] = {32, 32, 32};
    set.colours[14] = {63, 63, 0};
    set.colours[15] = {63, 63, 63};
    return set;
}

TEST(MenuKeys, EnterEnterEnterPlaysTheSettingsShown) {
    const DataSet set = ThreeFighters();
    MatchSettings last = set.settings;
    last.mode = MatchMode::HotSeat;
    last.fighters = {2, 3};
    last.playerOne = 3;
    last.playerTwo = 2;
    Menu menu = NewMenu(set, last);
    EXPECT_EQ(MenuInput(menu, Input::Accept), Action::None);
    EXPECT_EQ(menu.screen, Screen::Fighters);
    EXPECT_EQ(MenuInput(menu, Input::Accept), Action::None);
    EXPECT_EQ(menu.screen, Screen::Arena);
    EXPECT_EQ(MenuInput(menu, Input::Accept), Action::Play);
    EXPECT_EQ(EncodeRemembered(menu.settings, ""), EncodeRemembered(last, ""));
}

TEST(MenuKeys, TheFightersScreenKeepsTheGamesRules) {
    const DataSet set = ThreeFighters();
    Menu menu = NewMenu(set, set.settings);
    MenuInput(menu, Input::Down);  // hot seat
    MenuInput(menu, Input::Accept);
    EXPECT_EQ(menu.settings.playerTwo, 2);
    // Fighter 2 leaves: the second person takes another at once.
    MenuInput(menu, Input::Down);
    MenuInput(menu, Input::Toggle);
    EXPECT_EQ(menu.settings.fighters, (std::vector<int>{1, 3}));
    MenuInput(menu, Input::Down);
    MenuInput(menu, Input::Toggle);
    EXPECT_EQ(menu.settings.fighters, (std::vector<int>{1}));
    MenuInput(menu, Input::Accept);
    EXPECT_EQ(menu.screen, Screen::Fighters);
    EXPECT_EQ(menu.hint, "Two people need two fighters.");
    MenuInput(menu, Input::Up);
    MenuInput(menu, Input::Up);
    MenuInput(menu, Input::Toggle);
    EXPECT_EQ(menu.hint, "At least one fighter takes part.");
    // Fighter 3 joins, steered by the second person.
    MenuInput(menu, Input::Down);
    MenuInput(menu, Input::Down);
    MenuInput(menu, Input::PersonTwo);
    MenuInput(menu, Input::Accept);
    EXPECT_EQ(menu.screen, Screen::Arena);
    EXPECT_EQ(menu.settings.fighters, (std::vector<int>{1, 3}));
    EXPECT_EQ(menu.settings.playerOne, 1);
    EXPECT_EQ(menu.settings.playerTwo, 3);
}

TEST(MenuKeys, ArrowsChooseWhoSteersAFighter) {
    const DataSet set = ThreeFighters();
    Menu menu = NewMenu(set, set.settings);
    MenuInput(menu, Input::Accept);
    MenuInput(menu, Input::Right);  // fighter 1: the person lets go, the computer steers it
    EXPECT_EQ(menu.settings.playerOne, 0);
    MenuInput(menu, Input::Down);
    MenuInput(menu, Input::Right);
    EXPECT_EQ(menu.settings.playerOne, 2);
}

TEST(MenuKeys, TimeAndOptionsStayInTheirRanges) {
    const DataSet set = ThreeFighters();
    MatchSettings s = set.settings;
    s.bloodGore = 3;
    s.matchSeconds = 3590;
    Menu menu = NewMenu(set, s);
    menu.screen = Screen::Arena;
    MenuInput(menu, Input::Right);
    MenuInput(menu, Input::Right);
    EXPECT_EQ(menu.settings.matchSeconds, 3600);
    MenuInput(menu, Input::Options);
    MenuInput(menu, Input::Down);
    MenuInput(menu, Input::Down);
    MenuInput(menu, Input::Right);
    EXPECT_EQ(menu.settings.bloodGore, 3);
    MenuInput(menu, Input::Down);
    MenuInput(menu, Input::Toggle);
    EXPECT_TRUE(menu.settings.grassDirt);
    menu.settings.matchSeconds = 7;
    menu.optionCursor = 0;
    MenuInput(menu, Input::Left);
    MenuInput(menu, Input::Left);
    EXPECT_EQ(menu.settings.matchSeconds, 5);
    EXPECT_EQ(MenuInput(menu, Input::Accept), Action::Play);
}

TEST(MenuKeys, TheLeagueIsClearedOnlyAfterYes) {
    const DataSet set = ThreeFighters();
    Menu menu = NewMenu(set, set.settings);
    MenuInput(menu, Input::League);
    ShowLeague(menu, {{"1", "single", "A.MAP", 60, "F1", true, 2, 1}});
    MenuInput(menu, Input::Clear);
    EXPECT_TRUE(menu.askClear);
    EXPECT_EQ(MenuInput(menu, Input::No), Action::None);
    MenuInput(menu, Input::Clear);
    EXPECT_EQ(MenuInput(menu, Input::Yes), Action::ClearLeague);
    MenuInput(menu, Input::Accept);
    EXPECT_EQ(menu.screen, Screen::Mode);
}

TEST(MenuKeys, AfterAMatchTheResultsOrKxsOwnLine) {
    const DataSet set = ThreeFighters();
    Menu menu = NewMenu(set, set.settings);
    menu.screen = Screen::Arena;
    MatchOutcome stopped;
    stopped.error = "kx: KX.DAT: TIME is 0";
    ShowOutcome(menu, stopped);
    EXPECT_EQ(menu.screen, Screen::Problems);
    EXPECT_EQ(menu.problems, std::vector<std::string>{"kx: KX.DAT: TIME is 0"});
    MenuInput(menu, Input::Accept);
    EXPECT_EQ(menu.screen, Screen::Arena);

    MatchOutcome played;
    played.played = true;
    played.standings = {{1, 1, 5, "F1", 1, 0, 0, {}}, {2, 2, 0, "F2", 0, 0, 0, {}}};
    ShowOutcome(menu, played);
    ShowOutcome(menu, played);
    EXPECT_EQ(menu.screen, Screen::Results);
    EXPECT_EQ(menu.eveningMatches, 2);
    ASSERT_EQ(menu.evening.size(), 2u);
    EXPECT_EQ(menu.evening[0].wins, 2);
    EXPECT_EQ(menu.evening[0].totalScore, 10);
    EXPECT_EQ(MenuInput(menu, Input::Watch), Action::None) << "no replay: nothing to watch";
    EXPECT_NE(menu.hint, "");
    played.replay = "replays/2026-12-14_20-15-03.kxr";
    ShowOutcome(menu, played);
    EXPECT_EQ(MenuInput(menu, Input::Watch), Action::Watch);
    EXPECT_EQ(menu.screen, Screen::Results);
    EXPECT_EQ(MenuInput(menu, Input::Accept), Action::Play);
    MenuInput(menu, Input::Settings);
    EXPECT_EQ(menu.screen, Screen::Mode);
}

TEST(MenuKeys, ADataFolderThatCannotBePlayedIsToldThenAnyKeyQuits) {
    const DataSet empty;
    Menu menu = NewMenu(empty, empty.settings);
    ShowBrokenDataSet(menu, "KX.DAT: file not found");
    EXPECT_EQ(menu.screen, Screen::Problems);
    EXPECT_EQ(MenuInput(menu, Input::Down), Action::Quit);
    ScreenPage page{};
    DrawMenu(menu, page, PickColours(empty.colours));
}

TEST(MenuScreens, EveryScreenDrawsAPictureOfItsOwn) {
    const DataSet set = ThreeFighters();
    Menu menu = NewMenu(set, set.settings);
    MatchOutcome played;
    played.played = true;
    played.standings = {{1, 1, 5, "F1", 1, 0, 0, {}}};
    ShowOutcome(menu, played);
    const MenuColours colours = PickColours(set.colours);
    EXPECT_EQ(colours.text, 15);
    EXPECT_EQ(colours.highlight, 14);
    EXPECT_EQ(colours.warning, 4);
    std::vector<ScreenPage> pages;
    for (Screen screen : {Screen::Mode, Screen::Fighters, Screen::Arena, Screen::Options, Screen::Problems,
                          Screen::Results, Screen::League, Screen::Host, Screen::Join}) {
        menu.screen = screen;
        ScreenPage page{};
        DrawMenu(menu, page, colours);
        for (size_t k = 0; k < pages.size(); ++k) {
            EXPECT_TRUE(page != pages[k]) << "screen " << pages.size() << " looks like screen " << k;
        }
        pages.push_back(page);
    }
    // The fighters screen shows each standing picture.
    EXPECT_EQ(pages[1][static_cast<size_t>(20 * kScreenWidth + 32)], 101);
    EXPECT_EQ(pages[1][static_cast<size_t>(44 * kScreenWidth + 41)], 103);
}

// How many pixels of rows [top, bottom) are in the colour.
int PixelsIn(const ScreenPage& page, int top, int bottom, uint8_t colour) {
    int n = 0;
    for (size_t k = static_cast<size_t>(top * kScreenWidth); k < static_cast<size_t>(bottom * kScreenWidth); ++k) {
        n += page[k] == colour ? 1 : 0;
    }
    return n;
}

// What went wrong with the front-end's own files is on the screen the
// player looks at, not only on stderr.
TEST(MenuScreens, WhatIsWrongWithTheFilesIsShown) {
    const DataSet set = ThreeFighters();
    const MenuColours colours = PickColours(set.colours);
    Menu menu = NewMenu(set, set.settings);
    struct Case {
        Screen screen;
        std::function<void(Menu&)> wrong;
        int top, bottom;
    };
    const Case cases[] = {
        {Screen::Mode, [](Menu& m) { m.filesNote = "Settings not read: kx-menu.cfg is a named pipe"; }, 140, 160},
        {Screen::League, [](Menu& m) { m.leagueProblem = "kx-results.csv is a directory, not a regular file"; }, 38, 80},
        {Screen::Results,
         [](Menu& m) {
             MatchOutcome played;
             played.played = true;
             played.standings = {{1, 1, 5, "F1", 1, 0, 0, {}}};
             played.error = "Not in the league: No space left on device";
             ShowOutcome(m, played);
         },
         160, 186},
    };
    for (const Case& c : cases) {
        Menu m = menu;
        m.screen = c.screen;
        ScreenPage fine{};
        DrawMenu(m, fine, colours);
        c.wrong(m);
        m.screen = c.screen;
        ScreenPage told{};
        DrawMenu(m, told, colours);
        EXPECT_GT(PixelsIn(told, c.top, c.bottom, colours.warning), PixelsIn(fine, c.top, c.bottom, colours.warning) + 50)
            << ScreenTitle(c.screen);
    }
}

TEST(MenuScreens, LongTextIsWrappedAtBlanks) {
    EXPECT_EQ(Wrap("one two three", 7), (std::vector<std::string>{"one two", "three"}));
    EXPECT_EQ(Wrap("abcdefghij", 4), (std::vector<std::string>{"abcd", "efgh", "ij"}));
    EXPECT_TRUE(Wrap("", 4).empty());
}

}  // namespace
}  // namespace kx::menu
