/*
 * Holds the logic and the drawing of the screen where keys and pad buttons are assigned to each
 * seat's actions. ControlsStep moves over a grid of cells, empties one or sets c.waiting; while
 * that is set, ControlsTakeKey and ControlsTakeButton put the next press into the marked cell or
 * call the wait off. All three change the Controls they are given and return true only when the
 * assignment itself changed. DrawControls reads the same state and alters none of it.
 */
#include "menu/controls.h"

#include <algorithm>

namespace kx::menu {

namespace {

// The key that calls off a wait in ControlsTakeKey, which is why it can never be assigned from
// this screen.
constexpr int kEscapePlace = 41;
// The last row is no action but puts the usual keys back; the rows above it run through the
// actions of one seat after the other.
constexpr int kDefaultsRow = kControlRows - 1;
// Left edges in pixels, widths in characters of 8 pixels. Column 0 ends at 56 + 10 * 8 = 136, just
// short of 140, so wider text would run into its neighbour.
constexpr int kCellX[kControlColumns] = {56, 140, 228, 272};
constexpr size_t kCellWidth[kControlColumns] = {10, 10, 5, 5};

// Undoes row = seat * kActionCount + action. This holds only above the last row, so callers deal
// with kDefaultsRow first.
int Seat(const Controls& c) { return c.row / kActionCount; }
KeyAction Action(const Controls& c) { return static_cast<KeyAction>(c.row % kActionCount); }
int KeySlot(const Controls& c) { return c.column; }
// Negative in a key column; ControlsOnPad has to be asked before this is used as an index.
int ButtonSlot(const Controls& c) { return c.column - kKeysPerAction; }

ActionKeys& Cell(Controls& c) { return c.choice.Of(Seat(c), Action(c)); }

std::string Cut(const std::string& text, size_t width) { return text.size() > width ? text.substr(0, width) : text; }

// Sets both fields together, so the warning colour of a refusal goes away with the next note.
void Say(Controls& c, const std::string& note, bool refused = false) {
    c.note = note;
    c.refused = refused;
}

}  // namespace

bool ControlsOnPad(const Controls& c) { return c.column >= kKeysPerAction; }

// A name in c.keyNames comes first; a missing or empty one falls back to the general name of the
// place.
std::string ControlsKeyName(const Controls& c, int place) {
    const auto found = c.keyNames.find(place);
    return found != c.keyNames.end() && !found->second.empty() ? found->second : KeyPlaceName(place);
}

// Place 0 marks an empty key slot and is skipped, so the separator stands only between real names;
// with no key at all the result is "-".
std::string ControlsKeysOf(const Controls& c, int seat, KeyAction action, const std::string& between) {
    std::string names;
    for (const int place : c.choice.Of(seat, action).keys) {
        if (place != 0) {
            names += (names.empty() ? "" : between) + ControlsKeyName(c, place);
        }
    }
    return names.empty() ? "-" : names;
}

std::string ControlsButtonsOf(const Controls& c, int seat, KeyAction action, const std::string& between) {
    std::string names;
    for (const int button : c.choice.Of(seat, action).buttons) {
        if (button != kNoPadButton) {
            names += (names.empty() ? "" : between) + PadButtonLabel(button);
        }
    }
    return names.empty() ? "-" : names;
}

// Moves stop at the edges and do not wrap round. They leave the switch by break and so clear the
// note, while Choose and Clear return on their own to keep theirs.
bool ControlsStep(Controls& c, ControlsMove move) {
    switch (move) {
        case ControlsMove::Up: c.row = std::max(c.row - 1, 0); break;
        case ControlsMove::Down: c.row = std::min(c.row + 1, kDefaultsRow); break;
        case ControlsMove::Left: c.column = std::max(c.column - 1, 0); break;
        case ControlsMove::Right: c.column = std::min(c.column + 1, kControlColumns - 1); break;
        case ControlsMove::Choose: {
            if (c.row == kDefaultsRow) {
                // Compared before the choice is overwritten, so asking for the usual keys twice
                // reports a change only once.
                const bool changed = !(c.choice == DefaultKeyChoice());
                c.choice = DefaultKeyChoice();
                Say(c, "The usual keys and buttons are back.");
                return changed;
            }
            // Nothing is assigned yet: the old key stays in the cell until a press is accepted,
            // hence the false below.
            c.waiting = true;
            const std::string what = ActionTitle(Seat(c), Action(c));
            // How to keep the old one stands on the line below.
            Say(c, ControlsOnPad(c) ? "Press a pad button for " + what : "Press a key for " + what);
            return false;
        }
        case ControlsMove::Clear: {
            if (c.row == kDefaultsRow) {
                return false;
            }
            ActionKeys& cell = Cell(c);
            int& slot = ControlsOnPad(c) ? cell.buttons[ButtonSlot(c)] : cell.keys[KeySlot(c)];
            // An empty slot is 0 for a key but kNoPadButton for a button, so the value to clear
            // with depends on the column.
            const int none = ControlsOnPad(c) ? static_cast<int>(kNoPadButton) : 0;
            const bool changed = slot != none;
            slot = none;
            Say(c, changed ? ActionTitle(Seat(c), Action(c)) + ": one fewer" : "");
            return changed;
        }
    }
    Say(c, "");
    return false;
}

bool ControlsTakeKey(Controls& c, int place) {
    if (!c.waiting) {
        return false;
    }
    if (place == kEscapePlace) {
        c.waiting = false;
        Say(c, "");
        return false;
    }
    if (ControlsOnPad(c)) {
        Say(c, "Press a pad button, or Esc to keep it");
        return false;
    }
    const std::string name = ControlsKeyName(c, place);
    const std::string use = KeyTakenBy(c.choice, Seat(c), Action(c), KeySlot(c), place);
    // A key in use elsewhere is refused and waiting stays on, so another can be pressed at once.
    if (!use.empty()) {
        Say(c, name + " is taken: " + use, true);
        return false;
    }
    int& slot = Cell(c).keys[KeySlot(c)];
    // Pressing the key the cell already holds ends the wait without reporting a change.
    const bool changed = slot != place;
    slot = place;
    c.waiting = false;
    Say(c, ActionTitle(Seat(c), Action(c)) + ": " + name);
    return changed;
}

bool ControlsTakeButton(Controls& c, int button) {
    if (!c.waiting) {
        return false;
    }
    if (!ControlsOnPad(c)) {
        // In a key cell both Back and B call the wait off. In a pad cell only Back does, because B
        // is a button that can be assigned there.
        if (button == kPadBack || button == kPadB) {
            c.waiting = false;
            Say(c, "");
        }
        return false;
    }
    if (button == kPadBack) {
        c.waiting = false;
        Say(c, "");
        return false;
    }
    const std::string use = ButtonTakenBy(c.choice, Seat(c), Action(c), ButtonSlot(c), button);
    if (!use.empty()) {
        Say(c, PadButtonLabel(button) + " is taken: " + use, true);
        return false;
    }
    int& slot = Cell(c).buttons[ButtonSlot(c)];
    const bool changed = slot != button;
    slot = button;
    c.waiting = false;
    Say(c, ActionTitle(Seat(c), Action(c)) + ": pad " + PadButtonLabel(button));
    return changed;
}

void DrawControls(const Controls& c, ScreenPage& page, const MenuColours& colours) {
    DrawText(page, 4, 4, "KEYS AND PAD BUTTONS", colours.highlight);
    FillBox(page, 4, 14, kScreenWidth - 8, 1, colours.dim);
    DrawText(page, kCellX[0], 20, "KEYS", colours.dim);
    DrawText(page, kCellX[2], 20, "PAD", colours.dim);
    for (int seat = 0; seat < kChoiceSeats; ++seat) {
        // The seats' blocks lie 64 pixels apart and their rows 10, so the second seat's first
        // action is drawn at 32 + 64 + 10 = 106.
        const int top = 32 + seat * 64;
        DrawText(page, 4, top, seat == 0 ? "PLAYER 1" : "PLAYER 2 (hot seat)", colours.text);
        for (int a = 0; a < kActionCount; ++a) {
            const int row = seat * kActionCount + a;
            const int y = top + 10 + a * 10;
            const ActionKeys& keys = c.choice.seats[seat][a];
            DrawText(page, 12, y, ActionWord(static_cast<KeyAction>(a)), colours.dim);
            for (int column = 0; column < kControlColumns; ++column) {
                const bool chosen = row == c.row && column == c.column;
                std::string shown;
                if (column < kKeysPerAction) {
                    const int place = keys.keys[column];
                    shown = place == 0 ? "-" : ControlsKeyName(c, place);
                } else {
                    const int button = keys.buttons[column - kKeysPerAction];
                    shown = button == kNoPadButton ? "-" : PadButtonLabel(button);
                }
                if (chosen) {
                    // Filled before the text is drawn, or it would cover it. A wide cell's box is
                    // 10 * 8 + 3 = 83 pixels.
                    FillBox(page, kCellX[column] - 2, y - 1, static_cast<int>(kCellWidth[column]) * 8 + 3, 10,
                            colours.panel);
                    shown = c.waiting ? "?" : shown;
                }
                DrawText(page, kCellX[column], y, Cut(shown, kCellWidth[column]),
                         chosen ? colours.highlight : colours.text);
            }
        }
    }
    const bool onDefaults = c.row == kDefaultsRow;
    if (onDefaults) {
        FillBox(page, 2, 159, kScreenWidth - 4, 10, colours.panel);
    }
    DrawText(page, 12, 160, "Put back the usual keys", onDefaults ? colours.highlight : colours.text);
    // The note in two lines at most: a long key name, or why the keys could not be kept.
    const std::vector<std::string> note = Wrap(c.note, 39);
    // Only two lines fit above the rule at 188. When more are left over, the second is cut to 36
    // characters and "..." brings it back to the full 39.
    for (size_t line = 0; line < note.size() && line < 2; ++line) {
        DrawText(page, 4, 170 + 9 * static_cast<int>(line), line == 1 && note.size() > 2 ? Cut(note[1], 36) + "..." : note[line],
                 c.refused ? colours.warning : colours.text);
    }
    FillBox(page, 4, 188, kScreenWidth - 8, 1, colours.dim);
    DrawText(page, 4, 190,
             c.waiting ? (ControlsOnPad(c) ? "Press a button  Back:keep it" : "Press a key  Esc:keep it")
                       : "Enter:choose Bksp:clear Esc:back",
             colours.dim);
}

}  // namespace kx::menu
