/*
 * Presses keys on a menu made from a small made-up data set and checks the settings, screens and
 * actions that come out, then draws the screens and checks the pictures. In the key tests NewMenu
 * makes the state, MenuInput changes it and returns an Action, and ShowOutcome or
 * ShowBrokenDataSet stands for what happens between key presses. The drawing tests hand that state
 * to DrawMenu with colours from PickColours and read the pixels back. For the layout, LongestTexts
 * fills a menu with oversized texts, DrawnApart draws it and refuses overlaps, and ShownWhole
 * looks for a message among the areas drawn. The areas come from a recorder that NoteDrawnAreas
 * switches on before a drawing and off after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "menu/menu_state.h"
#include "menu/remembered.h"
#include "menu/meet_code.h"
#include "menu/screens.h"
#include "platform/window/key_choice_file.h"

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
        // A flat picture of 101, 102 or 103 lets a test tell from one pixel which fighter was
        // drawn there; EveryScreenDrawsAPictureOfItsOwn reads 101 and 103 back, so the formula and
        // those numbers change together.
        f.picture.fill(static_cast<uint8_t>(100 + slot));
        set.fighters.push_back(f);
    }
    set.maps = {"A.MAP", "B.MAP"};
    set.settings.fighters = {1, 2, 3};
    set.settings.playerOne = 1;
    // The second map is chosen, so a menu that fell back to the first one would differ from these
    // settings.
    set.settings.mapFile = "B.MAP";
    set.settings.matchSeconds = 60;
    // These entries are what PickColours has to choose from: the tests below expect white 15 for
    // text, yellow 14 for the highlight and red 4 for warnings. Changing a colour here can change
    // those choices.
    set.colours[1] = {0, 0, 16};
    set.colours[4] = {50, 0, 0};
    set.colours[7] = {32, 32, 32};
    set.colours[14] = {63, 63, 0};
    set.colours[15] = {63, 63, 63};
    return set;
}

// Starts from settings that differ from the data set's own: another mode, fighters 2 and 3 only,
// and the people on them in reverse order. Three Enters must pass the fighters and arena screens
// without altering this. The settings are compared as the text EncodeRemembered makes of them,
// with the same empty address on both sides, so a setting that text leaves out is not compared.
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

// One menu is carried through the whole first half, so each step starts from what the step before
// left: the cursor moves from fighter 1 to 2, to 3 and back to 2. An added key press shifts the
// meaning of all those after it.
TEST(MenuKeys, TheFightersScreenKeepsTheGamesRules) {
    const DataSet set = ThreeFighters();
    Menu menu = NewMenu(set, set.settings);
    MenuInput(menu, Input::Down);  // hot seat
    MenuInput(menu, Input::Accept);
    EXPECT_EQ(menu.settings.playerTwo, 2);
    // Fighter 2 leaves: the second person takes another at once.
    MenuInput(menu, Input::Down);
    // Fighters 1 and 2 were steered, so taking 2 out leaves 3 as the one fighter the second person
    // can move to.
    MenuInput(menu, Input::Toggle);
    EXPECT_EQ(menu.settings.fighters, (std::vector<int>{1, 3}));
    EXPECT_EQ(menu.settings.playerTwo, 3);
    // With no fighter free, a person's fighter stays.
    MenuInput(menu, Input::Down);
    // Now 1 and 3 are both steered and nobody else takes part, so the toggle is refused with a
    // hint and the list stays as it was.
    MenuInput(menu, Input::Toggle);
    EXPECT_EQ(menu.settings.fighters, (std::vector<int>{1, 3}));
    EXPECT_EQ(menu.hint, "Each person needs a fighter.");
    // Fighter 2 joins, steered by the second person.
    MenuInput(menu, Input::Up);
    // Giving a person a fighter who is not taking part also enters that fighter, and the list
    // stays in slot order: {1, 3} becomes {1, 2, 3}. Fighter 3 remains in the match without a
    // person.
    MenuInput(menu, Input::PersonTwo);
    MenuInput(menu, Input::Accept);
    EXPECT_EQ(menu.screen, Screen::Arena);
    EXPECT_EQ(menu.settings.fighters, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(menu.settings.playerOne, 1);
    EXPECT_EQ(menu.settings.playerTwo, 2);

    // With a single fighter two different rules answer. Alone, the toggle that would empty the
    // list is refused; in hot seat the first Enter still opens the fighters screen, and the second
    // is held there because two people cannot share one fighter.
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
    // A fixed seed makes the presses the same on each run of the test, so a failure can be
    // repeated from the keys printed. The generator is a linear congruential one that wraps at 32
    // bits; its low bits repeat after short cycles, which is why the key is taken from bit 16
    // upwards. The 7 must match the length of keys.
    uint32_t random = 12345;
    for (int run = 0; run < 300; ++run) {
        MatchSettings start = set.settings;
        // Both modes seat two people, so the same rule is tried for hot seat and for the host of a
        // linked match.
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
            // Checked after each press and not just at the end, so the message ends with the very
            // key that broke the rule. ASSERT leaves the test at once, as later steps would only
            // repeat the failure.
            ASSERT_TRUE(taking(s.playerOne) && taking(s.playerTwo) && s.playerOne != s.playerTwo)
                << "keys " << pressed << ": P1 " << s.playerOne << ", P2 " << s.playerTwo;
            MatchSettings played = s;
            // FitPeople works on a copy and must find nothing to mend. If the encoded texts
            // differ, the list was showing people on fighters other than those the match would
            // start with.
            FitPeople(played);
            ASSERT_EQ(EncodeRemembered(played, ""), EncodeRemembered(s, "")) << "keys " << pressed;
        }
    }
}

// The cases start with person one on fighter 1, person two on fighter 2 and fighter 3 free. Right
// steps a fighter from the computer to the first person, to the second and back to the computer;
// Left goes the other way round. For example, Right at cursor 2 gives fighter 3 to the first
// person, which frees fighter 1 and ends as (3, 2).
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
        // A new menu for each case keeps one case's swap from becoming the next one's start. The
        // cursor is an index into the list, so cursor 2 is the fighter in slot 3.
        Menu menu = NewMenu(set, hot);
        MenuInput(menu, Input::Accept);
        menu.fighterCursor = c.cursor;
        MenuInput(menu, c.key);
        EXPECT_EQ(menu.settings.playerOne, c.one) << "cursor " << c.cursor;
        EXPECT_EQ(menu.settings.playerTwo, c.two) << "cursor " << c.cursor;
    }
}

// With one person the rule is looser than with two: the person may let go without being moved to a
// free fighter, and playerOne is then 0, meaning that the computer steers everyone. Right on
// another fighter takes it up again.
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

// The starting values lie just inside the limits, so that a step has to be cut short. 3590 seconds
// and two steps right must end at 3600, and 7 seconds with two steps left at 5; the blood setting
// begins at its top, 3, and a step right leaves it there.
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
    // Set directly, since getting from 3600 down to 7 by arrow keys would take many presses. Row 0
    // of the options is the time, the same setting the arena screen changed above.
    menu.settings.matchSeconds = 7;
    menu.optionCursor = 0;
    MenuInput(menu, Input::Left);
    MenuInput(menu, Input::Left);
    EXPECT_EQ(menu.settings.matchSeconds, 5);
    // Enter starts the match from the options screen too, without a way back through the arena
    // screen.
    EXPECT_EQ(MenuInput(menu, Input::Accept), Action::Play);
}

// Clearing takes two keys, and the menu only reports the wish as Action::ClearLeague. No has to
// close the question, which is why Clear is pressed a second time before Yes; the closing Enter
// leaves the league for the mode screen.
TEST(MenuKeys, TheLeagueIsClearedOnlyAfterYes) {
    const DataSet set = ThreeFighters();
    Menu menu = NewMenu(set, set.settings);
    MenuInput(menu, Input::League);
    ShowLeague(menu, {{"1", "single", "A.MAP", 60, "F1", true, 2, 1, -1, ""}});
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
    // Set by hand so that the way back can be checked: Enter on the problems screen must return to
    // the arena screen, where the match would have been started.
    menu.screen = Screen::Arena;
    MatchOutcome stopped;
    // An outcome with an error and played left false is a match that never ran, so the line
    // becomes the whole list of problems instead of a note on the results.
    stopped.error = "kx: KX.DAT: TIME is 0";
    ShowOutcome(menu, stopped);
    EXPECT_EQ(menu.screen, Screen::Problems);
    EXPECT_EQ(menu.problems, std::vector<std::string>{"kx: KX.DAT: TIME is 0"});
    MenuInput(menu, Input::Accept);
    EXPECT_EQ(menu.screen, Screen::Arena);

    MatchOutcome played;
    played.played = true;
    played.standings = {{1, 1, 5, "F1", 1, 0, 0, {}}, {2, 2, 0, "F2", 0, 0, 0, {}}};
    // The same outcome twice stands for two matches of one evening. The standings are added up by
    // fighter: F1 has a score of 5 and a win each time, which gives 2 wins and a total of 10,
    // while the list still holds two fighters.
    ShowOutcome(menu, played);
    ShowOutcome(menu, played);
    EXPECT_EQ(menu.screen, Screen::Results);
    EXPECT_EQ(menu.eveningMatches, 2);
    ASSERT_EQ(menu.evening.size(), 2u);
    EXPECT_EQ(menu.evening[0].wins, 2);
    EXPECT_EQ(menu.evening[0].totalScore, 10);
    EXPECT_EQ(MenuInput(menu, Input::Watch), Action::None) << "no replay: nothing to watch";
    EXPECT_NE(menu.hint, "");
    // Only the outcome's replay path has changed, and with it Watch turns from a hint into an
    // action. The menu stays on the results while the caller shows the replay, so Enter there
    // still plays again.
    played.replay = "replays/2026-12-14_20-15-03.kxr";
    ShowOutcome(menu, played);
    EXPECT_EQ(MenuInput(menu, Input::Watch), Action::Watch);
    EXPECT_EQ(menu.screen, Screen::Results);
    EXPECT_EQ(MenuInput(menu, Input::Accept), Action::Play);
    MenuInput(menu, Input::Settings);
    EXPECT_EQ(menu.screen, Screen::Mode);
}

// kx's game port turned callers away: the host sees them after the match,
// whether it was played or not.
TEST(MenuKeys, CallersDroppedAtTheGamePortAreShownAfterTheMatch) {
    const DataSet set = ThreeFighters();
    Menu menu = NewMenu(set, set.settings);
    // The tests of lastMatch.error below look for this line word for word, so the menu has to pass
    // it on unaltered.
    const std::string drop = "KX_COM1: dropped 10.0.0.9:40112: it does not know KX_LINK_KEY";
    MatchOutcome played;
    played.played = true;
    played.standings = {{1, 1, 5, "F1", 1, 0, 0, {}}};
    played.dropped = {drop};
    ShowOutcome(menu, played);
    EXPECT_EQ(menu.lastMatch.error, drop);
    // With several calls dropped the results give a count and the last one, after the match's own
    // error. The drop looked for therefore stands second in the list; with the two swapped, the
    // expected text would name the other caller.
    played.dropped = {"KX_COM1: dropped 10.0.0.8:1: it hung up", drop};
    played.error = "the two PCs saw the match differently";
    ShowOutcome(menu, played);
    EXPECT_NE(menu.lastMatch.error.find("the two PCs saw"), std::string::npos);
    EXPECT_NE(menu.lastMatch.error.find("2 calls dropped at the game port, the last: " + drop), std::string::npos);

    MatchOutcome stopped;
    stopped.error = "kx: KX_COM1: Device timeout";
    // A match that did not run goes to the problems screen, where error and drop are lines of
    // their own instead of being joined into one.
    stopped.dropped = {drop};
    ShowOutcome(menu, stopped);
    EXPECT_EQ(menu.problems, (std::vector<std::string>{"kx: KX_COM1: Device timeout", drop}));
}

// In a web page: no linked matches, and the replay of a match offered as
// a download. The window's menu keeps D for the demo data set only.
TEST(MenuKeys, InAPageLinkedModesAreRefusedAndReplaysDownloaded) {
    const DataSet set = ThreeFighters();
    // The same keys are pressed in both menus, so each expectation is written once with page
    // choosing the answer: the page stays on the mode screen and gives a hint, the window goes on
    // to the fighters screen without one.
    for (const bool page : {false, true}) {
        Menu menu = NewMenu(set, set.settings);
        menu.linksOffered = !page;
        menu.inPage = page;
        MenuInput(menu, Input::Down);
        MenuInput(menu, Input::Down);  // host a linked match
        MenuInput(menu, Input::Accept);
        EXPECT_EQ(menu.screen, page ? Screen::Mode : Screen::Fighters) << "page " << page;
        EXPECT_EQ(menu.hint.empty(), !page) << "page " << page;

        MatchOutcome played;
        played.played = true;
        played.standings = {{1, 1, 5, "F1", 1, 0, 0, {}}, {2, 2, 0, "F2", 0, 0, 0, {}}};
        ShowOutcome(menu, played);
        // The key that writes the demo data set on the problems screen asks for the download here.
        // Without a replay it does nothing in either menu.
        EXPECT_EQ(MenuInput(menu, Input::Demo), Action::None) << "no replay to give";
        played.replay = "replays/2026-12-14_20-15-03.kxr";
        ShowOutcome(menu, played);
        EXPECT_EQ(MenuInput(menu, Input::Demo), page ? Action::Download : Action::None) << "page " << page;
        EXPECT_EQ(menu.screen, Screen::Results);
    }
}

TEST(MenuKeys, ADataFolderThatCannotBePlayedIsToldThenEnterQuits) {
    // An empty data set has no fighters and no maps, as when KX.DAT could not be read, so this
    // also shows that NewMenu and the problems screen manage without them.
    const DataSet empty;
    Menu menu = NewMenu(empty, empty.settings);
    // The third argument is the folder the demo set would go to, and its presence is what makes
    // the Demo key work. The optional fourth is a second folder for DemoHere, offered only when it
    // differs from the first.
    ShowBrokenDataSet(menu, {"KX.DAT: file not found"}, "/home/me/arena");
    EXPECT_EQ(menu.screen, Screen::Problems);
    EXPECT_EQ(MenuInput(menu, Input::Down), Action::None);
    EXPECT_EQ(MenuInput(menu, Input::Demo), Action::WriteDemo);
    // Quit is merely returned and the state lives on, so the test can go on pressing keys in the
    // same menu.
    EXPECT_EQ(MenuInput(menu, Input::Back), Action::Quit);
    EXPECT_EQ(MenuInput(menu, Input::DemoHere), Action::None) << "the folder named is the one offered";
    ShowBrokenDataSet(menu, {"KX.DAT: file not found"}, "/home/me/.local/share/kx", "/home/me");
    EXPECT_EQ(MenuInput(menu, Input::Demo), Action::WriteDemo);
    EXPECT_EQ(MenuInput(menu, Input::DemoHere), Action::WriteDemoHere);
    ShowBrokenDataSet(menu, {"KX.DAT: file not found"}, "/home/me/.local/share/kx", "/home/me/.local/share/kx");
    EXPECT_EQ(MenuInput(menu, Input::DemoHere), Action::None) << "started in the player's own folder";
    // With no folder given, the data set is there but faulty. The demo set is then not offered,
    // and Enter still quits.
    ShowBrokenDataSet(menu, {"KX.DAT: TIME is 0"});
    EXPECT_EQ(MenuInput(menu, Input::Demo), Action::None) << "the demo set is offered only where no KX.DAT is";
    EXPECT_EQ(MenuInput(menu, Input::Accept), Action::Quit);
}

// A colour table that shows no text (none at all, or every colour alike)
// gives way to the menu's own.
TEST(MenuScreens, TheMenuIsReadableWhateverTheColourFile) {
    const DataSet set = ThreeFighters();
    // Every entry of the first table is black and every entry of the second the same grey, so no
    // choice of two colours from either could be told apart. MenuTable has to give another table
    // back for both.
    ColourTable black{};
    ColourTable grey{};
    grey.fill({20, 20, 20});
    for (const ColourTable& own : {black, grey}) {
        const ColourTable shown = MenuTable(own);
        const MenuColours c = PickColours(shown);
        // Weighs red, green and blue by how bright they look to the eye, as 30, 59 and 11 parts of
        // 100. White at 63 of each gives 6300 and the grey table 2000 for every entry, so within
        // the grey table the difference would be 0, where text needs more than 3000 and dim text
        // more than 1000.
        const auto light = [&shown](uint8_t i) { return 30 * shown[i].red + 59 * shown[i].green + 11 * shown[i].blue; };
        EXPECT_GT(light(c.text) - light(c.ground), 3000);
        EXPECT_GT(light(c.dim) - light(c.ground), 1000);
        EXPECT_NE(c.warning, c.ground);
    }
    // The data set's own table has enough contrast, so its yellow and dark blue must come back as
    // they were.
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
    // Gives the results screen standings to draw; the other screens are drawn from the same menu,
    // so their pictures differ by the screen alone.
    ShowOutcome(menu, played);
    const MenuColours colours = PickColours(set.colours);
    EXPECT_EQ(colours.text, 15);
    EXPECT_EQ(colours.highlight, 14);
    EXPECT_EQ(colours.warning, 4);
    std::vector<ScreenPage> pages;
    for (Screen screen : {Screen::Mode, Screen::Fighters, Screen::Arena, Screen::Options, Screen::Problems,
                          Screen::Results, Screen::League, Screen::Host, Screen::Join, Screen::Watch}) {
        menu.screen = screen;
        // Each page starts zeroed, so nothing of the screen before can remain in it and pass for
        // this one's drawing.
        ScreenPage page{};
        DrawMenu(menu, page, colours);
        // Compares the new page with those already kept, so each pair is compared once. In the
        // message pages.size() is the index of the new page, because it has not been added yet.
        for (size_t k = 0; k < pages.size(); ++k) {
            EXPECT_TRUE(page != pages[k]) << "screen " << pages.size() << " looks like screen " << k;
        }
        pages.push_back(page);
    }
    // The fighters screen shows each standing picture.
    EXPECT_EQ(pages[1][static_cast<size_t>(20 * kScreenWidth + 32)], 101);
    // A page holds its rows one after another, so a pixel is at y * width + x: here x 41, y 44.
    // pages[1] is the fighters screen by its place in the list above, and 103 is the picture of
    // slot 3. Moving the pictures on that screen means changing these places.
    EXPECT_EQ(pages[1][static_cast<size_t>(44 * kScreenWidth + 41)], 103);
}

// How many pixels of rows [top, bottom) are in the colour.
int PixelsIn(const ScreenPage& page, int top, int bottom, uint8_t colour) {
    // Rows follow each other in the page, so a band of rows is one unbroken run of indices. The
    // bottom row is not counted: 168 to 188 covers 20 rows.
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
    // Each case names the screen, what goes wrong, and the band of rows in which the warning must
    // appear. A change in the layout of these screens has to be followed here.
    const Case cases[] = {
        {Screen::Mode, [](Menu& m) { m.filesNote = "Settings not read: kx-menu.cfg is a named pipe"; }, 168, 188},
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
        // Works on a copy, so one case's trouble does not show on the next case's screen.
        Menu m = menu;
        m.screen = c.screen;
        ScreenPage fine{};
        DrawMenu(m, fine, colours);
        c.wrong(m);
        // Chosen again because the change may have moved the menu: ShowOutcome goes to a screen of
        // its own choice.
        m.screen = c.screen;
        ScreenPage told{};
        DrawMenu(m, told, colours);
        // Compares with the same screen before the trouble, since warning-coloured pixels may be
        // there anyway. The margin of 50 asks for a line of text and not a few stray dots.
        EXPECT_GT(PixelsIn(told, c.top, c.bottom, colours.warning), PixelsIn(fine, c.top, c.bottom, colours.warning) + 50)
            << ScreenTitle(c.screen);
    }
}

// The width counts characters and a line may fill it exactly: "one two" has 7. The blank at a
// break is dropped, a word longer than the line is cut into pieces of 4, 4 and 2, and an empty
// text gives no line at all instead of one empty line.
TEST(MenuScreens, LongTextIsWrappedAtBlanks) {
    EXPECT_EQ(Wrap("one two three", 7), (std::vector<std::string>{"one two", "three"}));
    EXPECT_EQ(Wrap("abcdefghij", 4), (std::vector<std::string>{"abcd", "efgh", "ij"}));
    EXPECT_TRUE(Wrap("", 4).empty());
}

// A data set and an evening with the longest texts each place can get.
struct Longest {
    DataSet set;
    Menu menu;
};

Longest LongestTexts(MatchMode mode) {
    Longest l;
    // Many traits are set at once, with numbers at the top of a signed 16-bit value, so that
    // WeaponInWords has a long sentence to make.
    PlayerRecord weapon;
    weapon.delay = 32767;
    weapon.explode = -1;
    weapon.explode = 32767;
    weapon.explodePassWalls = 1;
    weapon.freeze = 1;
    weapon.rotate = 1;
    weapon.drunk = 32767;
    weapon.spread = 32767;
    for (int slot = 1; slot <= 11; ++slot) {
        FighterInfo f;
        f.slot = slot;
        // Names of exactly 20 characters: 19 letters and a digit. The remainder keeps slots 10 and
        // 11 to one digit, at the price that slot 11 shares its name with slot 1.
        f.name = "FIGHTERWITHALONGNAM" + std::to_string(slot % 10);
        // The lowest signed 16-bit value is also the widest to print, six characters with its
        // sign.
        f.speed = -32768;
        f.weaponName = "WEAPONWITHALONGNAME" + std::to_string(slot % 10);
        f.weapon = WeaponInWords(weapon, 1);
        f.picture.fill(9);
        l.set.fighters.push_back(f);
        l.set.settings.fighters.push_back(slot);
    }
    for (int k = 0; k < 20; ++k) {
        // 250 letters, a number and the ending make a name of 255 or 256 characters, far wider
        // than the screen, so drawing it has to shorten it.
        l.set.maps.push_back(std::string(250, 'M') + std::to_string(k) + ".MAP");
    }
    l.set.colours = ThreeFighters().colours;
    l.set.warnings = {"No GRADIENT.PAL: the game will be black, and more words than a line holds"};
    l.set.settings.mode = mode;
    // The last two fighters are steered, and the standings below mark the same two as persons 1
    // and 2, so the marks for people are drawn beside long names at the end of the list.
    l.set.settings.playerOne = 10;
    l.set.settings.playerTwo = 11;
    l.set.settings.mapFile = l.set.maps.back();
    l.set.settings.matchSeconds = 32767;
    // NewMenu comes first because it makes the whole menu afresh; the fields filled in below would
    // be lost if it ran after them.
    l.menu = NewMenu(l.set, l.set.settings);
    Menu& m = l.menu;
    m.remembered = true;
    // Index 10 is the last of the eleven fighters and 19 the last of the twenty maps, so lists
    // that scroll are drawn at their far end. The layout test counts on the fighter and the option
    // chosen here when it looks for their descriptions.
    m.fighterCursor = 10;
    m.arenaCursor = 19;
    m.optionCursor = 1;
    m.hint = "A hint that is longer than any line of the screen can hold, so it is cut.";
    m.problemTitle = "A title for the problems that is longer than a line";
    m.problems = {std::string(120, 'P'), "kx: " + std::string(60, 'Q') + " " + std::string(20, 'R'),
                  "kx: KX.DAT: a problem of words that goes on and on across three lines of the screen at least."};
    m.lastSettings = l.set.settings;
    m.lastMatch.played = true;
    m.lastMatch.error = "kx: the other side ended the match (it pressed Esc or its window closed); the scores are what "
                        "this PC saw";
    m.eveningMatches = 9999;
    for (int slot = 1; slot <= 11; ++slot) {
        m.lastMatch.standings.push_back(
            {static_cast<int16_t>(slot), static_cast<int16_t>(slot), -32768, l.set.fighters[slot - 1].name,
             static_cast<int16_t>(slot == 10 ? 1 : slot == 11 ? 2 : 0), 0, 0, {}});
        // The total is -327647232, which an int still holds, and about the widest score an evening
        // could bring.
        m.evening.push_back({l.set.fighters[slot - 1].name, 9999, 9999, -32768 * 9999});
        // Three rows for each of eleven fighters make a league of 33 rows.
        for (int match = 0; match < 3; ++match) {
            m.league.push_back({"2026-12-14 20:15:03", "single", "A.MAP", 60, l.set.fighters[slot - 1].name, true,
                                -32768, 11, -1, ""});
        }
    }
    m.askClear = true;
    // Five addresses, among them an IPv6 one with all its groups written out, the longest dotted
    // IPv4 one, and a link-local one with the name of its interface.
    m.hostAddresses = {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "255.255.255.255", "fe80::1%enp0s31f6verylong",
                       "10.0.0.1", "10.0.0.2"};
    m.hostPort = 65535;
    m.code = "123456";
    // The layout tests look for the last of these lines whole, so a screen short of room has to
    // keep the end of the log.
    m.hostLog = {"a caller from [ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff]:65535 gave a wrong match code",
                 "a caller from 255.255.255.255:65535 sent no line in time and was turned away",
                 "a caller from 10.0.0.1:1 gave a wrong match code"};
    m.joinAddress = std::string(60, 'a');
    m.joinCode = "123456";
    m.joinStatus = "The host at " + std::string(60, 'a') +
                   " does not answer: Connection refused; check the address and that the host's screen shows the "
                   "code, then press Enter to call again.";
    // Nine digits are the most ParseRoomCode takes for a room, and six follow, so this is the
    // longest code that can be typed and understood.
    m.watchTyped = "999999999-123456";
    m.watchDelay = 30;
    m.modeCursor = mode == MatchMode::SinglePc ? 5 : m.modeCursor;  // the watch line chosen, once
    m.watchStatus = "Not watching: KX.DAT: the map " + std::string(40, 'M') +
                    ".MAP is not the one the host played on; give the page the host's data set";
    return l;
}

// Returns an empty text when the areas are apart, otherwise a sentence naming both, so that
// comparing with "" prints the two culprits. Areas may touch: one at x 0 with width 8 and one at x
// 8 are apart, since 0 + 8 <= 8.
std::string Overlap(const DrawnArea& a, const DrawnArea& b) {
    const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
    return apart ? "" : "'" + a.what + "' at (" + std::to_string(a.x) + "," + std::to_string(a.y) + ") runs into '" +
                            b.what + "' at (" + std::to_string(b.x) + "," + std::to_string(b.y) + ")";
}

// Every word of a message is somewhere on the screen: wrapped, not cut.
bool ShownWhole(const std::vector<DrawnArea>& areas, const std::string& message) {
    // The texts are joined with blanks so that the end of one and the start of the next do not
    // make a word nobody drew. Each word is then looked for by itself, as wrapping may spread a
    // message over several areas.
    std::string shown;
    for (const DrawnArea& a : areas) {
        shown += a.what + " ";
    }
    std::string word;
    // The blank added at the end closes the last word, which would otherwise not be looked for.
    // Words of 40 characters or more are passed over, because Wrap may cut them: the host name of
    // 60 letters in joinStatus is such a word. An empty message counts as shown.
    for (const char c : message + " ") {
        if (c != ' ') {
            word += c;
        } else if (!word.empty() && word.size() < 40 && shown.find(word) == std::string::npos) {
            return false;
        } else {
            word.clear();
        }
    }
    return true;
}

// The areas a screen drew, each on the page and none over another text or
// a frame.
std::vector<DrawnArea> DrawnApart(Menu& menu, const DataSet& set, const std::string& where) {
    std::vector<DrawnArea> areas;
    ScreenPage page{};
    // The recorder writes into this local list, so it must be switched off before the function
    // returns; left on, the next drawing would write to a list that is gone.
    NoteDrawnAreas(&areas);
    DrawMenu(menu, page, PickColours(set.colours));
    NoteDrawnAreas(nullptr);
    for (size_t i = 0; i < areas.size(); ++i) {
        const DrawnArea& a = areas[i];
        EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= kScreenWidth && a.y + a.height <= kScreenHeight)
            << where << ": '" << a.what << "' at (" << a.x << "," << a.y << ") leaves the page";
        // Starting at i + 1 takes each pair once. Two areas that are both frames or pictures may
        // lie over each other, as a picture inside its frame does; a pair with a text in it may
        // not.
        for (size_t j = i + 1; j < areas.size(); ++j) {
            const bool text = a.what != "rule" && a.what != "picture";
            const bool other = areas[j].what != "rule" && areas[j].what != "picture";
            if (text || other) {
                EXPECT_EQ(Overlap(a, areas[j]), "") << where;
            }
        }
    }
    return areas;
}

// The longest key names one may choose, on the controls and help screens.
KeyChoice LongestKeyNames() {
    KeyChoice choice;
    const int places[] = {KeyPlaceOfName("Keypad Enter"), KeyPlaceOfName("Application"),
                          KeyPlaceOfName("Keypad Period"), KeyPlaceOfName("Left Bracket"),
                          KeyPlaceOfName("Right Bracket"), KeyPlaceOfName("Keypad Multiply"),
                          KeyPlaceOfName("Keypad Divide"), KeyPlaceOfName("Keypad Minus"),
                          KeyPlaceOfName("Keypad Plus"), KeyPlaceOfName("Scroll Lock")};
    int next = 0;
    for (int seat = 0; seat < kChoiceSeats; ++seat) {
        for (int a = 0; a < kActionCount; ++a) {
            for (int k = 0; k < kKeysPerAction; ++k) {
                // Walks round the ten places, so keys that follow each other differ and several
                // long names land in one row. The 10 is the length of places. The choice is filled
                // in directly, not through ControlsTakeKey, as it is only meant to be drawn.
                choice.seats[seat][a].keys[k] = places[next++ % 10];
            }
            choice.seats[seat][a].buttons = {kPadLeftShoulder, kPadRightShoulder};
        }
    }
    return choice;
}

// Tries 4 modes, 2 values of broken, 12 screens and both surroundings, 192 drawings in all. broken
// does two jobs: on the problems screen it marks the data set as broken and offers the two demo
// folders, and on every screen it puts the longest key names in force.
TEST(MenuScreens, NoTextRunsOverAnotherOrAFrame) {
    for (MatchMode mode : {MatchMode::SinglePc, MatchMode::HotSeat, MatchMode::Host, MatchMode::Join}) {
        for (bool broken : {false, true}) {
            for (Screen screen : {Screen::Mode, Screen::Fighters, Screen::Arena, Screen::Options, Screen::Problems,
                                  Screen::Results, Screen::League, Screen::Host, Screen::Join, Screen::Controls,
                                  Screen::Help, Screen::Watch}) {
              for (bool inPage : {false, true}) {
                // Built anew for each drawing, because the lines below change the menu and the
                // changes must not add up.
                Longest l = LongestTexts(mode);
                l.menu.screen = screen;
                l.menu.inPage = inPage;
                l.menu.watchOffered = inPage;
                l.menu.broken = broken && screen == Screen::Problems;
                l.menu.demoFolder = l.menu.broken ? "/home/somebody/" + std::string(60, 'd') : "";
                l.menu.demoHere = l.menu.broken ? "/home/somebody" : "";
                if (broken) {
                    l.menu.controls.choice = LongestKeyNames();
                }
                const std::string where =
                    ScreenTitle(screen) + " (" + ModeTitle(mode) + (inPage ? ", on the page" : "") + ")";
                const std::vector<DrawnArea> areas = DrawnApart(l.menu, l.set, where);
                const Menu& m = l.menu;
                const auto whole = [&](const std::string& message) {
                    EXPECT_TRUE(ShownWhole(areas, message)) << where << ": '" << message << "' is cut";
                };
                if (screen == Screen::Results) {
                    whole(m.lastMatch.error);
                } else if (screen == Screen::Join) {
                    whole(m.joinStatus);
                } else if (screen == Screen::Watch) {
                    whole(m.watchStatus);
                } else if (screen == Screen::Host) {
                    whole(m.hostLog.back());
                } else if (screen == Screen::Problems) {
                    whole(m.problems.front());
                    // The last problem may find no room on the screen. That is allowed if a line
                    // says that there is more, so the player does not take the list for complete.
                    if (!ShownWhole(areas, m.problems.back())) {
                        // Only the native menu has kx-tool beside it.
                        whole(inPage ? "more when these are mended" : "more: kx-tool check lists all");
                    }
                } else if (screen == Screen::Fighters) {
                    // fighterCursor stands on the last fighter, so that is the weapon described.
                    whole(m.set->fighters.back().weapon);
                } else if (screen == Screen::Options) {
                    // optionCursor is 1 in LongestTexts, hence the text of row 1.
                    whole(OptionRows()[1].about);
                }
              }
            }
        }
    }
}

// Through a server the code is read out across a room or a call: the
// longest room's code stands whole at twice the letters' size, and the
// host's notes still fit beside it, on the page as in the window.
TEST(MenuScreens, TheHostScreenThroughAServerShowsTheCodeLarge) {
    for (bool inPage : {false, true}) {
        Longest l = LongestTexts(MatchMode::Host);
        l.menu.screen = Screen::Host;
        l.menu.inPage = inPage;
        l.menu.server = "kx." + std::string(40, 'e') + ".org:65535";
        // The digits come from the code in LongestTexts, and with this room they make the text
        // searched for below.
        l.menu.hostRoom = 999999999;
        const std::vector<DrawnArea> areas = DrawnApart(l.menu, l.set, inPage ? "on the page" : "in the window");
        const auto code = std::find_if(areas.begin(), areas.end(),
                                       [](const DrawnArea& a) { return a.what == "999999999-123456"; });
        // Leaves the test if the code was not drawn as one piece, since the next line reads
        // through the iterator.
        ASSERT_NE(code, areas.end());
        EXPECT_EQ(code->height, 16);
        EXPECT_TRUE(ShownWhole(areas, l.menu.hostLog.back()));
    }
}

// Through a server the host screen shows the watch code below the code,
// whole however long the room's number, and over nothing else.
TEST(MenuScreens, TheHostScreenShowsTheWatchCodeWhole) {
    // The shortest room number and the largest that 32 bits hold. With the digits the codes have 8
    // and 17 characters, so ShownWhole looks for each as one word that must not be broken.
    for (const uint32_t room : {7u, 4294967295u}) {
        Longest l = LongestTexts(MatchMode::Host);
        l.menu.screen = Screen::Host;
        l.menu.server = "kx.example.org:8080";
        l.menu.hostRoom = room;
        l.menu.watchCode = RoomCodeText(room, "915204");
        const std::vector<DrawnArea> areas = DrawnApart(l.menu, l.set, "host through a server");
        EXPECT_TRUE(ShownWhole(areas, l.menu.watchCode)) << room;
        EXPECT_TRUE(ShownWhole(areas, l.menu.hostLog.back())) << room;
    }
}

// And the join screen, watching with a watch code in place of joining.
TEST(MenuScreens, TheJoinScreenThroughAServerWatchesInThePlaceOfJoining) {
    Longest l = LongestTexts(MatchMode::Join);
    l.menu.screen = Screen::Join;
    l.menu.server = "kx.example.org:8080";
    // A room of ten digits is longer than ParseRoomCode takes, but the screen is only drawn here
    // and no Enter is pressed, so it serves as the widest code.
    l.menu.joinCode = "4294967295-915204";
    l.menu.joinWatching = true;
    const std::vector<DrawnArea> areas = DrawnApart(l.menu, l.set, "watching through a server");
    EXPECT_TRUE(ShownWhole(areas, "WATCH A LINKED MATCH"));
    EXPECT_TRUE(ShownWhole(areas, l.menu.joinCode));
    EXPECT_TRUE(ShownWhole(areas, l.menu.joinStatus));
}

// The line of the way, in use or being changed, on the longest host and
// join screens: the end of a long server stays in sight while typed.
TEST(MenuScreens, TheLineOfTheWayFitsTheHostAndJoinScreens) {
    // 54 letters and 7 more characters make 61, too long to be shown whole along with the words
    // around it.
    const std::string server = std::string(54, 's') + ".e:8080";
    for (const Screen screen : {Screen::Host, Screen::Join}) {
        for (const bool through : {false, true}) {
            for (const bool editing : {false, true}) {
                Longest l = LongestTexts(screen == Screen::Host ? MatchMode::Host : MatchMode::Join);
                l.menu.screen = screen;
                l.menu.server = through ? server : "";
                // The server is kept as the entry even when the way is direct, as it is after a
                // player has switched back from it; the line must then say direct and not show the
                // server.
                l.menu.serverEntry = server;
                l.menu.wayEditing = editing;
                l.menu.wayThroughServer = through;
                const std::string where = ScreenTitle(screen) + (through ? ", through a server" : ", direct") +
                                          (editing ? ", being changed" : "");
                const std::vector<DrawnArea> areas = DrawnApart(l.menu, l.set, where);
                // While the line is changed its end must be in sight with the cursor mark behind
                // it, since that is where the next character goes. In use, a piece of the long
                // name is enough.
                const std::string seen = through ? (editing ? ".e:8080_" : "sss") : "direct";
                EXPECT_TRUE(std::any_of(areas.begin(), areas.end(), [&](const DrawnArea& a) {
                    return a.what.find(seen) != std::string::npos;
                })) << where << ": no '" << seen << "'";
                EXPECT_TRUE(ShownWhole(areas, screen == Screen::Host ? l.menu.hostLog.back() : l.menu.joinStatus))
                    << where;
            }
        }
    }
}

// Every line the menu says about a key just pressed, the page's own and
// the controls screen's prompts, is read whole where it is shown.
TEST(MenuScreens, EveryLineSaidOfAKeyIsShownWhole) {
    Longest l = LongestTexts(MatchMode::SinglePc);
    struct Said {
        Screen screen;
        bool inPage;
        std::string hint;
    };
    std::vector<Said> said = {
        {Screen::Fighters, true, kPageTakesWhat},
        {Screen::Results, true, kPageTakesWhat},
        {Screen::Mode, true, "Close the page to leave"},
        {Screen::Mode, false, "The demo data set is in ~/.local/share/kx"},
        {Screen::Mode, false, "Playing the data set in ~/.local/share/kx"},
    };
    // The page's mode screen refuses a linked match in a line of its own.
    Menu page = NewMenu(l.set, l.set.settings);
    // The refusal is fetched by pressing the keys that cause it, not copied here, so the test
    // follows the menu's wording when it changes.
    page.linksOffered = false;
    page.inPage = true;
    MenuInput(page, Input::Down);
    MenuInput(page, Input::Down);
    MenuInput(page, Input::Accept);
    // ShownWhole accepts an empty message, so without this check a missing refusal would pass
    // unnoticed.
    ASSERT_FALSE(page.hint.empty());
    said.push_back({Screen::Mode, true, page.hint});
    for (const Said& s : said) {
        Menu m = l.menu;
        m.screen = s.screen;
        m.inPage = s.inPage;
        m.hint = s.hint;
        const std::vector<DrawnArea> areas = DrawnApart(m, l.set, ScreenTitle(s.screen));
        EXPECT_TRUE(ShownWhole(areas, s.hint)) << ScreenTitle(s.screen) << ": '" << s.hint << "' is cut";
    }

    // Each prompt of the controls screen, for every action, key and button,
    // and a key refused with the longest use there is.
    Menu m = l.menu;
    m.screen = Screen::Controls;
    for (int row = 0; row < kControlRows - 1; ++row) {
        for (int column = 0; column < kControlColumns; ++column) {
            // Starts from fresh controls for each cell; a key taken or a prompt left open in the
            // cell before would change what is said here.
            m.controls = Controls{};
            m.controls.row = row;
            m.controls.column = column;
            ControlsStep(m.controls, ControlsMove::Choose);
            std::vector<std::string> prompts = {m.controls.note};
            // Columns from kKeysPerAction on are for pad buttons. A keyboard key is pressed there
            // while a button is asked for, and what the menu answers is checked like the prompt
            // itself.
            if (column >= kKeysPerAction) {
                ControlsTakeKey(m.controls, KeyPlaceOfName("A"));
                prompts.push_back(m.controls.note);
            } else if (row == 4) {
                // Both keys are given without choosing the cell again, so the second answer
                // follows from the state the first one left.
                ControlsTakeKey(m.controls, KeyPlaceOfName("Right Shift"));
                prompts.push_back(m.controls.note);
                ControlsTakeKey(m.controls, KeyPlaceOfName("Return"));
                prompts.push_back(m.controls.note);
            }
            // The notes were gathered first because each step replaces the one before; here they
            // are put back one at a time and drawn.
            for (const std::string& prompt : prompts) {
                m.controls.note = prompt;
                const std::vector<DrawnArea> areas = DrawnApart(m, l.set, "controls");
                EXPECT_TRUE(ShownWhole(areas, prompt)) << "controls: '" << prompt << "' is cut";
            }
        }
    }
}

// The help screen names the keys in force, the game's own keys, and the
// way to the page's full screen on the page.
TEST(MenuScreens, TheHelpNamesTheKeysChosen) {
    Longest l = LongestTexts(MatchMode::SinglePc);
    Menu m = l.menu;
    m.hint.clear();
    m.screen = Screen::Help;
    std::vector<std::string> warnings;
    // Covers two keys for one action, a key of the second person and a pad button, each of which
    // the help writes in its own way: "J or Space", "I/Keypad 8" and "RB". No warnings means that
    // each line was understood, so a name missing below is the help screen's doing.
    m.controls.choice = DecodeKeyChoice("p1.fire = J, Space\np2.up = I, Keypad 8\np1.pad.fire = rightshoulder\n", warnings);
    ASSERT_TRUE(warnings.empty());
    for (const bool inPage : {false, true}) {
        m.inPage = inPage;
        const std::vector<DrawnArea> areas = DrawnApart(m, l.set, "help");
        for (const char* shown : {"J or Space", "Up  Down  Left  Right", "I/Keypad 8", "RB", "F1", "P", "Esc", "F12",
                                  inPage ? "F11" : "Alt+Enter"}) {
            EXPECT_TRUE(std::any_of(areas.begin(), areas.end(),
                                    [&](const DrawnArea& a) { return a.what.find(shown) != std::string::npos; }))
                << "'" << shown << "' is not on the help screen" << (inPage ? " of the page" : "");
        }
    }
}

}  // namespace
}  // namespace kx::menu
