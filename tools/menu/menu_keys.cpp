/*
 * Turns key codes and pad states into the menu's Input values, with meanings that depend on the
 * screen shown. Pad directions come through InputOfKey with fromPad set, while pad buttons go
 * through InputOfPad, which compares two states to find new presses. Both return false when
 * nothing applies and then leave input untouched, so test the result before using it.
 */
#include "menu/menu_keys.h"

#include <map>

namespace kx::menu {

namespace {

constexpr uint8_t kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D, kEnter = 0x1C, kEsc = 0x01,
                  kBackspace = 0x0E;

bool IsDirection(uint8_t code) { return code == kUp || code == kDown || code == kLeft || code == kRight; }

}  // namespace

bool InputOfKey(const Menu& menu, uint8_t code, bool fromPad, Input& input) {
    if (menu.screen == Screen::Join) {
        static const std::map<uint8_t, Input> keys = {{kUp, Input::Up},         {kDown, Input::Down},
                                                      {kEnter, Input::Accept},  {kEsc, Input::Back},
                                                      {kBackspace, Input::Erase}};
        static const std::map<uint8_t, Input> pad = {{kUp, Input::CharNext},
                                                     {kDown, Input::CharPrevious},
                                                     {kRight, Input::CharAdd},
                                                     {kLeft, Input::CharErase}};
        // The tables differ because a pad cannot type: its Up and Down change a character, where
        // the keyboard's move between the fields. Keyboard Left and Right are in neither role here
        // and give false.
        const auto& table = fromPad ? pad : keys;
        const auto found = table.find(code);
        if (found == table.end()) {
            return false;
        }
        input = found->second;
        return true;
    }
    if (fromPad && !IsDirection(code)) {
        return false;  // its buttons come as pad states
    }
    // Has to come before the general table, where Backspace means Back and would leave the screen.
    if (menu.screen == Screen::Controls && code == kBackspace) {
        input = Input::CharErase;  // clears the cell chosen
        return true;
    }
    static const std::map<uint8_t, Input> keys = {
        {kUp, Input::Up},         {kDown, Input::Down},      {kLeft, Input::Left},   {kRight, Input::Right},
        {kEnter, Input::Accept},  {kEsc, Input::Back},       {kBackspace, Input::Back}, {0x39, Input::Toggle},
        {0x02, Input::PersonOne}, {0x03, Input::PersonTwo}, {0x18, Input::Options}, {0x26, Input::League},
        {0x1F, Input::Settings},  {0x2E, Input::Clear},     {0x15, Input::Yes},     {0x31, Input::No},
        {0x11, Input::Watch},     {0x20, Input::Demo},      {0x25, Input::Keys},
    };
    const auto found = keys.find(code);
    if (found == keys.end()) {
        return false;
    }
    input = found->second;
    return true;
}

// Reports at most one press a call, tested in the order A, B, Start, Back, X. A button held in
// both states gives nothing until it has been let go.
bool InputOfPad(const Menu& menu, const PadState& now, PadState& before, Input& input) {
    bool have = false;
    if (now.Held(kPadA) && !before.Held(kPadA)) {
        const bool list = menu.screen == Screen::Fighters || menu.screen == Screen::Options;
        input = list ? Input::Toggle : Input::Accept;
        have = true;
    } else if (now.Held(kPadB) && !before.Held(kPadB)) {
        input = Input::Back;
        have = true;
    } else if (now.Held(kPadStart) && !before.Held(kPadStart)) {
        input = Input::Play;
        have = true;
    } else if (now.Held(kPadBack) && !before.Held(kPadBack)) {
        input = Input::Watch;
        have = true;
    } else if (menu.screen == Screen::Controls && now.Held(kPadX) && !before.Held(kPadX)) {
        input = Input::CharErase;  // clears the cell chosen
        have = true;
    }
    before = now;
    return have;
}

}  // namespace kx::menu
