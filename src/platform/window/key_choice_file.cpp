/*
 * Turns a choice of keys and pad buttons into lines of text and reads such text back. Reading goes
 * in two stages: each line is first parsed by itself into a Setting, then the settings are applied
 * together over the default choice and tested for clashes. A setting that clashes is dropped and
 * its action put back to the defaults, until no setting left is refused. Writing and reading share
 * TargetName and the special name of the comma key, so a change to either shows in both
 * directions.
 */
#include "platform/window/key_choice_file.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>

namespace kx {

namespace {

// The place the key table lists as ",". A list is split at commas, so that name could never be
// read back from the file and the key goes by a word instead.
constexpr int kCommaPlace = 54;

// The '\r' matters because getline removes just the '\n', and a file with Windows line ends would
// otherwise keep it at the end of its last name.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string Lower(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char comes first because tolower is undefined for negative values,
        // which bytes above 127 become where char is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Splits at commas and keeps empty items, so that ReadValue can complain of them: "a,,b" gives
// "a", "" and "b". A blank value gives no items at all, which is how an action is left without
// keys.
std::vector<std::string> SplitList(const std::string& value) {
    std::vector<std::string> items;
    if (Trim(value).empty()) {
        return items;
    }
    std::stringstream in(value);
    for (std::string item; std::getline(in, item, ',');) {
        items.push_back(Trim(item));
    }
    // getline gives nothing after a final comma: "a," would yield just "a". The empty item is
    // added here so that the missing name is noticed.
    if (!value.empty() && value.back() == ',') {
        items.emplace_back();
    }
    return items;
}

int PlaceOfFileName(const std::string& name) {
    return Lower(name) == "comma" ? kCommaPlace : KeyPlaceOfName(name);
}

// What a line names: a seat, an action, and whether its pad buttons.
struct Target {
    int seat = 0;
    KeyAction action = KeyAction::kUp;
    bool pad = false;
};

std::string TargetName(const Target& t) {
    return "p" + std::to_string(t.seat + 1) + (t.pad ? ".pad." : ".") + ActionWord(t.action);
}

// Builds the name of every seat, action and device and compares, so there is no second list of
// names to keep in step. Just the file's side is lowered, hence the words of ActionWord must stay
// in lower case to match.
std::optional<Target> TargetOf(const std::string& name) {
    for (int seat = 0; seat < kChoiceSeats; ++seat) {
        for (int a = 0; a < kActionCount; ++a) {
            for (bool pad : {false, true}) {
                const Target t{seat, static_cast<KeyAction>(a), pad};
                if (Lower(name) == TargetName(t)) {
                    return t;
                }
            }
        }
    }
    return std::nullopt;
}

// A line read whole: what it sets, to what.
struct Setting {
    // Kept for the warnings of the clash test, which runs long after the line was read.
    int line = 0;
    Target target;
    ActionKeys value;  // only the keys or only the buttons count, by target.pad
};

std::string Where(int line) { return std::string(kKeyChoiceFile) + " line " + std::to_string(line) + ": "; }

// The value of a line, or the reason it cannot be followed.
std::string ReadValue(const Target& target, const std::string& value, ActionKeys& out) {
    const std::vector<std::string> items = SplitList(value);
    const size_t most = target.pad ? kButtonsPerAction : kKeysPerAction;
    // This must come before the loop, where k indexes the fixed arrays of out. The message says
    // "two" in words, so it has to change along with the limits.
    if (items.size() > most) {
        return std::string("an action takes at most two ") + (target.pad ? "buttons" : "keys");
    }
    for (size_t k = 0; k < items.size(); ++k) {
        if (items[k].empty()) {
            return "a name is missing between the commas";
        }
        if (target.pad) {
            const int button = PadButtonOfName(items[k]);
            if (button == kNoPadButton) {
                return "no pad button is called '" + items[k] + "' (a, b, x, y, abxy, leftshoulder, dpup, ...)";
            }
            // Earlier slots may already be filled when a later name fails, so out is of use to the
            // caller just when the returned reason is empty.
            out.buttons[k] = button;
        } else {
            const int place = PlaceOfFileName(items[k]);
            if (place == 0) {
                return "no key is called '" + items[k] + "' (names as SDL gives them: A, Space, Left Ctrl, Up, Keypad 8, ...)";
            }
            out.keys[k] = place;
        }
    }
    return "";
}

// Replaces both slots of the keys or of the buttons, the empty ones too: "p1.fire = A" also takes
// away the default second key. The other device's half of the action is left alone.
void Apply(KeyChoice& choice, const Setting& s) {
    ActionKeys& action = choice.Of(s.target.seat, s.target.action);
    if (s.target.pad) {
        action.buttons = s.value.buttons;
    } else {
        action.keys = s.value.keys;
    }
}

// Why the setting cannot stand in the choice as it is, or "".
std::string Refusal(const KeyChoice& choice, const Setting& s) {
    // Reads the names from the choice and not from the setting. The two agree because
    // DecodeKeyChoice applies a setting before it asks, and drops it from the list once it is
    // restored.
    const ActionKeys& action = choice.Of(s.target.seat, s.target.action);
    if (s.target.pad) {
        for (int b = 0; b < kButtonsPerAction; ++b) {
            const int button = action.buttons[b];
            if (button != kNoPadButton) {
                // The slot is passed along so that the button is not found to clash with itself.
                const std::string use = ButtonTakenBy(choice, s.target.seat, s.target.action, b, button);
                if (!use.empty()) {
                    return PadButtonName(button) + " is taken: " + use;
                }
            }
        }
        return "";
    }
    for (int k = 0; k < kKeysPerAction; ++k) {
        const int place = action.keys[k];
        if (place != 0) {
            const std::string use = KeyTakenBy(choice, s.target.seat, s.target.action, k, place);
            if (!use.empty()) {
                return KeyFileName(place) + " is taken: " + use;
            }
        }
    }
    return "";
}

// Puts back the half the setting had replaced. The defaults returning here may be in use by
// another setting by now, so the caller has to test again.
void Restore(KeyChoice& choice, const Target& t) {
    const KeyChoice defaults = DefaultKeyChoice();
    const ActionKeys& original = defaults.Of(t.seat, t.action);
    ActionKeys& action = choice.Of(t.seat, t.action);
    if (t.pad) {
        action.buttons = original.buttons;
    } else {
        action.keys = original.keys;
    }
}

}  // namespace

std::string KeyFileName(int place) { return place == kCommaPlace ? "Comma" : KeyPlaceName(place); }

std::string EncodeKeyChoice(const KeyChoice& choice) {
    std::string text =
        "# The keys and pad buttons of the two players, written by kx-menu's controls\n"
        "# screen and read by kx. Keys are named by their place on a US keyboard, as\n"
        "# SDL names them (A, Space, Left Ctrl, Up, Keypad 8; the comma key is Comma);\n"
        "# pad buttons as SDL's pad mappings name them (a, b, x, y, leftshoulder,\n"
        "# dpup, ...; abxy is any of a, b, x and y). Up to two of each an action;\n"
        "# nothing after = leaves the action without.\n";
    for (int seat = 0; seat < kChoiceSeats; ++seat) {
        for (bool pad : {false, true}) {
            for (int a = 0; a < kActionCount; ++a) {
                const Target t{seat, static_cast<KeyAction>(a), pad};
                const ActionKeys& action = choice.Of(seat, t.action);
                std::string names;
                if (pad) {
                    for (int button : action.buttons) {
                        if (button != kNoPadButton) {
                            names += (names.empty() ? "" : ", ") + PadButtonName(button);
                        }
                    }
                } else {
                    // Empty slots are skipped, so a key held in the second slot alone is written
                    // as the first name and comes back in the first slot.
                    for (int place : action.keys) {
                        if (place != 0) {
                            names += (names.empty() ? "" : ", ") + KeyFileName(place);
                        }
                    }
                }
                // An action without names still gets its line. Were it left out, reading the file
                // would give the action its default keys again instead of none.
                text += TargetName(t) + " =" + (names.empty() ? "" : " " + names) + "\n";
            }
        }
    }
    return text;
}

KeyChoice DecodeKeyChoice(const std::string& text, std::vector<std::string>& said) {
    // Told in the order of the lines, whenever found.
    std::vector<std::pair<int, std::string>> warnings;
    std::vector<Setting> settings;
    std::stringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Blank lines and comments count too, so the number matches what a text editor shows.
        ++number;
        const std::string trimmed = Trim(line);
        // '#' starts a comment at the start of a line and nowhere else, which leaves "p1.fire = #"
        // free to name the key called "#".
        if (trimmed.empty() || trimmed[0] == '#') {
            continue;
        }
        // The first '=' divides the line, so "p1.fire = =" chooses the key called "=".
        const size_t equals = trimmed.find('=');
        if (equals == std::string::npos) {
            warnings.emplace_back(number, Where(number) + "'" + trimmed + "' is no line of ours (p1.fire = Space, ...); left out");
            continue;
        }
        const std::string name = Trim(trimmed.substr(0, equals));
        const std::optional<Target> target = TargetOf(name);
        if (!target) {
            warnings.emplace_back(number, Where(number) + "'" + name +
                               "' is no action of ours (p1.up .. p1.fire, p1.pad.up .. p2.pad.fire); left out");
            continue;
        }
        // Both kinds start out empty, so slots the line doesn't fill mean no key or no button
        // rather than a default.
        Setting s{number, *target, ActionKeys{{0, 0}, {kNoPadButton, kNoPadButton}}};
        const std::string why = ReadValue(*target, trimmed.substr(equals + 1), s.value);
        if (!why.empty()) {
            warnings.emplace_back(number, Where(number) + TargetName(*target) + ": " + why + "; " +
                               ActionTitle(target->seat, target->action) + " keeps its usual " +
                               (target->pad ? "buttons" : "keys"));
            continue;
        }
        // A later line for the same action replaces an earlier one.
        settings.erase(std::remove_if(settings.begin(), settings.end(),
                                      [&](const Setting& other) {
                                          return other.target.seat == s.target.seat &&
                                                 other.target.action == s.target.action &&
                                                 other.target.pad == s.target.pad;
                                      }),
                       settings.end());
        // Added at the end even when it replaces an earlier setting, so the list stays in order of
        // line numbers. The clash test relies on that to find the later line first.
        settings.push_back(s);
    }
    KeyChoice choice = DefaultKeyChoice();
    for (const Setting& s : settings) {
        // The settings are all in place before the first test; an action the file doesn't mention
        // keeps its default.
        Apply(choice, s);
    }
    // Clashes are judged on the whole file, so that two lines may swap two
    // keys. The last line that clashes gives way and its action goes back
    // to its usual keys, which may make another line clash; so again.
    for (bool again = true; again;) {
        again = false;
        for (auto s = settings.rbegin(); s != settings.rend(); ++s) {
            const std::string why = Refusal(choice, *s);
            if (!why.empty()) {
                warnings.emplace_back(s->line, Where(s->line) + TargetName(s->target) + ": " + why + "; " +
                                   ActionTitle(s->target.seat, s->target.action) + " keeps its usual " +
                                   (s->target.pad ? "buttons" : "keys"));
                Restore(choice, s->target);
                // base() of the next reverse iterator points at the very element s stands for.
                // Erasing it invalidates s, so the scan breaks off and starts anew from the end.
                settings.erase(std::next(s).base());
                again = true;
                break;
            }
        }
    }
    // Clash warnings come after all the reading warnings and from the bottom up, so they need
    // sorting by line.
    std::stable_sort(warnings.begin(), warnings.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& warning : warnings) {
        // Appended to what the caller's list already holds; it is not cleared first.
        said.push_back(warning.second);
    }
    return choice;
}

}  // namespace kx
