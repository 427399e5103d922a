#pragma once

#include <map>
#include <string>

#include "menu/page_draw.h"
#include "platform/window/key_choice.h"

// The controls screen: each player's keys and pad buttons for walking and
// firing, chosen by pressing them.

namespace kx::menu {

// Rows 0..4 are the first player's actions, 5..9 the second's, 10 puts
// back the usual keys. Columns 0 and 1 are keys, 2 and 3 pad buttons.
constexpr int kControlRows = 2 * kActionCount + 1;
constexpr int kControlColumns = kKeysPerAction + kButtonsPerAction;

struct Controls {
    KeyChoice choice = DefaultKeyChoice();
    int row = 0;
    int column = 0;
    bool waiting = false;  // for a key or button to put in the cell chosen
    std::string note;      // what became of the last press
    bool refused = false;  // the note says why a press was refused
    // The names the keys bear on this keyboard, by place; a place missing
    // here shows SDL's name for it.
    std::map<int, std::string> keyNames;
};

enum class ControlsMove { Up, Down, Left, Right, Choose, Clear };

// True when the choice changed and wants keeping.
bool ControlsStep(Controls& controls, ControlsMove move);

// While waiting: a key pressed, by place, or a pad button. Esc (and a
// pad's Back or B while a key is awaited) stops waiting; a key or button
// something else uses is refused with the note saying what.
bool ControlsTakeKey(Controls& controls, int place);
bool ControlsTakeButton(Controls& controls, int button);

// Whether the cell chosen is a pad button's.
bool ControlsOnPad(const Controls& controls);

// The name shown for a key.
std::string ControlsKeyName(const Controls& controls, int place);
// The keys chosen for an action, by the names shown, between them `or`
// ("Space/Left Ctrl"); "-" when it has none. The same for its pad buttons.
std::string ControlsKeysOf(const Controls& controls, int seat, KeyAction action, const std::string& between);
std::string ControlsButtonsOf(const Controls& controls, int seat, KeyAction action, const std::string& between);

void DrawControls(const Controls& controls, ScreenPage& page, const MenuColours& colours);

}  // namespace kx::menu
