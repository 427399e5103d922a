/*
 * Drives the menu with key codes, pad states and typed characters, and checks where it ends up.
 * InputOfKey and InputOfPad turn a press into an Input that can depend on the current screen;
 * MenuInput applies it to the Menu and returns Play once a match can start. Typed characters take
 * a separate way, through MenuType, into the current field. InputOfPad also needs the pad's state
 * of the turn before, so one such state has to be kept from call to call.
 */
#include <gtest/gtest.h>

#include <string>

#include "menu/menu_keys.h"
#include "menu/menu_state.h"

namespace kx::menu {
namespace {

// The codes these tests hand to InputOfKey; its third argument is true for a pad's directions and
// false for the keyboard.
constexpr uint8_t kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D, kEnter = 0x1C, kBackspace = 0x0E,
                  kL = 0x26;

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
    PadState before;
    // Press does not update before itself; InputOfPad has to leave now there, or a held button
    // would count again on the next call.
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
    // Letting go gives no input but has to be seen, or the A pressed next would pass for one still
    // held.
    EXPECT_FALSE(pad.Press(menu, PadState{}, input));
    menu.screen = Screen::Fighters;
    ASSERT_TRUE(pad.Press(menu, a, input));
    EXPECT_EQ(input, Input::Toggle) << "A ticks a fighter on a list";
    PadState b;
    b.Press(kPadB);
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
    // The pad's directions move as the arrows do; its other keys are no keys.
    ASSERT_TRUE(InputOfKey(menu, kDown, true, input));
    EXPECT_EQ(input, Input::Down);
    EXPECT_FALSE(InputOfKey(menu, 0x39, true, input));
}

TEST(MenuPads, APadAloneHostsAndJoins) {
    const DataSet set = TwoFighters();
    Menu menu = NewMenu(set, set.settings);
    Input input{};
    // Two steps down from the mode a new menu starts on reach Host; the fresh menu further on
    // needs three to reach Join.
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(InputOfKey(menu, kDown, true, input));
        MenuInput(menu, input);
    }
    EXPECT_EQ(menu.settings.mode, MatchMode::Host);
    PadState start;
    start.Press(kPadStart);
    PadState before;
    ASSERT_TRUE(InputOfPad(menu, start, before, input));
    EXPECT_EQ(MenuInput(menu, input), Action::Play) << "Start hosts at once";

    menu = NewMenu(set, set.settings);
    for (int k = 0; k < 3; ++k) {
        MenuInput(menu, Input::Down);
    }
    EXPECT_EQ(MenuInput(menu, Input::Accept), Action::None);
    ASSERT_EQ(menu.screen, Screen::Join) << "the host chooses the match: no fighters screen";
    // Up steps the last character, Right adds one like it, Left erases.
    const uint8_t presses[] = {kUp, kRight, kUp, kUp, kRight, kLeft};
    // The address grows from empty: 0, 00, 01, 02, 022 and, after Left, 02.
    for (const uint8_t code : presses) {
        ASSERT_TRUE(InputOfKey(menu, code, true, input));
        MenuInput(menu, input);
    }
    EXPECT_EQ(menu.joinAddress, "02");
    EXPECT_EQ(MenuInput(menu, Input::Accept), Action::None);
    EXPECT_EQ(menu.joinField, 1) << "A on the address goes on to the code";
    for (int k = 0; k < 6; ++k) {
        MenuInput(menu, k == 0 ? Input::CharNext : Input::CharAdd);
    }
    EXPECT_EQ(menu.joinCode, "000000");
    MenuInput(menu, Input::CharAdd);
    EXPECT_EQ(menu.joinCode, "000000") << "a code has six digits";
    EXPECT_EQ(MenuInput(menu, Input::Accept), Action::Play);
}

TEST(MenuJoin, TypedTextGoesIntoTheFieldAndLettersAreNoCommands) {
    const DataSet set = TwoFighters();
    MatchSettings last = set.settings;
    last.mode = MatchMode::Join;
    Menu menu = NewMenu(set, last);
    menu.joinAddress = "10.0.0.";
    EXPECT_EQ(MenuInput(menu, Input::Accept), Action::None);
    ASSERT_EQ(menu.screen, Screen::Join);
    Input input{};
    EXPECT_FALSE(InputOfKey(menu, kL, false, input)) << "L is typed, not the league";
    // Every character goes to MenuType, and the slash and the blank are dropped there rather than
    // ending the input, since the x after them arrives.
    for (const char c : std::string("2:7780/ x")) {
        MenuType(menu, c);
    }
    EXPECT_EQ(menu.joinAddress, "10.0.0.2:7780x") << "no slash or blank in an address";
    ASSERT_TRUE(InputOfKey(menu, kBackspace, false, input));
    MenuInput(menu, input);
    EXPECT_EQ(menu.joinAddress, "10.0.0.2:7780");
    EXPECT_EQ(MenuInput(menu, Input::Accept), Action::None);
    EXPECT_EQ(menu.joinField, 1);
    // The letter is skipped and the digits go on until six stand there, so 7, 8 and 9 are dropped.
    for (const char c : std::string("12a3456789")) {
        MenuType(menu, c);
    }
    EXPECT_EQ(menu.joinCode, "123456");
    // The code is put aside and emptied to try Backspace on an empty field, then restored so that
    // Enter has a whole code to play with.
    std::string code = menu.joinCode;
    menu.joinCode.clear();
    ASSERT_TRUE(InputOfKey(menu, kBackspace, false, input));
    MenuInput(menu, input);
    EXPECT_EQ(menu.joinField, 1) << "Backspace in an empty code stays there";
    EXPECT_EQ(menu.joinAddress, "10.0.0.2:7780");
    menu.joinCode = code;
    ASSERT_TRUE(InputOfKey(menu, kEnter, false, input));
    EXPECT_EQ(MenuInput(menu, input), Action::Play);
    EXPECT_EQ(MenuInput(menu, Input::Back), Action::None);
    EXPECT_EQ(menu.screen, Screen::Mode);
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
    // Play must not get round the check either: three digits are too few whichever input asks.
    EXPECT_EQ(MenuInput(menu, Input::Play), Action::None);
}

}  // namespace
}  // namespace kx::menu
