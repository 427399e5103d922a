/*
 * Runs the menu as a state machine: MenuInput and MenuType change a Menu and answer with an Action
 * for the caller to carry out, such as starting a match or saving keys. MenuInput first deals with
 * a broken data folder, the open line of the way and the shortcuts that work across screens, then
 * hands the input to the handler of the current screen. The caller reports back through
 * ShowOutcome, ShowWatched, ShowProblems and ShowLeague, which fill in the results and mostly
 * switch the screen. Screens reached by a shortcut remember where to return to.
 */
#include "menu/menu_state.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "menu/meet_code.h"

namespace kx::menu {

namespace {

// The modes the window offers, in the order shown.
constexpr MatchMode kModes[] = {MatchMode::SinglePc, MatchMode::HotSeat, MatchMode::Host, MatchMode::Join};
// Has to equal the length of kModes: cursor values 0 to 3 index that table, and the lines after
// the modes are numbered from here, 4 for the controls and 5 for watching.
constexpr int kModeCount = 4;
// The line under the modes that opens the controls screen, and under it,
// where a server served the page, the one that watches a match.
constexpr int kControlsLine = kModeCount;
constexpr int kWatchLine = kControlsLine + 1;

// What a field of the join screen takes, in the order a pad steps through.
constexpr const char* kAddressCharacters = "0123456789.:abcdefghijklmnopqrstuvwxyz-[]%_";
constexpr const char* kCodeCharacters = "0123456789";
constexpr size_t kAddressLength = 60;
constexpr size_t kCodeLength = 6;
// Through a server the code is the room's too: "123456789-482913".
constexpr const char* kRoomCodeCharacters = "0123456789-";
// Nine room digits, the dash and six code digits make 16, the longest text ParseRoomCode accepts
// once spaces are trimmed.
constexpr size_t kRoomCodeLength = 16;

// When high is below low the result is low. An empty list relies on this: its last index is -1,
// and the cursor still comes out as 0.
int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

bool Taking(const MatchSettings& s, int slot) {
    return std::find(s.fighters.begin(), s.fighters.end(), slot) != s.fighters.end();
}

void TakePart(MatchSettings& s, int slot) {
    if (!Taking(s, slot)) {
        // Inserting at the upper bound keeps the slots in ascending order, which holds only while
        // the list is sorted already.
        s.fighters.insert(std::upper_bound(s.fighters.begin(), s.fighters.end(), slot), slot);
    }
}

// Time goes in steps a person can count: by 5 seconds up to a minute, then by 30.
int NextTime(int seconds, int direction) {
    if (direction > 0) {
        // Going up lands on the next multiple: 57 gives 60, 60 gives 90 and 75 gives 90. The
        // result stops at 3600.
        return std::min(seconds < 60 ? seconds + 5 - seconds % 5 : seconds + 30 - seconds % 30, 3600);
    }
    if (seconds <= 60) {
        // Going down from a minute or less: 60 gives 55, 57 gives 55, and 5 stays 5 because 0 is
        // raised to the lower limit.
        return std::max(seconds % 5 != 0 ? seconds - seconds % 5 : seconds - 5, 5);
    }
    // Above a minute the result cannot drop under 60: 75 and 90 both give 60, and 61 gives 60 too.
    return seconds % 30 != 0 ? seconds - seconds % 30 : seconds - 30;
}

// Linked matches count as two people as well, so the seating rules below are the same for hot
// seat, host and join.
bool TwoPeople(const MatchSettings& s) { return s.mode != MatchMode::SinglePc; }

// Gives person (1 or 2) the fighter slot; with two people, the one who
// had it takes the person's old fighter instead, so both stay seated.
void Seat(MatchSettings& s, int person, int slot) {
    int& mine = person == 1 ? s.playerOne : s.playerTwo;
    int& other = person == 1 ? s.playerTwo : s.playerOne;
    // The other seat must be settled before mine is overwritten, since it takes mine's old value.
    // With persons on slots 2 and 5, seating the first on 5 leaves them on 5 and 2. With one
    // person the other seat is emptied.
    if (other == slot) {
        other = TwoPeople(s) ? mine : 0;
    }
    mine = slot;
    if (slot != 0) {
        TakePart(s, slot);
    }
}

// The next fighter taking part that nobody steers, after slot; 0 when none.
int FreeFighter(const MatchSettings& s, int slot) {
    // Searches in a circle and looks at slot itself last. With slots 1, 3 and 4 taking part and 3
    // and 4 steered, a search from 3 passes 4, wraps round and gives 1. An empty list skips the
    // loop, so the remainder by zero is never reached.
    const int count = static_cast<int>(s.fighters.size());
    const int at = static_cast<int>(std::find(s.fighters.begin(), s.fighters.end(), slot) - s.fighters.begin());
    for (int k = 1; k <= count; ++k) {
        const int next = s.fighters[static_cast<size_t>((at + k) % count)];
        if (next != s.playerOne && next != s.playerTwo) {
            return next;
        }
    }
    return 0;
}

// Who steers the fighter under the cursor: nobody, the first person, the
// second. With two people each always steers one, so a person let go of
// moves on to a free fighter, and the list never shows other than what plays.
void StepSteering(Menu& m, int slot, int direction) {
    MatchSettings& s = m.settings;
    const int now = s.playerOne == slot ? 1 : s.playerTwo == slot ? 2 : 0;
    const int choices = TwoPeople(s) ? 3 : 2;
    // Adding choices before the remainder keeps the result from going negative: from nobody, one
    // step left with two people is (0 - 1 + 3) % 3 = 2, the second person.
    const int next = (now + direction + choices) % choices;
    if (next != 0) {
        // Stepping from the first person to the second on one fighter swaps the two, because Seat
        // hands the old fighter across.
        Seat(s, next, slot);
    } else if (!TwoPeople(s)) {
        s.playerOne = 0;
    } else if (const int free = FreeFighter(s, slot); free != 0) {
        // A step of one to nobody always starts from a person, so now is 1 or 2 here and names the
        // one to move.
        Seat(s, now, free);
    } else {
        m.hint = "Each person needs a fighter: Space adds one.";
    }
}

Action FightersInput(Menu& m, Input input) {
    MatchSettings& s = m.settings;
    const int count = static_cast<int>(m.set->fighters.size());
    // The cursor is an index into the data set's list, while the settings hold slot numbers; the
    // rest of this handler works with the slot.
    const int slot = m.set->fighters.empty() ? 0 : m.set->fighters[m.fighterCursor].slot;
    switch (input) {
        case Input::Up: m.fighterCursor = Clamp(m.fighterCursor - 1, 0, count - 1); break;
        case Input::Down: m.fighterCursor = Clamp(m.fighterCursor + 1, 0, count - 1); break;
        case Input::Toggle:
            if (!Taking(s, slot)) {
                TakePart(s, slot);
            } else if (s.fighters.size() == 1) {
                // The checks run from the strictest down: the last fighter can never be removed,
                // whoever steers it, and a steered one only when a free fighter can replace it for
                // two people.
                m.hint = "At least one fighter takes part.";
            } else if (TwoPeople(s) && (slot == s.playerOne || slot == s.playerTwo) && FreeFighter(s, slot) == 0) {
                m.hint = "Each person needs a fighter.";
            } else {
                // A person's fighter leaves: the person takes the next free one.
                const int free = TwoPeople(s) ? FreeFighter(s, slot) : 0;
                // With one person free is 0, so the removed fighter's seat is simply emptied.
                if (s.playerOne == slot) {
                    s.playerOne = free;
                }
                if (s.playerTwo == slot) {
                    s.playerTwo = free;
                }
                // Erased last, because FreeFighter starts its search from the place slot has in
                // the list.
                s.fighters.erase(std::find(s.fighters.begin(), s.fighters.end(), slot));
            }
            break;
        case Input::Left: StepSteering(m, slot, -1); break;
        case Input::Right: StepSteering(m, slot, 1); break;
        // Pressed on the fighter the first person already has, this lets go of it, but only in a
        // one-person match; with two people nobody may be left without a seat.
        case Input::PersonOne: Seat(s, 1, s.playerOne == slot && !TwoPeople(s) ? 0 : slot); break;
        case Input::PersonTwo:
            if (!TwoPeople(s)) {
                m.hint = "A second person plays in a hot-seat match.";
                break;
            }
            Seat(s, 2, slot);
            break;
        case Input::Accept:
            // Space can take the list down to one fighter while two people are set, for instance
            // after the mode changed, so the number is tested again before moving on.
            if (TwoPeople(s) && s.fighters.size() < 2) {
                m.hint = "Two people need two fighters.";
                break;
            }
            FitPeople(s);
            m.screen = Screen::Arena;
            break;
        case Input::Back: m.screen = Screen::Mode; break;
        default: break;
    }
    // A person whose fighter left the match takes another at once, shown.
    FitPeople(s);
    return Action::None;
}

Action ArenaInput(Menu& m, Input input) {
    const int count = static_cast<int>(m.set->maps.size());
    switch (input) {
        case Input::Up:
        case Input::Down:
            if (count > 0) {
                // The cursor and the map's file name change together, since the match is started
                // from the settings and not from the cursor.
                m.arenaCursor = Clamp(m.arenaCursor + (input == Input::Up ? -1 : 1), 0, count - 1);
                m.settings.mapFile = m.set->maps[m.arenaCursor];
            }
            break;
        case Input::Left: m.settings.matchSeconds = NextTime(m.settings.matchSeconds, -1); break;
        case Input::Right: m.settings.matchSeconds = NextTime(m.settings.matchSeconds, 1); break;
        case Input::Options: m.screen = Screen::Options; break;
        // The handler does not change the screen here; what follows a start is up to the caller,
        // which later reports through ShowOutcome or ShowProblems.
        case Input::Accept: return Action::Play;
        case Input::Back: m.screen = Screen::Fighters; break;
        default: break;
    }
    return Action::None;
}

// Steps the setting under the cursor through the member pointer in its row. A row carries either a
// flag or a number, and the other pointer is null, so the flag has to be tested before number is
// used.
Action OptionsInput(Menu& m, Input input) {
    const auto& rows = OptionRows();
    const OptionRow& row = rows[m.optionCursor];
    MatchSettings& s = m.settings;
    const int direction = input == Input::Left ? -1 : 1;
    switch (input) {
        case Input::Up: m.optionCursor = Clamp(m.optionCursor - 1, 0, static_cast<int>(rows.size()) - 1); break;
        case Input::Down: m.optionCursor = Clamp(m.optionCursor + 1, 0, static_cast<int>(rows.size()) - 1); break;
        case Input::Left:
        case Input::Right:
        case Input::Toggle:
            if (row.flag != nullptr) {
                // With two values both directions come to the same thing, so Left, Right and Space
                // all flip it.
                s.*row.flag = !(s.*row.flag);
            } else if (row.number == &MatchSettings::matchSeconds) {
                // Time goes through NextTime for its uneven steps and does not use the row's low
                // and high.
                s.matchSeconds = NextTime(s.matchSeconds, input == Input::Toggle ? 1 : direction);
            } else {
                // Numbers stop at their ends and do not wrap: Space on difficulty 8 leaves it at
                // 8, and only Left brings it down.
                s.*row.number = Clamp(s.*row.number + (input == Input::Toggle ? 1 : direction), row.low, row.high);
            }
            break;
        case Input::Accept: return Action::Play;
        case Input::Back: m.screen = Screen::Arena; break;
        default: break;
    }
    return Action::None;
}

// Returns a reference into the menu, so callers edit the stored text itself: the address for field
// 0, the code for field 1.
std::string& JoinField(Menu& m) { return m.joinField == 0 ? m.joinAddress : m.joinCode; }

std::string CodeCharacters(const Menu& m) { return m.server.empty() ? kCodeCharacters : kRoomCodeCharacters; }

// Both typing and the pad's repeat of a character pass through here, so the alphabet and length of
// a field are held in one place. Capital letters are refused, as the address alphabet has lower
// case only.
bool Takes(const Menu& m, char c) {
    const std::string letters = m.joinField == 0 ? kAddressCharacters : CodeCharacters(m);
    const size_t length = m.joinField == 0 ? kAddressLength : m.server.empty() ? kCodeLength : kRoomCodeLength;
    const std::string& field = m.joinField == 0 ? m.joinAddress : m.joinCode;
    return c != '\0' && letters.find(c) != std::string::npos && field.size() < length;
}

// A pad steps the last character through those the field takes.
void StepLast(std::string& field, const std::string& letters, int direction) {
    // An empty field starts at the first character of the alphabet, whichever direction was
    // pressed.
    if (field.empty()) {
        field += letters[0];
        return;
    }
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char may hold.
    const size_t at = letters.find(static_cast<char>(std::tolower(static_cast<unsigned char>(field.back()))));
    const int count = static_cast<int>(letters.size());
    const int now = at == std::string::npos ? 0 : static_cast<int>(at);
    // Wraps at both ends: with the ten digits, one step back from "0" is (0 - 1 + 10) % 10 = 9. A
    // character the alphabet lacks counts as the first one.
    field.back() = letters[static_cast<size_t>((now + direction + count) % count)];
}

void StepCharacter(Menu& m, int direction) {
    StepLast(JoinField(m), m.joinField == 0 ? kAddressCharacters : CodeCharacters(m), direction);
}

// The line of the way, on the host and join screens. Left and Right
// switch between the direct way and the server; what is typed is the
// server's HOST:PORT. Nothing changes until the line is taken (Enter or
// Down), so a half-typed address never reaches a call.
void OpenWay(Menu& m) {
    m.wayEditing = true;
    m.wayThroughServer = !m.server.empty();
    // Filled from the server in force only when nothing was typed before, so an entry left
    // unfinished is still there when the line opens again.
    if (m.wayThroughServer && m.serverEntry.empty()) {
        m.serverEntry = m.server;
    }
}

// False, with why, when the server shown is no HOST:PORT.
bool TakeWay(Menu& m) {
    if (m.wayThroughServer && !IsServerAddress(m.serverEntry)) {
        m.hint = "The server is HOST:PORT, as kx.example.org:8080.";
        return false;
    }
    // Taking the direct way empties m.server but leaves serverEntry alone, so switching back shows
    // the same address. An empty m.server is how the rest of the menu knows the way is direct.
    m.server = m.wayThroughServer ? m.serverEntry : "";
    m.wayEditing = false;
    return true;
}

// On the host screen a way taken that differs opens the match again that
// way (Action::Play); on the join screen the next field follows.
Action WayInput(Menu& m, Input input) {
    // Copied first, because TakeWay overwrites m.server and the host screen has to know whether
    // the way really changed.
    const std::string before = m.server;
    switch (input) {
        case Input::Left:
        case Input::Right:
        case Input::Toggle: m.wayThroughServer = !m.wayThroughServer; break;
        case Input::CharNext:
        case Input::CharPrevious:
        case Input::CharAdd:
            // From the direct way a pad's first step shows the server kept.
            if (!m.wayThroughServer) {
                // This press only shows the server; its text changes from the next one on.
                m.wayThroughServer = true;
            } else if (input == Input::CharAdd) {
                if (!m.serverEntry.empty() && m.serverEntry.size() < kAddressLength) {
                    // Adding repeats the last character, which the pad then steps to the one
                    // wanted. An empty entry gets its first character from Up or Down instead.
                    m.serverEntry += m.serverEntry.back();
                }
            } else {
                StepLast(m.serverEntry, kAddressCharacters, input == Input::CharNext ? 1 : -1);
            }
            break;
        case Input::Erase:
        case Input::CharErase:
            if (m.wayThroughServer && !m.serverEntry.empty()) {
                m.serverEntry.pop_back();
            } else {
                // Erasing with nothing left to erase falls back to the direct way.
                m.wayThroughServer = false;
            }
            break;
        case Input::Down:
        case Input::Accept:
        case Input::Play:
            if (!TakeWay(m)) {
                // A refused address keeps the line open with its hint, so the text can be
                // corrected.
                break;
            }
            if (m.screen == Screen::Host) {
                return m.server != before ? Action::Play : Action::None;
            }
            // Puts the cursor on the first field still to fill: the address for the direct way,
            // the code through a server.
            m.joinField = m.server.empty() ? 0 : 1;
            break;
        case Input::Back:
            // Only the editing ends: m.server was never touched, and the typed text stays in
            // serverEntry. The host screen remains, while the join screen is left for the modes.
            m.wayEditing = false;  // the way stays as it was
            if (m.screen == Screen::Join) {
                m.screen = Screen::Mode;
            }
            break;
        default: break;
    }
    return Action::None;
}

void WayType(Menu& m, char typed) {
    if (typed != '\0' && std::string(kAddressCharacters).find(typed) != std::string::npos &&
        m.serverEntry.size() < kAddressLength) {
        // A server typed over the direct way starts afresh.
        if (!m.wayThroughServer) {
            // Has to happen before wayThroughServer is set, since that flag tells a fresh start
            // from typing on.
            m.serverEntry.clear();
        }
        m.wayThroughServer = true;
        m.serverEntry += typed;
    }
}

Action JoinInput(Menu& m, Input input) {
    // Through a server there is no address to enter: the code says all.
    if (!m.server.empty()) {
        m.joinField = 1;
    }
    // Bound after joinField is settled above, otherwise typing through a server could edit the
    // address.
    std::string& field = JoinField(m);
    switch (input) {
        case Input::Up:
            // The line of the way lies above the topmost field, which is the address on the direct
            // way and the code through a server. From the code on the direct way, Up goes to the
            // address first.
            if (WayOffered(m) && (m.joinField == 0 || !m.server.empty())) {
                OpenWay(m);
            } else {
                m.joinField = m.server.empty() ? 0 : 1;
            }
            break;
        case Input::Down:
            // With a server each Down switches between joining and watching; without one
            // joinWatching is always put back to false.
            m.joinField = 1;
            // Through a server the one field takes a watch code as well.
            m.joinWatching = !m.server.empty() && !m.joinWatching;
            break;
        case Input::CharNext: StepCharacter(m, 1); break;
        case Input::CharPrevious: StepCharacter(m, -1); break;
        case Input::CharAdd:
            // An empty field starts with "0", otherwise the last character is doubled; Takes
            // refuses it once the field is full.
            if (Takes(m, field.empty() ? '0' : field.back())) {
                field += field.empty() ? '0' : field.back();
            }
            break;
        case Input::Erase:
            if (!field.empty()) {
                field.pop_back();
            }
            break;
        case Input::CharErase:
            // A pad has no other way back to the address than Left on an empty code.
            if (!field.empty()) {
                field.pop_back();
            } else if (m.server.empty() && m.joinField == 1) {
                m.joinField = 0;
            } else if (WayOffered(m)) {
                OpenWay(m);
            }
            break;
        case Input::Accept:
        case Input::Play:
            if (!m.server.empty()) {
                RoomCode code;
                // The two kinds of code have the same form, so one parser serves both, and
                // joinWatching alone decides which action and which hint follow.
                if (ParseRoomCode(m.joinCode, code)) {
                    return m.joinWatching ? Action::WatchLive : Action::Play;
                }
                m.hint = m.joinWatching ? "The watch code is the room and 6 digits, as 7-915204."
                                        : "The code is the room and 6 digits, as 7-482913.";
            } else if (m.joinAddress.empty()) {
                // On the direct way Enter leads through what is still open: to the address if it
                // is empty, then to the code, and the match starts only when both are there.
                m.joinField = 0;
                m.hint = "Enter the address the host's screen shows.";
            } else if (m.joinCode.size() != kCodeLength) {
                // Coming from the address, Enter just moves on to the code; the hint waits until
                // Enter is pressed on the code itself.
                if (m.joinField == 1) {
                    m.hint = "The match code has 6 digits.";
                }
                m.joinField = 1;
            } else {
                return Action::Play;
            }
            break;
        case Input::Back: m.screen = Screen::Mode; break;
        default: break;
    }
    return Action::None;
}

// The watch code as the host's screen shows it, and the delay.
Action WatchInput(Menu& m, Input input) {
    const int delays = static_cast<int>(std::size(kWatchDelays));
    // When watchDelay is not in the table, find gives the end and at equals delays, which is no
    // valid index.
    int at = static_cast<int>(std::find(kWatchDelays, kWatchDelays + delays, m.watchDelay) - kWatchDelays);
    switch (input) {
        case Input::Left:
        case Input::Right:
            // A delay not in the table is treated as the second entry, so Left leads to the first
            // and Right to the third if there is one. The ends do not wrap.
            at = Clamp((at == delays ? 1 : at) + (input == Input::Left ? -1 : 1), 0, delays - 1);
            m.watchDelay = kWatchDelays[at];
            break;
        case Input::Erase:
        case Input::CharErase:
            if (!m.watchTyped.empty()) {
                m.watchTyped.pop_back();
            }
            break;
        // A pad steps the last character through those a code takes.
        case Input::CharAdd:
            if (m.watchTyped.size() < kRoomCodeLength) {
                m.watchTyped += m.watchTyped.empty() ? '0' : m.watchTyped.back();
            }
            break;
        case Input::CharNext:
        case Input::CharPrevious: {
            const std::string letters = kRoomCodeCharacters;
            if (m.watchTyped.empty()) {
                m.watchTyped += letters[0];
                break;
            }
            const size_t now = letters.find(m.watchTyped.back());
            const int step = input == Input::CharNext ? 1 : -1;
            const int count = static_cast<int>(letters.size());
            // The alphabet has 11 characters with the dash last, so one step back from "0" is (0 -
            // 1 + 11) % 11 = 10, the dash.
            m.watchTyped.back() =
                letters[static_cast<size_t>((static_cast<int>(now == std::string::npos ? 0 : now) + step + count) % count)];
            break;
        }
        case Input::Accept:
        case Input::Play: {
            RoomCode code;
            if (ParseRoomCode(m.watchTyped, code)) {
                m.watchStatus.clear();
                return Action::WatchLive;
            }
            m.hint = "The watch code is the room and 6 digits, as 7-915204.";
            break;
        }
        case Input::Back: m.screen = Screen::Mode; break;
        default: break;
    }
    return Action::None;
}

Action ControlsInput(Menu& m, Input input) {
    // Inputs with no meaning on this screen return early, so the empty starting value never
    // reaches ControlsStep.
    ControlsMove move{};
    switch (input) {
        case Input::Up: move = ControlsMove::Up; break;
        case Input::Down: move = ControlsMove::Down; break;
        case Input::Left: move = ControlsMove::Left; break;
        case Input::Right: move = ControlsMove::Right; break;
        case Input::Accept:
        case Input::Toggle: move = ControlsMove::Choose; break;
        case Input::CharErase: move = ControlsMove::Clear; break;
        case Input::Back: m.screen = m.controlsReturn; return Action::None;
        default: return Action::None;
    }
    // The caller is asked to save only when ControlsStep answers true, not on every move of the
    // cursor.
    return ControlsStep(m.controls, move) ? Action::SaveKeys : Action::None;
}

void OpenControls(Menu& m) {
    // Saved before the screen changes below, or Back would lead to this same screen. Any wait for
    // a key and any old note are dropped, so the screen opens at rest.
    m.controlsReturn = m.screen;
    m.controls.waiting = false;
    m.controls.note.clear();
    m.screen = Screen::Controls;
}

Action LeagueInput(Menu& m, Input input) {
    // While the question is open, Enter does nothing here: only a clear Yes clears the league, and
    // No or Back takes the question away.
    if (m.askClear) {
        if (input == Input::Yes) {
            m.askClear = false;
            return Action::ClearLeague;
        }
        if (input == Input::No || input == Input::Back) {
            m.askClear = false;
        }
        return Action::None;
    }
    // With no lines in the league there is nothing to clear, so no question is asked.
    if (input == Input::Clear && !m.league.empty()) {
        m.askClear = true;
    } else if (input == Input::Accept || input == Input::Back) {
        m.screen = m.leagueReturn;
    }
    return Action::None;
}

}  // namespace

bool WayOffered(const Menu& m) { return m.linksOffered && !m.inPage; }

// Decides how keys and pad directions are read: where this is true, letter keys stop being
// shortcuts and the pad edits characters. The host screen takes text only while its line of the
// way is open.
bool TakesText(const Menu& m) {
    return m.screen == Screen::Join || m.screen == Screen::Watch || (m.screen == Screen::Host && m.wayEditing);
}

const char* ModeTitle(MatchMode mode) {
    switch (mode) {
        case MatchMode::SinglePc: return "single PC";
        case MatchMode::HotSeat: return "hot seat";
        case MatchMode::Host: return "linked, host";
        case MatchMode::Join: return "linked, joined";
    }
    return "";
}

std::string ScreenTitle(Screen screen) {
    switch (screen) {
        case Screen::Mode: return "kx-menu: mode";
        case Screen::Fighters: return "kx-menu: fighters";
        case Screen::Arena: return "kx-menu: arena and time";
        case Screen::Options: return "kx-menu: time and options";
        case Screen::Problems: return "kx-menu: the match cannot start";
        case Screen::Results: return "kx-menu: results";
        case Screen::League: return "kx-menu: league";
        case Screen::Host: return "kx-menu: host a linked match";
        case Screen::Join: return "kx-menu: join a linked match";
        case Screen::Watch: return "kx-menu: watch a match";
        case Screen::Controls: return "kx-menu: keys and pad buttons";
        case Screen::Help: return "kx-menu: the keys of a match";
    }
    return "kx-menu";
}

// The table is built once and lives as long as the program, so references to its rows stay valid.
// Exactly one of number and flag is set in each row, and the handlers above depend on that. The
// limits in the Time row do not steer its steps, as NextTime has its own 5 and 3600.
const std::vector<OptionRow>& OptionRows() {
    static const std::vector<OptionRow> rows = {
        {"Time", "How long the match lasts: 5 to 3600 seconds.", 5, 3600, &MatchSettings::matchSeconds, nullptr},
        {"Difficulty", "Pace of the computer fighters, 1 to 8: 2 as their entries say, 1 half, 4 twice.", 1, 8,
         &MatchSettings::difficulty, nullptr},
        {"Blood and gore", "0 none, 1 a pool of blood, 2 splashes too, 3 blood all around and remains.", 0, 3,
         &MatchSettings::bloodGore, nullptr},
        {"Grass and dirt", "Dots the ground with grass or dry earth, new for each match.", 0, 1, nullptr,
         &MatchSettings::grassDirt},
        {"Pop-up bonuses", "Rapid fire, shield, four-way fire, death to all: one person only.", 0, 1, nullptr,
         &MatchSettings::popUps},
        {"Unfair fire", "Shots of different fighters hit each other and blow up.", 0, 1, nullptr,
         &MatchSettings::unfairFire},
        {"Co-op", "The two people cannot hurt each other.", 0, 1, nullptr, &MatchSettings::coop},
    };
    return rows;
}

std::string OptionValue(const MatchSettings& s, const OptionRow& row) {
    if (row.flag != nullptr) {
        return s.*row.flag ? "on" : "off";
    }
    if (row.number == &MatchSettings::matchSeconds) {
        return std::to_string(s.matchSeconds) + " s";
    }
    return std::to_string(s.*row.number);
}

// Rows are recognised by their member pointer, not by title or position, so reordering or renaming
// them changes nothing here. Number rows have a null flag and always apply.
bool OptionApplies(const MatchSettings& s, const OptionRow& row) {
    if (row.flag == &MatchSettings::popUps) {
        return !TwoPeople(s);
    }
    if (row.flag == &MatchSettings::coop) {
        return TwoPeople(s);
    }
    return true;
}

Menu NewMenu(const DataSet& set, const MatchSettings& settings) {
    Menu m;
    // Only the address is kept, so the data set must outlive the menu and stay where it is.
    m.set = &set;
    m.settings = settings;
    for (int k = 0; k < kModeCount; ++k) {
        if (kModes[k] == settings.mode) {
            m.modeCursor = k;
        }
    }
    // If the settings name a mode the window does not offer, the cursor keeps its starting value
    // and the mode is set to match it.
    m.settings.mode = kModes[m.modeCursor];
    const auto map = std::find(set.maps.begin(), set.maps.end(), settings.mapFile);
    m.arenaCursor = map == set.maps.end() ? 0 : static_cast<int>(map - set.maps.begin());
    // A map the folder does not have is replaced by the first one, in step with the cursor at 0.
    // Without any maps the name stays as given.
    if (map == set.maps.end() && !set.maps.empty()) {
        m.settings.mapFile = set.maps[0];
    }
    FitPeople(m.settings);
    return m;
}

Action MenuInput(Menu& m, Input input) {
    // A hint lasts until the next input or typed character; the handlers below may set a new one.
    m.hint.clear();
    // Comes before all else, so with an unplayable data folder no shortcut can reach a screen:
    // what remains is writing the demo data, where a folder for it is set, and quitting.
    if (m.broken) {
        if (input == Input::Demo && !m.demoFolder.empty()) {
            return Action::WriteDemo;
        }
        if (input == Input::DemoHere && !m.demoHere.empty()) {
            return Action::WriteDemoHere;
        }
        return input == Input::Accept || input == Input::Back ? Action::Quit : Action::None;
    }
    // The open line of the way sees its input ahead of the shortcuts, so Play there takes the way
    // and does not start a match past it.
    if (m.wayEditing && (m.screen == Screen::Host || m.screen == Screen::Join)) {
        return WayInput(m, input);
    }
    const bool settingUp = m.screen == Screen::Mode || m.screen == Screen::Fighters || m.screen == Screen::Arena ||
                           m.screen == Screen::Options;
    // The join and watch screens return from here, so the shortcuts further down do not act on
    // them and Play is checked against the code typed.
    if (m.screen == Screen::Join) {
        return JoinInput(m, input);
    }
    if (m.screen == Screen::Watch) {
        return WatchInput(m, input);
    }
    if (m.settings.mode == MatchMode::Join && input == Input::Play && settingUp) {
        // The host chooses the match: its address and code come first.
        m.screen = Screen::Join;
        // The same Play is passed on at once: with a complete address and code the match starts,
        // otherwise the join screen shows what is still needed.
        return JoinInput(m, input);
    }
    if (input == Input::Play && (settingUp || m.screen == Screen::Results)) {
        FitPeople(m.settings);
        return Action::Play;
    }
    if (input == Input::League && m.screen != Screen::League && m.screen != Screen::Problems) {
        // The test above keeps the league screen from becoming its own way back.
        m.leagueReturn = m.screen;
        m.screen = Screen::League;
        return Action::None;
    }
    if (input == Input::Help && m.screen != Screen::Help && m.screen != Screen::Host) {
        m.helpReturn = m.screen;
        m.screen = Screen::Help;
        return Action::None;
    }
    if (input == Input::Keys && (m.screen == Screen::Mode || m.screen == Screen::Options || m.screen == Screen::Help)) {
        OpenControls(m);
        return Action::None;
    }
    switch (m.screen) {
        case Screen::Mode:
            if (input == Input::Up || input == Input::Down) {
                m.modeCursor = Clamp(m.modeCursor + (input == Input::Up ? -1 : 1), 0,
                                     m.watchOffered ? kWatchLine : kControlsLine);
                // On the lines below the modes the last mode chosen stays in the settings. That is
                // why Enter on those lines has to be tested before the branches that look at the
                // mode.
                if (m.modeCursor < kModeCount) {
                    m.settings.mode = kModes[m.modeCursor];
                }
            } else if (input == Input::Accept && m.modeCursor == kControlsLine) {
                OpenControls(m);
            } else if (m.watchOffered && ((input == Input::Accept && m.modeCursor == kWatchLine) ||
                                          input == Input::Watch)) {
                m.screen = Screen::Watch;
            } else if (input == Input::Accept && !m.linksOffered &&
                       (m.settings.mode == MatchMode::Host || m.settings.mode == MatchMode::Join)) {
                m.hint = "A linked match needs the kx program.";
            } else if (input == Input::Accept) {
                FitPeople(m.settings);
                // A joining player skips fighters and arena, since the host chooses the match.
                m.screen = m.settings.mode == MatchMode::Join ? Screen::Join : Screen::Fighters;
            } else if (input == Input::Back) {
                return Action::Quit;
            }
            return Action::None;
        case Screen::Fighters: return FightersInput(m, input);
        case Screen::Arena: return ArenaInput(m, input);
        case Screen::Options: return OptionsInput(m, input);
        case Screen::Problems:
            if (input == Input::Accept || input == Input::Back) {
                m.screen = m.problemReturn;
            }
            return Action::None;
        case Screen::Results:
            if (input == Input::Accept) {
                return Action::Play;
            }
            if (input == Input::Watch) {
                if (!m.lastMatch.replay.empty()) {
                    return Action::Watch;
                }
                m.hint = "This match left no replay to watch";
                return Action::None;
            }
            // The input that writes demo data for a broken folder means downloading the replay
            // here, and only in the page.
            if (input == Input::Demo && m.inPage) {
                if (!m.lastMatch.replay.empty()) {
                    return Action::Download;
                }
                m.hint = "This match left no replay to download";
                return Action::None;
            }
            if (input == Input::Settings) {
                m.screen = Screen::Mode;
            } else if (input == Input::Back) {
                return Action::Quit;
            }
            return Action::None;
        case Screen::League: return LeagueInput(m, input);
        case Screen::Host:
            if (input == Input::Back) {
                m.screen = Screen::Arena;
            } else if (input == Input::Up && WayOffered(m)) {
                OpenWay(m);
            }
            return Action::None;
        case Screen::Join: return JoinInput(m, input);
        case Screen::Watch: return WatchInput(m, input);
        case Screen::Controls: return ControlsInput(m, input);
        case Screen::Help:
            if (input == Input::Accept || input == Input::Back || input == Input::Help) {
                m.screen = m.helpReturn;
            }
            return Action::None;
    }
    return Action::None;
}

void MenuType(Menu& m, char typed) {
    m.hint.clear();
    // Follows the same rule as MenuInput: an open line of the way takes the character before the
    // screen's own field does.
    if (m.wayEditing && (m.screen == Screen::Host || m.screen == Screen::Join)) {
        WayType(m, typed);
        return;
    }
    if (!m.server.empty()) {
        // Set before Takes is asked, as the alphabet, the length and the field edited all depend
        // on joinField.
        m.joinField = 1;
    }
    if (m.screen == Screen::Join && Takes(m, typed)) {
        JoinField(m) += typed;
    }
    // A space stands for the dash, as a code read out is often written.
    if (m.screen == Screen::Watch && m.watchTyped.size() < kRoomCodeLength &&
        std::string(kRoomCodeCharacters).find(typed) != std::string::npos && typed != '\0') {
        m.watchTyped += typed;
    } else if (m.screen == Screen::Watch && typed == ' ' && m.watchTyped.size() < kRoomCodeLength) {
        m.watchTyped += '-';
    }
}

void HostNote(Menu& m, const std::string& line) {
    m.hostLog.push_back(line);
    // Keeps the three newest lines; a fourth pushes out the oldest.
    if (m.hostLog.size() > 3) {
        m.hostLog.erase(m.hostLog.begin());
    }
}

void ShowOutcome(Menu& m, const MatchOutcome& outcome) {
    if (!outcome.played) {
        // The callers dropped are listed after the error, so a match that failed still shows who
        // tried to connect. The last match and the evening's totals stay as they were.
        std::vector<std::string> lines{outcome.error};
        lines.insert(lines.end(), outcome.dropped.begin(), outcome.dropped.end());
        ShowProblems(m, "kx stopped", lines);
        return;
    }
    m.lastMatch = outcome;
    // A caller kx turned away at its game port is told nowhere else on the
    // screen, and a host must see who tried.
    if (!outcome.dropped.empty()) {
        // One drop is shown in its own words; several are shown as a count with the last one, to
        // stay on a single line.
        const std::string drops = outcome.dropped.size() == 1
                                      ? outcome.dropped.back()
                                      : std::to_string(outcome.dropped.size()) +
                                            " calls dropped at the game port, the last: " + outcome.dropped.back();
        // Added to the copy in the menu and put after an error already there, so neither text
        // hides the other.
        m.lastMatch.error = m.lastMatch.error.empty() ? drops : m.lastMatch.error + "; " + drops;
    }
    m.lastSettings = m.settings;
    m.eveningMatches += 1;
    for (const Standing& s : outcome.standings) {
        // Totals go by name, so fighters with the same name share one line.
        auto total = std::find_if(m.evening.begin(), m.evening.end(),
                                  [&s](const EveningTotal& t) { return t.fighter == s.name; });
        if (total == m.evening.end()) {
            m.evening.push_back({s.name, 0, 0, 0});
            // push_back may move the whole vector, which makes the old iterator invalid, so it is
            // taken anew.
            total = m.evening.end() - 1;
        }
        total->matches += 1;
        total->wins += Wins(outcome, s) ? 1 : 0;
        total->totalScore += s.score;
    }
    m.screen = Screen::Results;
}

// Shows a watched match on the results screen without counting it in the evening's totals. The
// settings come from the caller, since the menu's own may describe a different match.
void ShowWatched(Menu& m, const MatchOutcome& outcome, const MatchSettings& played) {
    m.lastMatch = outcome;
    m.lastSettings = played;
    m.watchStatus.clear();
    m.screen = Screen::Results;
}

void ShowProblems(Menu& m, const std::string& title, const std::vector<std::string>& lines) {
    // A second report while problems are already shown keeps the first way back, otherwise Enter
    // would lead to the problems again.
    if (m.screen != Screen::Problems) {
        // Joining leads back to the address and code. From the results, modes, fighters or host
        // screen the way back is the arena, where Enter starts another try; any other screen is
        // returned to itself.
        m.problemReturn = m.settings.mode == MatchMode::Join ? Screen::Join
                          : m.screen == Screen::Results || m.screen == Screen::Mode || m.screen == Screen::Fighters ||
                                  m.screen == Screen::Host
                              ? Screen::Arena
                              : m.screen;
    }
    m.problemTitle = title;
    m.problems = lines;
    m.screen = Screen::Problems;
}

void ShowBrokenDataSet(Menu& m, const std::vector<std::string>& reasons, const std::string& demoFolder,
                       const std::string& demoHere) {
    ShowProblems(m, "The data folder cannot be played:", reasons);
    // From now on MenuInput answers only with writing demo data or quitting, whatever screen is
    // set.
    m.broken = true;
    m.demoFolder = demoFolder;
    // When both folders are the same, the second offer is left empty, and MenuInput then ignores
    // its key.
    m.demoHere = demoHere == demoFolder ? "" : demoHere;
}

// Replaces all the lines shown. LeagueInput only asks for the clearing and leaves m.league as it
// is, so the screen changes when the caller passes the new lines here.
void ShowLeague(Menu& m, const std::vector<LeagueLine>& league) { m.league = league; }

}  // namespace kx::menu
