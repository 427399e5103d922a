/*
 * Turns key, character and pad events into the menu's Input values, one at most per call, and
 * changes nothing in the menu itself. What an event means depends on the screen shown and on
 * whether that screen takes text. Keyboard events go by key code, typed characters go separately,
 * and a pad is read by comparing its state with the one before.
 */
#include "menu/menu_keys.h"

#include <map>

#include "platform/window/key_places.h"

namespace kx::menu {

namespace {

constexpr uint8_t kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D, kEnter = 0x1C, kEsc = 0x01,
                  kBackspace = 0x0E, kF1 = 0x3B;

bool InputOfCode(const Menu& menu, uint8_t code, Input& input) {
    // Tested ahead of everything else, so F1 gives Help even while text is being typed, where "?"
    // does not.
    if (code == kF1) {
        input = Input::Help;
        return true;
    }
    if (TakesText(menu)) {
        // Letters are typed, not keys of the menu; Left and Right switch
        // the line of the way.
        static const std::map<uint8_t, Input> keys = {
            {kUp, Input::Up},   {kDown, Input::Down}, {kLeft, Input::Left},      {kRight, Input::Right},
            {kEnter, Input::Accept}, {kEsc, Input::Back}, {kBackspace, Input::Erase}};
        const auto found = keys.find(code);
        if (found == keys.end()) {
            // A letter or digit key is no menu input here; the character it types arrives on its
            // own.
            return false;
        }
        input = found->second;
        return true;
    }
    // This has to come before the table below, where Backspace means Back and would leave the
    // screen.
    if (menu.screen == Screen::Controls && code == kBackspace) {
        input = Input::CharErase;  // clears the cell chosen
        return true;
    }
    static const std::map<uint8_t, Input> keys = {
        {kUp, Input::Up},         {kDown, Input::Down},      {kLeft, Input::Left},   {kRight, Input::Right},
        {kEnter, Input::Accept},  {kEsc, Input::Back},       {kBackspace, Input::Back}, {0x39, Input::Toggle},
        {0x02, Input::PersonOne}, {0x03, Input::PersonTwo}, {0x18, Input::Options}, {0x26, Input::League},
        {0x1F, Input::Settings},  {0x2E, Input::Clear},     {0x15, Input::Yes},     {0x31, Input::No},
        {0x11, Input::Watch},     {0x20, Input::Demo},      {0x25, Input::Keys},    {0x23, Input::DemoHere},
    };
    const auto found = keys.find(code);
    if (found == keys.end()) {
        return false;
    }
    input = found->second;
    return true;
}

// The pad's directions held, as the bits of its d-pad buttons.
uint32_t Directions(const PadState& pad) {
    uint32_t held = pad.buttons & ((1u << kPadUp) | (1u << kPadDown) | (1u << kPadLeft) | (1u << kPadRight));
    // The stick sets the same bits as the d-pad, so passing from one to the other in the same
    // direction without a gap is not a new press.
    held |= pad.stickY < -kStickDeadZone ? 1u << kPadUp : 0u;
    held |= pad.stickY > kStickDeadZone ? 1u << kPadDown : 0u;
    held |= pad.stickX < -kStickDeadZone ? 1u << kPadLeft : 0u;
    held |= pad.stickX > kStickDeadZone ? 1u << kPadRight : 0u;
    return held;
}

bool PadDirection(const Menu& menu, int direction, Input& input) {
    if (TakesText(menu)) {
        static const std::map<int, Input> edit = {{kPadUp, Input::CharNext},
                                                  {kPadDown, Input::CharPrevious},
                                                  {kPadRight, Input::CharAdd},
                                                  {kPadLeft, Input::CharErase}};
        // at() throws for a direction outside the table; InputOfPad passes just the four listed.
        input = edit.at(direction);
        return true;
    }
    static const std::map<int, Input> move = {
        {kPadUp, Input::Up}, {kPadDown, Input::Down}, {kPadLeft, Input::Left}, {kPadRight, Input::Right}};
    input = move.at(direction);
    return true;
}

}  // namespace

bool InputOfKey(const Menu& menu, const PresentEvent& key, Input& input) {
    if (key.kind != PresentEventKind::kKey || !key.down || key.fromPad) {
        return false;  // a pad's keys are read from its state
    }
    // The key's place decides when it is known; the event's own code serves when place is 0.
    const uint8_t code = key.place != 0 ? SetOneCodeOfPlace(key.place) : key.code;
    return code != 0 && InputOfCode(menu, code, input);
}

bool InputOfText(const Menu& menu, char typed, Input& input) {
    if (typed != '?' || TakesText(menu)) {
        return false;
    }
    input = Input::Help;
    return true;
}

bool InputOfPad(const Menu& menu, const PadState& now, PadState& before, Input& input) {
    bool have = false;
    // Held now and not before: a direction kept down gives one input, not one per reading.
    const uint32_t pressed = Directions(now) & ~Directions(before);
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
    } else {
        // The first new direction in this order wins. When Up and Right begin in the same reading,
        // Up is given and Right is dropped, because the state is stored below either way.
        for (const int direction : {kPadUp, kPadDown, kPadLeft, kPadRight}) {
            if ((pressed >> direction) & 1u) {
                have = PadDirection(menu, direction, input);
                break;
            }
        }
    }
    // Stored even when no input came, so that a release is seen and the next press counts again.
    before = now;
    return have;
}

}  // namespace kx::menu
