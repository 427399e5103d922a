#include <gtest/gtest.h>

#include <algorithm>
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
    EXPECT_EQ(menu.settings.playerTwo, 3);
    // With no fighter free, a person's fighter stays.
    MenuInput(menu, Input::Down);
    MenuInput(menu, Input::Toggle);
    EXPECT_EQ(menu.settings.fighters, (std::vector<int>{1, 3}));
    EXPECT_EQ(menu.hint, "Each person needs a fighter.");
    // Fighter 2 joins, steered by the second person.
    MenuInput(menu, Input::Up);
    MenuInput(menu, Input::PersonTwo);
    MenuInput(menu, Input::Accept);
    EXPECT_EQ(menu.screen, Screen::Arena);
    EXPECT_EQ(menu.settings.fighters, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(menu.settings.playerOne, 1);
    EXPECT_EQ(menu.settings.playerTwo, 2);

    MatchSettings alone = set.settings;
    alone.fighters = {1};
    Menu single = NewMenu(set, alone);
    MenuInput(single, Input::Accept);
    MenuInput(single, Input::Toggle);
    EXPECT_EQ(single.hint, "At least one fighter takes part.");
    alone.mode = MatchMode::HotSeat;
    Menu two = NewMenu(set, alone);
    MenuInput(two, Input::Accept);
    MenuInput(two, Input::Accept);
    EXPECT_EQ(two.screen, Screen::Fighters);
    EXPECT_EQ(two.hint, "Two people need two fighters.");
}

// Whatever keys are pressed on the fighters screen with two people, both
// are shown on a fighter taking part, and Enter plays exactly that.
TEST(MenuKeys, WithTwoPeopleTheListShowsWhatPlays) {
    const DataSet set = ThreeFighters();
    const Input keys[] = {Input::Up,     Input::Down,      Input::Left,     Input::Right,
                          Input::Toggle, Input::PersonOne, Input::PersonTwo};
    uint32_t random = 12345;
    for (int run = 0; run < 300; ++run) {
        MatchSettings start = set.settings;
        start.mode = run % 2 == 0 ? MatchMode::HotSeat : MatchMode::Host;
        Menu menu = NewMenu(set, start);
        MenuInput(menu, Input::Accept);
        std::string pressed;
        for (int step = 0; step < 12; ++step) {
            random = random * 1103515245u + 12345u;
            const size_t key = (random >> 16) % 7;
            pressed += std::to_string(key);
            MenuInput(menu, keys[key]);
            const MatchSettings& s = menu.settings;
            const auto taking = [&s](int slot) {
                return std::find(s.fighters.begin(), s.fighters.end(), slot) != s.fighters.end();
            };
            ASSERT_TRUE(taking(s.playerOne) && taking(s.playerTwo) && s.playerOne != s.playerTwo)
                << "keys " << pressed << ": P1 " << s.playerOne << ", P2 " << s.playerTwo;
            MatchSettings played = s;
            FitPeople(played);
            ASSERT_EQ(EncodeRemembered(played, ""), EncodeRemembered(s, "")) << "keys " << pressed;
        }
    }
}

TEST(MenuKeys, SteeringStepsSwapThePeople) {
    const DataSet set = ThreeFighters();
    MatchSettings hot = set.settings;
    hot.mode = MatchMode::HotSeat;
    hot.playerTwo = 2;
    struct Case {
        Input key;
        int cursor;
        int one;
        int two;
    } cases[] = {
        {Input::Right, 0, 2, 1},      // the first person's fighter to the second: they swap
        {Input::Left, 0, 3, 2},       // the first person lets go: takes the free fighter
        {Input::Right, 2, 3, 2},      // a free fighter to the first person
        {Input::Left, 2, 1, 3},       // a free fighter to the second person
        {Input::PersonTwo, 0, 2, 1},  // 2 on the first person's fighter: they swap
    };
    for (const Case& c : cases) {
        Menu menu = NewMenu(set, hot);
        MenuInput(menu, Input::Accept);
        menu.fighterCursor = c.cursor;
        MenuInput(menu, c.key);
        EXPECT_EQ(menu.settings.playerOne, c.one) << "cursor " << c.cursor;
        EXPECT_EQ(menu.settings.playerTwo, c.two) << "cursor " << c.cursor;
    }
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

TEST(MenuKeys, ADataFolderThatCannotBePlayedIsToldThenEnterQuits) {
    const DataSet empty;
    Menu menu = NewMenu(empty, empty.settings);
    ShowBrokenDataSet(menu, {"KX.DAT: file not found"}, "/home/me/arena");
    EXPECT_EQ(menu.screen, Screen::Problems);
    EXPECT_EQ(MenuInput(menu, Input::Down), Action::None);
    EXPECT_EQ(MenuInput(menu, Input::Demo), Action::WriteDemo);
    EXPECT_EQ(MenuInput(menu, Input::Back), Action::Quit);
    ShowBrokenDataSet(menu, {"KX.DAT: TIME is 0"});
    EXPECT_EQ(MenuInput(menu, Input::Demo), Action::None) << "the demo set is offered only where no KX.DAT is";
    EXPECT_EQ(MenuInput(menu, Input::Accept), Action::Quit);
}

// A colour table that shows no text (none at all, or every colour alike)
// gives way to the menu's own.
TEST(MenuScreens, TheMenuIsReadableWhateverTheColourFile) {
    const DataSet set = ThreeFighters();
    ColourTable black{};
    ColourTable grey{};
    grey.fill({20, 20, 20});
    for (const ColourTable& own : {black, grey}) {
        const ColourTable shown = MenuTable(own);
        const MenuColours c = PickColours(shown);
        const auto light = [&shown](uint8_t i) { return 30 * shown[i].red + 59 * shown[i].green + 11 * shown[i].blue; };
        EXPECT_GT(light(c.text) - light(c.ground), 3000);
        EXPECT_GT(light(c.dim) - light(c.ground), 1000);
        EXPECT_NE(c.warning, c.ground);
    }
    const ColourTable kept = MenuTable(set.colours);
    EXPECT_EQ(kept[14].green, 63) << "a table one can read on is kept";
    EXPECT_EQ(kept[1].blue, 16);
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

TEST(MenuScreens, LongTextIsWrappedAtBlanks) {
    EXPECT_EQ(Wrap("one two three", 7), (std::vector<std::string>{"one two", "three"}));
    EXPECT_EQ(Wrap("abcdefghij", 4), (std::vector<std::string>{"abcd", "efgh", "ij"}));
    EXPECT_TRUE(Wrap("", 4).empty());
}

}  // namespace
}  // namespace kx::menu
