/*
 * Plays the menu as a person would, by keys, pad buttons and typed characters, and checks the
 * state left behind. A press takes two steps: InputOfKey, InputOfPad or InputOfText turns it into
 * an Input for the screen now showing, or returns false, and MenuInput applies that Input to the
 * Menu and returns an Action for the caller. Typed text goes through MenuType instead, one
 * character a call. The menus are built from a small DataSet made in memory, and many tests set
 * menu.screen directly instead of walking there. The choice set by UseKeyChoice outlives a test,
 * so the tests that change it put the default back at their end.
 */
#include <gtest/gtest.h>

#include <string>

#include "menu/menu_keys.h"
#include "menu/menu_state.h"
#include "platform/window/key_choice_file.h"
#include "support/window_keys.h"

namespace kx::menu {
namespace {

// A pad showing only these buttons.
PadState Holding(int button) {
    PadState pad;
    pad.Press(button);
    return pad;
}

// The settings are made to agree with the lists by hand: both slots take part, player one steers
// slot 1 and the match is on the one map there is. Tests rely on these values; ticking out the
// first fighter, for one, has to leave just slot 2.
DataSet TwoFighters() {
    DataSet set;
    set.configFighters = 2;
    for (int slot = 1; slot <= 2; ++slot) {
        FighterInfo f;
        f.slot = slot;
        f.name = "F" + std::to_string(slot);
        set.fighters.push_back(f);
    }
    set.maps = {"A.MAP"};
    set.settings.fighters = {1, 2};
    set.settings.playerOne = 1;
    set.settings.mapFile = "A.MAP";
    set.settings.matchSeconds = 60;
    return set;
}

// Feeds one pad state and says what the menu took from it.
struct Pad {
    // What the pad showed at the call before. InputOfPad compares it with the new state and
    // updates it, so one Pad has to be kept for a whole run of presses.
    PadState before;
    // True only when the new state starts something that was not there before. To press the same
    // button twice, feed an empty PadState in between.
    bool Press(const Menu& menu, PadState now, Input& input) { return InputOfPad(menu, now, before, input); }
};

TEST(MenuPads, EachButtonPressCountsOnceAndMeansWhatTheScreenSays) {
    const DataSet set = TwoFighters();
    Menu menu = NewMenu(set, set.settings);
    Pad pad;
    Input input{};
    PadState a;
    a.Press(kPadA);
    ASSERT_TRUE(pad.Press(menu, a, input));
    EXPECT_EQ(input, Input::Accept);
    EXPECT_FALSE(pad.Press(menu, a, input)) << "a button held is one press";
    // Letting go gives no input, but it is remembered: without this step the A below would still
    // count as held.
    EXPECT_FALSE(pad.Press(menu, PadState{}, input));
    menu.screen = Screen::Fighters;
    ASSERT_TRUE(pad.Press(menu, a, input));
    EXPECT_EQ(input, Input::Toggle) << "A ticks a fighter on a list";
    PadState b;
    b.Press(kPadB);
    // No release is needed here: B was up in the state before, so going straight from A to B is a
    // fresh press.
    ASSERT_TRUE(pad.Press(menu, b, input));
    EXPECT_EQ(input, Input::Back);
    PadState start;
    start.Press(kPadStart);
    ASSERT_TRUE(pad.Press(menu, start, input));
    EXPECT_EQ(input, Input::Play);
    PadState back;
    back.Press(kPadBack);
    ASSERT_TRUE(pad.Press(menu, back, input));
    EXPECT_EQ(input, Input::Watch);
    // The d-pad and the stick move as the arrows do, once a lean.
    ASSERT_TRUE(pad.Press(menu, Holding(kPadDown), input));
    EXPECT_EQ(input, Input::Down);
    EXPECT_FALSE(pad.Press(menu, Holding(kPadDown), input));
    PadState stick;
    // Negative is up. The d-pad's Down is gone from this state and the stick's Up is new, so it
    // counts as a press.
    stick.stickY = -20000;
    ASSERT_TRUE(pad.Press(menu, stick, input));
    EXPECT_EQ(input, Input::Up);
    // Leaning further the same way, from -20000 to -30000, is still the one lean.
    stick.stickY = -30000;
    EXPECT_FALSE(pad.Press(menu, stick, input));
    stick.stickY = -kStickDeadZone / 2;
    EXPECT_FALSE(pad.Press(menu, stick, input)) << "a stick at rest is no direction";
    // The keys a pad presses for the game are not read a second time.
    PresentEvent fromPad = KeyPressAt(kPlaceDown);
    // From a keyboard this place means Input::Down; the flag alone makes InputOfKey refuse it.
    // Otherwise one press would move the cursor twice, once by InputOfPad and once by the key.
    fromPad.fromPad = true;
    EXPECT_FALSE(InputOfKey(menu, fromPad, input));
}

TEST(MenuPads, APadAloneHostsAndJoins) {
    const DataSet set = TwoFighters();
    Menu menu = NewMenu(set, set.settings);
    Input input{};
    Pad pad;
    for (int k = 0; k < 2; ++k) {
        // The settings' mode follows the cursor, so two Downs are enough to choose hosting and no
        // Accept is needed before Start.
        ASSERT_TRUE(pad.Press(menu, Holding(kPadDown), input));
        MenuInput(menu, input);
        pad.Press(menu, PadState{}, input);
    }
    EXPECT_EQ(menu.settings.mode, MatchMode::Host);
    PadState start;
    start.Press(kPadStart);
    // A state with nothing held, apart from the one in pad, so Start is sure to be new.
    PadState before;
    ASSERT_TRUE(InputOfPad(menu, start, before, input));
    EXPECT_EQ(MenuInput(menu, input), Action::Play) << "Start hosts at once";

    // A new menu puts the cursor back where it began; one Down more than before passes Host and
    // reaches Join.
    menu = NewMenu(set, set.settings);
    for (int k = 0; k < 3; ++k) {
        MenuInput(menu, Input::Down);
    }
    EXPECT_EQ(MenuInput(menu, Input::Accept), Action::None);
    ASSERT_EQ(menu.screen, Screen::Join) << "the host chooses the match: no fighters screen";
    // Up steps the last character, Right adds one like it, Left erases.
    for (const int direction : {kPadUp, kPadRight, kPadUp, kPadUp, kPadRight, kPadLeft}) {
        ASSERT_TRUE(pad.Press(menu, Holding(direction), input));
        MenuInput(menu, input);
        pad.Press(menu, PadState{}, input);
    }
    EXPECT_EQ(menu.joinAddress, "02");
    EXPECT_EQ(MenuInput(menu, Input::Accept), Action::None);
    EXPECT_EQ(menu.joinField, 1) << "A on the address goes on to the code";
    // On the empty code CharNext makes the first 0, and each of the five CharAdds copies the last
    // digit, which makes six.
    for (int k = 0; k < 6; ++k) {
        MenuInput(menu, k == 0 ? Input::CharNext : Input::CharAdd);
    }
    EXPECT_EQ(menu.joinCode, "000000");
    MenuInput(menu, Input::CharAdd);
    EXPECT_EQ(menu.joinCode, "000000") << "a code has six digits";
    // The same Accept that only moved on from the address now returns Play, as the address is
    // there and the code has its six digits.
    EXPECT_EQ(MenuInput(menu, Input::Accept), Action::Play);
}

TEST(MenuJoin, TypedTextGoesIntoTheFieldAndLettersAreNoCommands) {
    const DataSet set = TwoFighters();
    MatchSettings last = set.settings;
    last.mode = MatchMode::Join;
    Menu menu = NewMenu(set, last);
    menu.joinAddress = "10.0.0.";
    // The mode of the last settings already has the cursor on Join, so Accept opens that screen
    // without a Down.
    EXPECT_EQ(MenuInput(menu, Input::Accept), Action::None);
    ASSERT_EQ(menu.screen, Screen::Join);
    Input input{};
    EXPECT_FALSE(InputOfKey(menu, KeyPressAt(kPlaceL), input)) << "L is typed, not the league";
    // A refused character is dropped by itself and typing goes on, so the x after the slash and
    // the blank still lands in the address.
    for (const char c : std::string("2:7780/ x")) {
        MenuType(menu, c);
    }
    EXPECT_EQ(menu.joinAddress, "10.0.0.2:7780x") << "no slash or blank in an address";
    ASSERT_TRUE(InputOfKey(menu, KeyPressAt(kPlaceBackspace), input));
    MenuInput(menu, input);
    EXPECT_EQ(menu.joinAddress, "10.0.0.2:7780");
    EXPECT_EQ(MenuInput(menu, Input::Accept), Action::None);
    EXPECT_EQ(menu.joinField, 1);
    // The a is skipped and takes up no place, 1 to 6 fill the code, and 7, 8 and 9 find it full.
    for (const char c : std::string("12a3456789")) {
        MenuType(menu, c);
    }
    EXPECT_EQ(menu.joinCode, "123456");
    // Kept aside so that the code can be emptied for the Backspace case and be whole again for
    // Enter.
    std::string code = menu.joinCode;
    menu.joinCode.clear();
    ASSERT_TRUE(InputOfKey(menu, KeyPressAt(kPlaceBackspace), input));
    MenuInput(menu, input);
    EXPECT_EQ(menu.joinField, 1) << "Backspace in an empty code stays there";
    EXPECT_EQ(menu.joinAddress, "10.0.0.2:7780");
    menu.joinCode = code;
    ASSERT_TRUE(InputOfKey(menu, KeyPressAt(kPlaceEnter), input));
    EXPECT_EQ(MenuInput(menu, input), Action::Play);
    EXPECT_EQ(MenuInput(menu, Input::Back), Action::None);
    EXPECT_EQ(menu.screen, Screen::Mode);
}

// Watching a match live: offered only on a page a kx-server served, under
// the keys' line of the mode screen, or by W there.
TEST(MenuWatch, OnlyAServedPageOffersWatching) {
    const DataSet set = TwoFighters();
    for (const bool offered : {false, true}) {
        Menu menu = NewMenu(set, set.settings);
        // Set in both runs: being in a page is not enough, watchOffered decides.
        menu.inPage = true;
        menu.watchOffered = offered;
        // Opening the watch screen is the menu's own affair, so the Action is None either way and
        // only the screen tells the two runs apart.
        EXPECT_EQ(MenuInput(menu, Input::Watch), Action::None);
        EXPECT_EQ(menu.screen, offered ? Screen::Watch : Screen::Mode) << "offered " << offered;
        menu.screen = Screen::Mode;
        // More Downs than there are rows, so the cursor stops on the last one: row 4, the
        // controls, without the offer, and row 5, watching, with it.
        for (int k = 0; k < 8; ++k) {
            MenuInput(menu, Input::Down);
        }
        EXPECT_EQ(menu.modeCursor, offered ? 5 : 4);
        MenuInput(menu, Input::Accept);
        EXPECT_EQ(menu.screen, offered ? Screen::Watch : Screen::Controls) << "offered " << offered;
        if (offered) {
            Input input{};
            ASSERT_TRUE(InputOfKey(menu, KeyPressAt(kPlaceEsc), input));
            // Esc goes one step back to the mode screen; the caller gets no Action from it.
            EXPECT_EQ(MenuInput(menu, input), Action::None);
            EXPECT_EQ(menu.screen, Screen::Mode);
        }
    }
}

TEST(MenuWatch, TheCodeIsTypedAndOnlyAWholeOneIsWatched) {
    const DataSet set = TwoFighters();
    Menu menu = NewMenu(set, set.settings);
    menu.watchOffered = true;
    menu.screen = Screen::Watch;
    Input input{};
    EXPECT_FALSE(InputOfKey(menu, KeyPressAt(kPlaceL), input)) << "L is typed, not the league";
    EXPECT_FALSE(InputOfText(menu, '?', input)) << "? is typed, not the help";
    // A blank stands for the dash; letters and a slash are no part of a code.
    for (const char c : std::string("7 91a5/20")) {
        MenuType(menu, c);
    }
    EXPECT_EQ(menu.watchTyped, "7-91520");
    // A code one digit short changes nothing but the hint: the text stays, so the 4 typed below
    // completes it to "7-915204" and the next Accept is taken.
    ASSERT_TRUE(InputOfKey(menu, KeyPressAt(kPlaceEnter), input));
    EXPECT_EQ(MenuInput(menu, input), Action::None) << "five digits";
    EXPECT_FALSE(menu.hint.empty());
    MenuType(menu, '4');
    EXPECT_TRUE(menu.hint.empty()) << "a key typed takes the hint away";
    menu.watchStatus = "Not watching: the host refused the watch code";
    EXPECT_EQ(MenuInput(menu, Input::Accept), Action::WatchLive);
    EXPECT_TRUE(menu.watchStatus.empty()) << "the last watch's line is of before";
    ASSERT_TRUE(InputOfKey(menu, KeyPressAt(kPlaceBackspace), input));
    MenuInput(menu, input);
    EXPECT_EQ(menu.watchTyped, "7-91520");
    // The limit is on the whole text and not on the part after the dash: "7-91520" has 7
    // characters, nine of the twenty 9s fit and the other eleven are dropped.
    for (int k = 0; k < 20; ++k) {
        MenuType(menu, '9');
    }
    EXPECT_EQ(menu.watchTyped.size(), 16u) << "the longest room and six digits";
}

// A pad types the code as on the join screen: Up and Down step the last
// character, Right adds one, Left erases one.
TEST(MenuWatch, APadAloneTypesTheCode) {
    const DataSet set = TwoFighters();
    Menu menu = NewMenu(set, set.settings);
    menu.screen = Screen::Watch;
    Pad pad;
    // Each row goes on from the text of the row before, so their order matters. The characters
    // form a ring with the dash between 9 and 0: Down from 0 gives the dash, then 9, then 8, and
    // Up from 9 gives the dash again.
    const struct {
        int button;
        const char* code;
    } presses[] = {{kPadUp, "0"},   {kPadDown, "-"},  {kPadDown, "9"},   {kPadDown, "8"},  {kPadRight, "88"},
                   {kPadUp, "89"},  {kPadUp, "8-"},   {kPadLeft, "8"},   {kPadRight, "88"}};
    for (const auto& press : presses) {
        Input input{};
        ASSERT_TRUE(pad.Press(menu, Holding(press.button), input));
        MenuInput(menu, input);
        // Without the release the three Downs in a row would count as one.
        pad.Press(menu, PadState{}, input);
        EXPECT_EQ(menu.watchTyped, press.code);
    }
}

TEST(MenuWatch, TheDelayStepsThroughItsChoicesAndStopsAtTheEnds) {
    const DataSet set = TwoFighters();
    Menu menu = NewMenu(set, set.settings);
    menu.screen = Screen::Watch;
    EXPECT_EQ(menu.watchDelay, 3);
    // Each row starts from the delay the last one left. From 3 one Left gives 1, and from 1 two
    // Rights pass 3 and give 5; nine more run into the end at 30, and one Left from there is 10.
    // The steps are places in a list, not equal amounts.
    const struct {
        int place;
        int presses;
        int delay;
    } steps[] = {{kPlaceLeft, 1, 1}, {kPlaceLeft, 3, 1}, {kPlaceRight, 2, 5}, {kPlaceRight, 9, 30}, {kPlaceLeft, 1, 10}};
    for (const auto& step : steps) {
        for (int k = 0; k < step.presses; ++k) {
            Input input{};
            // The key gives an Input at the ends too; it is MenuInput that leaves the delay as it
            // is there.
            ASSERT_TRUE(InputOfKey(menu, KeyPressAt(step.place), input));
            MenuInput(menu, input);
        }
        EXPECT_EQ(menu.watchDelay, step.delay);
    }
    // Left on the smallest delay must not be taken for a way back.
    EXPECT_EQ(menu.screen, Screen::Watch);
}

// The watched match's results are the host's: W and D on its replay, and
// the evening's totals left to the players.
TEST(MenuWatch, AWatchedMatchShowsItsResultsButCountsNoneOfTheEvening) {
    const DataSet set = TwoFighters();
    Menu menu = NewMenu(set, set.settings);
    menu.inPage = true;
    menu.screen = Screen::Watch;
    MatchOutcome watched;
    // A match that was played and has standings, so an evening left empty comes from its being
    // watched and not from a lack of anything to count.
    watched.played = true;
    watched.standings = {{1, 1, 7, "F1", 0, 0, 0, {}}, {2, 2, 3, "F2", 0, 0, 0, {}}};
    watched.replay = "replays/2027-01-05_01-00-00.kxr";
    MatchSettings played = set.settings;
    played.mode = MatchMode::Host;
    ShowWatched(menu, watched, played);
    EXPECT_EQ(menu.screen, Screen::Results);
    EXPECT_EQ(menu.eveningMatches, 0);
    EXPECT_TRUE(menu.evening.empty());
    EXPECT_EQ(menu.lastSettings.mode, MatchMode::Host);
    // On the results screen this Input asks the caller for the replay, Action::Watch; it neither
    // opens the watch screen nor returns WatchLive.
    EXPECT_EQ(MenuInput(menu, Input::Watch), Action::Watch);
    EXPECT_EQ(MenuInput(menu, Input::Demo), Action::Download);
}

// The players' keys are the game's: the menu's keys stay where its screens
// say they are, with any kx-keys.cfg in force (a web page plays its matches
// in the menu's own program, so the last match's choice is in force there).
TEST(MenuKeys, TheMenusKeysStayWhateverKeysThePlayersChose) {
    const DataSet set = TwoFighters();
    // One key choice, the screen it is tried on and what the key at that place must give. The
    // input counts only where taken is true.
    struct Case {
        const char* file;
        Screen screen;
        int place;
        bool taken;
        Input input;
    };
    // The choices take keys the menu uses itself. With fire on J, Space still ticks a fighter and
    // J does nothing there; with up on K, K still opens the keys; with right on Backspace,
    // Backspace still goes back.
    const Case cases[] = {
        {"p1.fire = J\n", Screen::Fighters, kPlaceSpace, true, Input::Toggle},
        {"p1.fire = J\n", Screen::Fighters, kPlaceJ, false, {}},
        {"p1.up = K\n", Screen::Mode, kPlaceUp, true, Input::Up},
        {"p1.up = K\n", Screen::Mode, kPlaceK, true, Input::Keys},
        {"p1.up = K\np2.up = Up\np1.down = L\n", Screen::Arena, kPlaceL, true, Input::League},
        {"p1.up = K\np2.up = Up\np1.down = L\n", Screen::Arena, kPlaceDown, true, Input::Down},
        {"p1.up = K\np2.up = Up\np1.down = L\n", Screen::Arena, kPlaceUp, true, Input::Up},
        {"p1.right = Backspace\n", Screen::Fighters, kPlaceRight, true, Input::Right},
        {"p1.right = Backspace\n", Screen::Fighters, kPlaceBackspace, true, Input::Back},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        UseKeyChoice(DecodeKeyChoice(c.file, warnings), true);
        // A line the decoder warned about might not be in force, and the case would then prove
        // nothing. The front of warnings is read only when this fails, so there is one to show.
        ASSERT_TRUE(warnings.empty()) << c.file << warnings.front();
        Menu menu = NewMenu(set, set.settings);
        menu.screen = c.screen;
        Input input{};
        const bool taken = InputOfKey(menu, KeyPressAt(c.place), input);
        EXPECT_EQ(taken, c.taken) << c.file << " place " << c.place;
        if (taken && c.taken) {
            EXPECT_EQ(input, c.input) << c.file << " place " << c.place;
        }
    }
    // And on the fighters screen the footer's Space does what it says.
    std::vector<std::string> warnings;
    // The loop left its last choice in force, so this one is set anew.
    UseKeyChoice(DecodeKeyChoice("p1.fire = J\n", warnings), true);
    Menu menu = NewMenu(set, set.settings);
    menu.screen = Screen::Fighters;
    Input input{};
    ASSERT_TRUE(InputOfKey(menu, KeyPressAt(kPlaceSpace), input));
    MenuInput(menu, input);
    EXPECT_EQ(menu.settings.fighters, std::vector<int>{2}) << "Space takes the first fighter out";
    UseKeyChoice(DefaultKeyChoice(), true);
}

TEST(MenuPads, ThePadsButtonsStayWhateverButtonsThePlayersChose) {
    const DataSet set = TwoFighters();
    std::vector<std::string> warnings;
    // A and Y become player one's up and down, so a menu that followed the choice would show it: A
    // would move up instead of accepting, and Y would move down.
    UseKeyChoice(DecodeKeyChoice("p1.pad.fire = x\np1.pad.up = a\np1.pad.down = y\n", warnings), true);
    ASSERT_TRUE(warnings.empty());
    Menu menu = NewMenu(set, set.settings);
    Pad pad;
    Input input{};
    ASSERT_TRUE(pad.Press(menu, Holding(kPadDown), input));
    EXPECT_EQ(input, Input::Down) << "the d-pad moves";
    ASSERT_TRUE(pad.Press(menu, Holding(kPadA), input));
    EXPECT_EQ(input, Input::Accept) << "A chooses";
    EXPECT_FALSE(pad.Press(menu, Holding(kPadY), input)) << "Y is no direction of the menu";
    UseKeyChoice(DefaultKeyChoice(), true);
}

// F1 or ? shows the keys of a match from the screens that set one up, and
// goes back where it was; ? is typed on the join screen, and the host's
// screen stays where the friend calls.
TEST(MenuKeys, F1OrAQuestionMarkShowsTheKeysOfAMatch) {
    const DataSet set = TwoFighters();
    Menu menu = NewMenu(set, set.settings);
    menu.screen = Screen::Fighters;
    Input input{};
    ASSERT_TRUE(InputOfKey(menu, KeyPressAt(kPlaceF1), input));
    MenuInput(menu, input);
    ASSERT_EQ(menu.screen, Screen::Help);
    EXPECT_EQ(ScreenTitle(menu.screen), "kx-menu: the keys of a match");
    // The help has to remember the screen it was opened from through this detour: Controls goes
    // back to Help, and Help then still goes back to Fighters.
    MenuInput(menu, Input::Keys);
    EXPECT_EQ(menu.screen, Screen::Controls) << "K chooses other keys from there";
    MenuInput(menu, Input::Back);
    EXPECT_EQ(menu.screen, Screen::Help);
    MenuInput(menu, Input::Accept);
    EXPECT_EQ(menu.screen, Screen::Fighters);

    menu.screen = Screen::Mode;
    ASSERT_TRUE(InputOfText(menu, '?', input));
    MenuInput(menu, input);
    EXPECT_EQ(menu.screen, Screen::Help);
    // The Input that opens the help closes it too.
    MenuInput(menu, Input::Help);
    EXPECT_EQ(menu.screen, Screen::Mode);

    menu.screen = Screen::Join;
    EXPECT_FALSE(InputOfText(menu, '?', input));
    menu.screen = Screen::Host;
    // Handed straight to MenuInput, so it is the host's screen itself that ignores the Input,
    // whatever the reading of keys lets through.
    MenuInput(menu, Input::Help);
    EXPECT_EQ(menu.screen, Screen::Host);
}

TEST(MenuJoin, EnterWithoutAWholeCodeAsksForIt) {
    const DataSet set = TwoFighters();
    MatchSettings last = set.settings;
    last.mode = MatchMode::Join;
    Menu menu = NewMenu(set, last);
    menu.screen = Screen::Join;
    EXPECT_EQ(MenuInput(menu, Input::Accept), Action::None);
    EXPECT_FALSE(menu.hint.empty()) << "no address yet";
    menu.joinAddress = "pc";
    menu.joinField = 1;
    menu.joinCode = "123";
    EXPECT_EQ(MenuInput(menu, Input::Accept), Action::None);
    EXPECT_FALSE(menu.hint.empty());
    // Play, which hosts at once from the mode screen, gets no further than Accept while the code
    // is short.
    EXPECT_EQ(MenuInput(menu, Input::Play), Action::None);
}

}  // namespace
}  // namespace kx::menu
