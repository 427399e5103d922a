/*
 * Checks the screen that assigns keys and pad buttons, first on a bare Controls value and then
 * through the whole menu. ControlsStep with Choose sets a cell waiting; ControlsTakeKey or
 * ControlsTakeButton then fills it, refuses with a note and keeps waiting, or gives up on Esc.
 * These calls return true when the choice changed, which the menu test sees as Action::SaveKeys.
 * The last test drives Menu by key presses and inputs and follows where leaving the screen leads.
 */
#include <gtest/gtest.h>

#include <string>

#include "menu/controls.h"
#include "menu/menu_keys.h"
#include "menu/menu_state.h"
#include "support/window_keys.h"

namespace kx::menu {
namespace {

// Places: SDL's numbers for the keys.
constexpr int kEscapePlace = 41, kJPlace = 13, kWPlace = 26, kF1Place = 58;
constexpr int kFireRow = 4;  // the first player's fire
// Choose on this last row waits for no key: it puts the whole choice back at once.
constexpr int kDefaultsRow = kControlRows - 1;

// Columns 0 and 1 are the action's two key cells; kKeysPerAction, passed by the pad test, is the
// first pad cell after them.
Controls OnFirstFire(int column) {
    Controls c;
    c.row = kFireRow;
    c.column = column;
    return c;
}

TEST(ControlsScreen, AKeyPressedTakesTheCellAndAKeyInUseIsRefusedWithWhatUsesIt) {
    Controls c = OnFirstFire(0);
    EXPECT_FALSE(ControlsStep(c, ControlsMove::Choose));
    ASSERT_TRUE(c.waiting);
    EXPECT_FALSE(ControlsTakeKey(c, kWPlace));
    EXPECT_EQ(c.note, "W is taken: player 2 up");
    EXPECT_TRUE(c.refused);
    EXPECT_FALSE(ControlsTakeKey(c, kF1Place));
    EXPECT_EQ(c.note, "F1 is taken: the score table");
    EXPECT_TRUE(c.waiting) << "another key may be tried at once";
    EXPECT_TRUE(ControlsTakeKey(c, kJPlace));
    EXPECT_FALSE(c.waiting);
    // Only the cell under the cursor changes: 13 takes the first place and the second key, 224,
    // stays.
    EXPECT_EQ(c.choice.Of(0, KeyAction::kFire).keys, (std::array<int, 2>{kJPlace, 224}));
    EXPECT_EQ(c.note, "player 1 fire: J");
    EXPECT_FALSE(ControlsTakeKey(c, kWPlace)) << "no longer waiting";

    c.keyNames[kJPlace] = "J on this keyboard";
    EXPECT_EQ(ControlsKeyName(c, kJPlace), "J on this keyboard") << "shown by the name on the key";
    EXPECT_EQ(ControlsKeyName(c, kWPlace), "W");
}

TEST(ControlsScreen, EscKeepsTheKeyAndBackspaceClearsIt) {
    Controls c = OnFirstFire(1);
    ControlsStep(c, ControlsMove::Choose);
    EXPECT_FALSE(ControlsTakeKey(c, kEscapePlace));
    EXPECT_FALSE(c.waiting);
    EXPECT_EQ(c.choice, DefaultKeyChoice());
    EXPECT_TRUE(ControlsStep(c, ControlsMove::Clear));
    // Column 1 held 224 and now holds 0, an empty cell; the first key, 44, is untouched.
    EXPECT_EQ(c.choice.Of(0, KeyAction::kFire).keys, (std::array<int, 2>{44, 0}));
    EXPECT_FALSE(ControlsStep(c, ControlsMove::Clear)) << "nothing left to clear";
}

TEST(ControlsScreen, PadButtonsGoInThePadCellsAndDefaultsPutEverythingBack) {
    Controls c = OnFirstFire(kKeysPerAction);
    ControlsStep(c, ControlsMove::Choose);
    EXPECT_FALSE(ControlsTakeKey(c, kJPlace)) << "a key is no pad button";
    EXPECT_FALSE(ControlsTakeButton(c, kPadStart));
    EXPECT_EQ(c.note, "Start is taken: the pause");
    EXPECT_TRUE(ControlsTakeButton(c, kPadRightShoulder));
    EXPECT_EQ(c.choice.Of(0, KeyAction::kFire).buttons[0], kPadRightShoulder);
    c.row = 0;  // up: the A button is free now that fire no longer has it
    ControlsStep(c, ControlsMove::Choose);
    EXPECT_TRUE(ControlsTakeButton(c, kPadA));
    c.row = kDefaultsRow;
    EXPECT_TRUE(ControlsStep(c, ControlsMove::Choose));
    EXPECT_EQ(c.choice, DefaultKeyChoice());
    EXPECT_FALSE(ControlsStep(c, ControlsMove::Choose)) << "already the usual keys";
}

// The settings agree with the set: slot 1 is both the one fighter playing and player one's, and
// mapFile is in the map list.
DataSet OneFighter() {
    DataSet set;
    set.configFighters = 1;
    FighterInfo f;
    f.slot = 1;
    f.name = "F1";
    set.fighters.push_back(f);
    set.maps = {"A.MAP"};
    set.settings.fighters = {1};
    set.settings.playerOne = 1;
    set.settings.mapFile = "A.MAP";
    return set;
}

TEST(ControlsScreen, ReachedByKOrTheModeScreensLastLineAndLeftByEsc) {
    const DataSet set = OneFighter();
    Menu menu = NewMenu(set, set.settings);
    Input input{};
    ASSERT_TRUE(InputOfKey(menu, KeyPressAt(kPlaceK), input));
    MenuInput(menu, input);
    ASSERT_EQ(menu.screen, Screen::Controls);
    EXPECT_EQ(ScreenTitle(menu.screen), "kx-menu: keys and pad buttons");
    ASSERT_TRUE(InputOfKey(menu, KeyPressAt(kPlaceBackspace), input));  // clears here, not back
    EXPECT_EQ(MenuInput(menu, input), Action::SaveKeys);
    ASSERT_TRUE(InputOfKey(menu, KeyPressAt(kPlaceEsc), input));
    MenuInput(menu, input);
    EXPECT_EQ(menu.screen, Screen::Mode);

    for (int k = 0; k < 6; ++k) {
        MenuInput(menu, Input::Down);
    }
    EXPECT_EQ(menu.settings.mode, MatchMode::Join) << "the last line is no mode";
    MenuInput(menu, Input::Accept);
    EXPECT_EQ(menu.screen, Screen::Controls);
    MenuInput(menu, Input::Back);
    // Set directly, to show that Back returns to the screen the controls were opened from, Options
    // here, and not to Mode each time.
    menu.screen = Screen::Options;
    MenuInput(menu, Input::Keys);
    EXPECT_EQ(menu.screen, Screen::Controls);
    MenuInput(menu, Input::Back);
    EXPECT_EQ(menu.screen, Screen::Options);
}

}  // namespace
}  // namespace kx::menu
