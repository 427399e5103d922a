/*
 * Paints the menu afresh from the Menu state: DrawMenu fills the page with the ground colour, then
 * hands it to the one painter that m.screen selects. The screens painted here start with Heading,
 * put their rows at fixed pixel positions and end with Footer, which also shows the hint. What is
 * drawn later covers what is there, so a highlight box has to come before its text. Painting only
 * reads the state, except that the arena screen keeps rendered maps in m.arenaPictures, which is
 * why the Menu is passed to it unprotected by const.
 */
#include "menu/screens.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kx_tool/map_render.h"
#include "menu/link_offer.h"
#include "menu/match_folder.h"
#include "menu/meet_code.h"
#include "platform/window/window_status.h"
#include "state/errors.h"

namespace kx::menu {

namespace {

// From here follow the hint line at 180 and the rule at 188. A text line is 8 pixels high, so
// content must start at 172 or above to stay clear of the hint.
constexpr int kFooterY = 190;
// The lowest a screen's own text may reach: the hint line lies below it.
constexpr int kContentEnd = kFooterY - 10;
constexpr size_t kLine = 39;  // characters across the page, 4 pixels in from each side

// Shortens without a mark; a caller that wants the loss to be seen adds one, as Footer does with
// its dots.
std::string Cut(const std::string& text, size_t width) { return text.size() > width ? text.substr(0, width) : text; }

// Gives exactly width characters, cut or filled with blanks, so that what follows in a row keeps
// its column. LeagueRow needs this for its sums.
std::string Padded(const std::string& text, size_t width) {
    std::string out = Cut(text, width);
    out.resize(width, ' ');
    return out;
}

// A text already too long comes back whole rather than cut, since the end of a number must not be
// lost. The size is tested first because width - text.size() is unsigned and would wrap round.
std::string RightAligned(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// A number in at most width characters: in thousands or millions when it
// is longer (a league of a whole winter).
std::string Compact(long long value, size_t width) {
    // The remainder is dropped, not rounded: 1234567 in 5 characters becomes "1234K", in 4
    // characters "1M".
    std::string text = std::to_string(value);
    // The length is tested before each division, so the first scale that fits is kept. After "G"
    // nothing is tested any more, and the text may still be longer than width.
    for (const char* unit : {"K", "M", "G"}) {
        if (text.size() <= width) {
            break;
        }
        value /= 1000;
        text = std::to_string(value) + unit;
    }
    return text;
}

// Lines of text wrapped to the page from y down, 9 pixels apart, while
// they end above `end`; gives the next free y.
int DrawWrapped(ScreenPage& page, int y, int end, const std::string& text, uint8_t colour) {
    // A line is drawn only when all 8 pixels of its height fit: from 152 with end 178, lines go to
    // 152, 161 and 170, and one at 179 is left out. y moves on for lines left out too, so the
    // result counts the whole text.
    for (const std::string& part : Wrap(text, kLine)) {
        if (y + 8 <= end) {
            DrawText(page, 4, y, part, colour);
        }
        y += 9;
    }
    return y;
}

// The step ends 4 pixels before the right edge, so its start depends on its length at 8 pixels a
// character. An empty step draws nothing there.
void Heading(ScreenPage& page, const MenuColours& c, const std::string& title, const std::string& step) {
    DrawText(page, 4, 4, title, c.highlight);
    if (!step.empty()) {
        DrawText(page, kScreenWidth - 4 - static_cast<int>(step.size()) * 8, 4, step, c.dim);
    }
    DrawRule(page, 4, 14, kScreenWidth - 8, 1, c.dim);
}

void Footer(ScreenPage& page, const MenuColours& c, const Menu& m, const std::string& keys) {
    // A hint too long for its line takes the keys' line below as well,
    // until the next key.
    const std::vector<std::string> hint = Wrap(m.hint, kLine);
    // Wrap gives no lines for an empty hint, so this line is then free for a screen's own text;
    // the fighters and results screens use it that way, testing m.hint themselves.
    if (!hint.empty()) {
        DrawText(page, 4, kContentEnd, hint[0], c.warning);
    }
    if (hint.size() > 1) {
        // Three characters are given up for the dots, so the line stays within 39. The return
        // leaves out the keys, which would be drawn over the same line.
        DrawText(page, 4, kFooterY, hint.size() > 2 ? Cut(hint[1], kLine - 3) + "..." : hint[1], c.warning);
        return;
    }
    DrawRule(page, 4, kFooterY - 2, kScreenWidth - 8, 1, c.dim);
    // A page is left by closing it, never by Esc.
    const std::string quit = " Esc:quit";
    // Compares only the very end of keys; the size test keeps the subtraction from wrapping. In a
    // page "L:league Esc:quit" becomes "L:league", while an ending written otherwise, such as
    // "Esc: quit", is left as it is.
    const bool leaves = keys.size() > quit.size() && keys.compare(keys.size() - quit.size(), quit.size(), quit) == 0;
    DrawText(page, 4, kFooterY, Cut(m.inPage && leaves ? keys.substr(0, keys.size() - quit.size()) : keys, kLine),
             c.dim);
}

// y is that of the row's text; the box starts one pixel above it. Call it before drawing the row,
// or the box covers the text.
void Chosen(ScreenPage& page, const MenuColours& c, int y, int height = 10) {
    FillBox(page, 2, y - 1, kScreenWidth - 4, height, c.panel);
}

std::string Summary(const Menu& m) {
    const MatchSettings& s = m.settings;
    return std::to_string(s.fighters.size()) + " fighters, " + s.mapFile + ", " + std::to_string(s.matchSeconds) +
           " s";
}

// Under the keys' line, on a page a server served.
void DrawWatchLine(const Menu& m, ScreenPage& page, const MenuColours& c, int y) {
    if (!m.watchOffered) {
        return;
    }
    // The cursor of the mode screen counts on past the four modes: 0 to 3 are the modes, 4 is the
    // keys' line and 5 this one.
    const bool chosen = m.modeCursor == 5;
    if (chosen) {
        Chosen(page, c, y);
        DrawText(page, 4, y, ">", c.highlight);
    }
    DrawText(page, 16, y, "Watch a match (W)", chosen ? c.highlight : c.dim);
}

void DrawMode(const Menu& m, ScreenPage& page, const MenuColours& c) {
    // Joining shows no step, as the fighters and the arena, steps 2 and 3, are then chosen by the
    // host.
    Heading(page, c, "KX - SET UP A MATCH", m.settings.mode == MatchMode::Join ? "" : "1/3");
    DrawText(page, 4, 20, "How do you play?", c.text);
    // The order is fixed by the loop below: the index is compared with modeCursor, and entries
    // from 2 on count as linked and go dim when links are not offered.
    const std::pair<const char*, const char*> modes[] = {
        {"Single PC", "You against the computer fighters."},
        {"Hot seat", "Two people at one keyboard."},
        {"Host a linked match", "You choose; a friend's PC joins."},
        {"Join a linked match", "Play the match a friend hosts."},
    };
    for (int k = 0; k < 4; ++k) {
        // The modes start at 34, 62, 90 and 118, each with its explanation 10 lower. The keys'
        // line follows at 146, or at 139 with the watch line at 149, which ends above the summary
        // at 161.
        const int y = 34 + k * 28;
        if (k == m.modeCursor) {
            Chosen(page, c, y, 21);
            DrawText(page, 4, y, ">", c.highlight);
        }
        const bool linked = k >= 2;
        const bool offered = m.linksOffered || !linked;
        DrawText(page, 16, y, modes[k].first, k == m.modeCursor ? c.highlight : offered ? c.text : c.dim);
        DrawText(page, 16, y + 10, offered ? modes[k].second : "Needs the kx program, not a web page.", c.dim);
    }
    // The watch line under the keys' line takes a little of the room around.
    const int keysY = 34 + 4 * 28 - (m.watchOffered ? 7 : 0);
    if (m.modeCursor == 4) {
        Chosen(page, c, keysY);
        DrawText(page, 4, keysY, ">", c.highlight);
    }
    DrawText(page, 16, keysY, "Keys and pad buttons (K)", m.modeCursor == 4 ? c.highlight : c.dim);
    DrawWatchLine(m, page, c, keysY + 10);
    const int summaryY = m.watchOffered ? 161 : 160;
    if (m.settings.mode == MatchMode::Join) {
        // "Last host: " takes 11 characters, so 28 are left of the 39 on a line.
        DrawText(page, 4, summaryY, "Last host: " + Cut(m.joinAddress.empty() ? "none yet" : m.joinAddress, 28), c.text);
    } else {
        const std::string when = m.remembered ? "Last time: " : "Set up: ";
        DrawText(page, 4, summaryY, when + Cut(Summary(m), 39 - when.size()), c.text);
    }
    // Only the first warning is shown. It pushes the note on files from 10 to 19 below the
    // summary, and that note may run on into the hint's line only while there is no hint.
    if (!m.set->warnings.empty()) {
        DrawText(page, 4, summaryY + 10, Cut(m.set->warnings[0], 39), c.warning);
    }
    // Where the league is kept, or why a file of the menu's own is not used.
    DrawWrapped(page, summaryY + (m.set->warnings.empty() ? 10 : 19), m.hint.empty() ? kContentEnd + 8 : kContentEnd,
                m.filesNote, c.warning);
    Footer(page, c, m, "Enter:next F1:help L:league Esc:quit");
}

// The line of the way, on the host and join screens: the kx-server in
// use, or "direct"; while it is changed, what it will be.
void DrawWay(const Menu& m, ScreenPage& page, const MenuColours& c, int y, int labelX, int valueX) {
    // While the way is being changed, the line shows the choice and address being typed; m.server
    // stays what is in use, and the rest of the screen still goes by it.
    const bool through = m.wayEditing ? m.wayThroughServer : !m.server.empty();
    // One character is set aside for the "_" after the typed address: from x 80 there is room for
    // 29, so 28 are shown, and from x 88 it is 27.
    const size_t width = static_cast<size_t>(kScreenWidth - 4 - valueX) / 8 - 1;
    std::string value = through ? (m.wayEditing ? m.serverEntry : m.server) : "direct";
    // The end of a long address stays in sight while it is typed.
    value = m.wayEditing && value.size() > width ? value.substr(value.size() - width) : Cut(value, width);
    if (m.wayEditing) {
        Chosen(page, c, y - 2, 12);
        // The host screen puts the label at 4, where the mark would go, and so shows the box
        // alone; the join screen's label at 16 leaves room for both.
        if (labelX > 4) {
            DrawText(page, 4, y, ">", c.highlight);
        }
    }
    DrawText(page, labelX, y, labelX > 4 ? "Through" : "Through:", c.dim);
    DrawText(page, valueX, y, value + (m.wayEditing && through ? "_" : ""), m.wayEditing ? c.highlight : c.text);
}

// The keys of the line of the way, in the footer.
std::string WayKeys(const Menu& m, const std::string& otherwise) {
    // While the way is being changed its keys replace the screen's own, which the caller passes as
    // otherwise.
    return !m.wayEditing ? otherwise : m.screen == Screen::Host ? "Left/Right:way  Enter:take  Esc:leave"
                                                                : "Left/Right:way  Enter:take  Esc:back";
}

void DrawHost(const Menu& m, ScreenPage& page, const MenuColours& c) {
    Heading(page, c, "HOST A LINKED MATCH", "");
    DrawText(page, 4, 20, "On the other PC: Join a linked match,", c.text);
    DrawText(page, 4, 30, m.server.empty() ? "then enter an address and the code." : "then enter the code.", c.text);
    // y is the base that both layouts below move down as they add lines. The notes near the end
    // start at y + 48, so a line added to either layout has to move y as well.
    int y = 44;
    if (WayOffered(m) || !m.server.empty()) {
        DrawWay(m, page, c, y, 4, 80);
    }
    if (!m.server.empty()) {
        // Read out across a room or a call: twice as large.
        DrawText(page, 4, y + 22, "Code:", c.dim);
        const std::string code = RoomCodeText(m.hostRoom, m.code);
        // At double size a character is 16 pixels wide: "7-482913" has 8, which makes a box of
        // 136, with 4 pixels left free on each side of the code.
        FillBox(page, 44, y + 14, 16 * static_cast<int>(code.size()) + 8, 22, c.panel);
        DrawText(page, 48, y + 17, code, c.highlight, 2);
        if (!m.watchCode.empty()) {
            const std::string watch = "Friends can watch with " + m.watchCode;
            // The long wording takes 23 characters before the code, so it is used for codes of up
            // to 16; a longer one gets the short wording.
            DrawText(page, 4, y + 42, watch.size() <= kLine ? watch : "Watch code: " + m.watchCode, c.dim);
            y += 10;
        }
        DrawText(page, 4, y + 42, "Waiting for the other PC...", c.text);
        // The waiting line is at y + 42 here but at y + 36 in the direct layout. These 6 pixels
        // let the notes start 12 below it in both.
        y += 6;
    } else {
        y += WayOffered(m) ? 12 : 0;
        DrawText(page, 4, y, "Address:", c.dim);
        // The port is written behind each address only when it differs from kMenuPort; with the
        // usual one, the address alone is enough for the joiner to type.
        const bool otherPort = m.hostPort != kMenuPort;
        for (size_t k = 0; k < m.hostAddresses.size() && k < 4; ++k) {
            const std::string& a = m.hostAddresses[k];
            // An address with a colon in it is put in brackets, or its end could not be told from
            // the port: "fe80::1" with port 7800 is shown as "[fe80::1]:7800".
            const std::string shown =
                otherPort ? (a.find(':') != std::string::npos ? "[" + a + "]" : a) + ":" + std::to_string(m.hostPort) : a;
            DrawText(page, 80, y, Cut(shown, 29), c.highlight);
            y += 10;
        }
        if (m.hostAddresses.empty()) {
            DrawText(page, 80, y, "this PC's address", c.highlight);
            y += 10;
        }
        DrawText(page, 4, y + 2, "Port:", c.dim);
        DrawText(page, 80, y + 2, std::to_string(m.hostPort) + (otherPort ? "" : " (no need to enter it)"), c.text);
        DrawText(page, 4, y + 18, "Code:", c.dim);
        // Six digits are split in the middle, "482913" as "482 913", which are the 7 characters
        // the box below is sized for. A code of another length is shown as it is.
        const std::string code = m.code.size() == 6 ? m.code.substr(0, 3) + " " + m.code.substr(3) : m.code;
        FillBox(page, 76, y + 15, 8 * 7 + 8, 14, c.panel);
        DrawText(page, 80, y + 18, code, c.highlight);
        DrawText(page, 4, y + 36, "Waiting for the other PC...", c.text);
    }
    // The newest notes that fit, each whole, the newest last.
    const int summaryY = kContentEnd - 10;
    std::vector<std::string> notes;
    // Counts the whole lines between the waiting line and the summary. With four addresses and no
    // line for the way, y is 84 and the room (170 - 2 - 132) / 9 = 4 lines; with the way's line, y
    // is 96 and only 2 are left.
    int room = (summaryY - 2 - (y + 48)) / 9;
    // Goes from the newest note back and puts each in front of those already taken, which restores
    // the order of reading. It stops at the first note that does not fit, so no older one appears
    // across a gap.
    for (auto note = m.hostLog.rbegin(); note != m.hostLog.rend(); ++note) {
        const std::vector<std::string> parts = Wrap(*note, kLine);
        if (static_cast<int>(parts.size()) > room) {
            break;
        }
        notes.insert(notes.begin(), parts.begin(), parts.end());
        room -= static_cast<int>(parts.size());
    }
    for (size_t k = 0; k < notes.size(); ++k) {
        DrawText(page, 4, y + 48 + 9 * static_cast<int>(k), notes[k], c.warning);
    }
    DrawText(page, 4, summaryY, Cut(Summary(m), kLine), c.dim);
    Footer(page, c, m, WayKeys(m, WayOffered(m) ? "Up:change the way  Esc:stop waiting" : "Esc: stop waiting"));
}

// The box of the edited field covers 3 pixels above the text to 8 below its top, so fields need at
// least 12 pixels from one to the next; the join screen uses 14.
void DrawField(ScreenPage& page, const MenuColours& c, int y, const std::string& name, const std::string& value,
               bool editing) {
    if (editing) {
        Chosen(page, c, y - 2, 12);
        DrawText(page, 4, y, ">", c.highlight);
    }
    DrawText(page, 16, y, name, c.dim);
    // The end of a long address stays in sight while it is typed.
    const std::string shown = value.size() > 28 ? value.substr(value.size() - 28) : value;
    DrawText(page, 88, y, shown + (editing ? "_" : ""), editing ? c.highlight : c.text);
}

void DrawJoin(const Menu& m, ScreenPage& page, const MenuColours& c) {
    // Watching goes only through a server. Without one joinWatching is ignored, and the screen
    // falls back to the address and code of a direct link.
    const bool watching = m.joinWatching && !m.server.empty();
    Heading(page, c, watching ? "WATCH A LINKED MATCH" : "JOIN A LINKED MATCH", "");
    DrawText(page, 4, 20, "The host's screen shows an address", c.text);
    DrawText(page, 4, 30, "and a match code. The host chooses", c.text);
    DrawText(page, 4, 40, "the fighters, the arena and the time.", c.text);
    // While the way is being changed it holds the highlight, so neither field may show one; there
    // is a single place for typing at a time.
    const bool onFields = !m.wayEditing;
    if (WayOffered(m) || !m.server.empty()) {
        DrawWay(m, page, c, 58, 16, 88);
    }
    // A direct link needs two fields, and joinField says which is typed in. Through a server the
    // code names the room, so one field is left and joinField plays no part.
    if (m.server.empty()) {
        DrawField(page, c, 72, "Address", m.joinAddress, onFields && m.joinField == 0);
        DrawField(page, c, 86, "Code", m.joinCode, onFields && m.joinField == 1);
    } else {
        DrawField(page, c, 72, watching ? "Watch" : "Code", m.joinCode, onFields);
    }
    if (m.wayEditing) {
        DrawText(page, 4, 100, "Direct, or through a kx-server: type", c.dim);
        DrawText(page, 4, 109, "its HOST:PORT, as kx.example.org:8080.", c.dim);
    } else if (m.server.empty()) {
        DrawText(page, 4, 100, "HOST, or HOST:PORT when the host's", c.dim);
        DrawText(page, 4, 109, "port is not 7777.", c.dim);
    } else if (watching) {
        DrawText(page, 4, 100, "The watch code the host's screen", c.dim);
        DrawText(page, 4, 109, "shows below its code: 7-915204.", c.dim);
    } else {
        DrawText(page, 4, 100, "The room and 6 digits, as the host's", c.dim);
        DrawText(page, 4, 109, "screen shows them: 7-482913.", c.dim);
    }
    // The status takes the place of the help for the pad and has six lines, from 122 to 167,
    // before the hint line; the rest of a longer one is dropped.
    if (m.joinStatus.empty()) {
        DrawText(page, 4, 122, "Pad: Up/Down change, Right adds,", c.dim);
        DrawText(page, 4, 131, "Left erases a character.", c.dim);
    } else {
        DrawWrapped(page, 122, kContentEnd - 2, m.joinStatus, c.warning);
    }
    Footer(page, c, m,
           WayKeys(m, m.server.empty() ? "Enter:join Up/Down:field Esc:back"
                      : watching       ? "Enter:watch Down:join instead Esc:back"
                                       : "Enter:join Down:watch instead Esc:back"));
}

void DrawWatch(const Menu& m, ScreenPage& page, const MenuColours& c) {
    Heading(page, c, "WATCH A MATCH", "");
    DrawText(page, 4, 20, "The host's screen shows a watch code", c.text);
    DrawText(page, 4, 30, "beside the match code. You see the", c.text);
    DrawText(page, 4, 40, "match as the host sees it, behind it.", c.text);
    DrawField(page, c, 60, "Code", m.watchTyped, true);
    DrawText(page, 16, 76, "Behind", c.dim);
    // The choices are laid side by side, each as wide as its text: "10 s" takes 32 pixels and the
    // next starts 42 further on. A watchDelay that is not among kWatchDelays leaves all of them
    // unmarked.
    int x = 88;
    for (const int seconds : kWatchDelays) {
        const std::string one = std::to_string(seconds) + " s";
        const int width = 8 * static_cast<int>(one.size());
        if (seconds == m.watchDelay) {
            FillBox(page, x - 3, 73, width + 6, 13, c.panel);
        }
        DrawText(page, x, 76, one, seconds == m.watchDelay ? c.highlight : c.text);
        x += width + 10;
    }
    DrawText(page, 4, 96, "The room and 6 digits: 7-915204.", c.dim);
    DrawText(page, 4, 105, "Left/Right: how far behind the match.", c.dim);
    if (m.watchStatus.empty()) {
        DrawText(page, 4, 118, "While watching: P pauses, L catches up", c.dim);
        DrawText(page, 4, 127, "to the match less the delay, Esc stops.", c.dim);
    } else {
        DrawWrapped(page, 118, kContentEnd - 2, m.watchStatus, c.warning);
    }
    Footer(page, c, m, "Enter:watch Left/Right:delay Esc:back");
}

// Gives the word for who steers a slot, empty for a computer fighter. playerTwo is not looked at
// in a single PC match, so a slot left there from another mode gets no word.
std::string Steering(const MatchSettings& s, int slot) {
    if (slot == s.playerOne) {
        return s.mode == MatchMode::SinglePc ? "YOU" : s.mode == MatchMode::Host ? "HOST" : "PLAYER 1";
    }
    if (slot == s.playerTwo && s.mode != MatchMode::SinglePc) {
        return s.mode == MatchMode::Host ? "JOINER" : "PLAYER 2";
    }
    return "";
}

void DrawFighters(const Menu& m, ScreenPage& page, const MenuColours& c) {
    Heading(page, c, "FIGHTERS", "2/3");
    const MatchSettings& s = m.settings;
    const auto& fighters = m.set->fighters;
    // Eleven rows of 11 pixels leave four lines for the weapon below.
    for (size_t k = 0; k < fighters.size(); ++k) {
        const FighterInfo& f = fighters[k];
        const int y = 19 + static_cast<int>(k) * 11;
        // s.fighters holds slots, not positions in this list, so the fighter's own slot is looked
        // for.
        const bool taking = std::find(s.fighters.begin(), s.fighters.end(), f.slot) != s.fighters.end();
        if (static_cast<int>(k) == m.fighterCursor) {
            Chosen(page, c, y, 11);
        }
        DrawText(page, 4, y + 1, taking ? "(X)" : "( )", taking ? c.text : c.dim);
        DrawPicture(page, 32, y, f.picture);
        DrawText(page, 46, y + 1, Padded(f.name, 12), taking ? c.text : c.dim);
        // "speed " and five characters from x 150 end at 238, just before the word for who steers
        // it at 246.
        DrawText(page, 150, y + 1, "speed " + Compact(f.speed, 5), c.dim);
        DrawText(page, 246, y + 1, Steering(s, f.slot), c.highlight);
    }
    if (!fighters.empty()) {
        // fighterCursor is used as an index as it stands. Whoever moves it or changes the data set
        // must keep it inside the list; only an empty list is caught here.
        const FighterInfo& f = fighters[static_cast<size_t>(m.fighterCursor)];
        const std::string weapon = (f.weaponName.empty() ? "Weapon" : f.weaponName) + ": " + f.weapon;
        DrawWrapped(page, 143, kContentEnd - 2, weapon, c.text);
    }
    // The rule of the mode stands where a refused key is told.
    if (m.hint.empty()) {
        DrawText(page, 4, kContentEnd,
                 s.mode == MatchMode::SinglePc ? "1-11 fighters; you steer one or none."
                                               : "2-11 fighters, one for each person.",
                 c.dim);
    }
    Footer(page, c, m, "Space:in/out  Arrows:who  Enter:next");
}

// Renders a map the first time it is asked for and keeps the pixels under its name, as the screen
// may be drawn many times with the same map. Gives nullptr when the map cannot be rendered. The
// pointer leads into m.arenaPictures, which goes on owning the pixels.
const ScreenPage* ArenaPicture(Menu& m, const std::string& map) {
    auto found = m.arenaPictures.find(map);
    if (found == m.arenaPictures.end()) {
        std::vector<uint8_t> pixels;
        try {
            const tool::RenderedArena arena = tool::RenderArena(m.set->dir, tool::kRenderSeed, map);
            pixels.assign(arena.page.begin(), arena.page.end());
        } catch (const FatalError&) {
            // Told on the arena screen; the match's checks say why.
        }
        // A map that failed is kept too, with no pixels, so it is not tried again at each drawing.
        // If the file behind a name changes, its entry has to go before the new picture can show.
        found = m.arenaPictures.emplace(map, std::move(pixels)).first;
    }
    return found->second.empty() ? nullptr : reinterpret_cast<const ScreenPage*>(found->second.data());
}

void DrawArena(Menu& m, ScreenPage& page, const MenuColours& c) {
    Heading(page, c, "ARENA AND TIME", "3/3");
    const auto& maps = m.set->maps;
    // Shows 15 maps at a time with the cursor on the eighth where possible. With 20 maps, cursor
    // 10 starts the list at 3, and cursor 19 at 5, not 12, so that the page stays full. The inner
    // max keeps the upper bound from falling below 0 with fewer than 15 maps, which clamp does not
    // allow.
    const int first = std::clamp(m.arenaCursor - 7, 0, std::max(0, static_cast<int>(maps.size()) - 15));
    for (int k = first; k < static_cast<int>(maps.size()) && k < first + 15; ++k) {
        const int y = 22 + (k - first) * 10;
        if (k == m.arenaCursor) {
            FillBox(page, 2, y - 1, 146, 10, c.panel);
        }
        // A long name keeps its end, where names of a series differ.
        const std::string& name = maps[k];
        // 11 characters, the mark and the last 6 make 18 again, as much as fits the box:
        // "WINTERGARDEN_LONG_07.MAP" becomes "WINTERGARDE~07.MAP".
        const std::string shown = name.size() <= 18 ? name : name.substr(0, 11) + "~" + name.substr(name.size() - 6);
        DrawText(page, 4, y, shown, k == m.arenaCursor ? c.highlight : c.text);
    }
    // The four rules enclose x 156 to 315 and y 22 to 121, the 160 by 100 pixels the half-size
    // picture is drawn into.
    DrawRule(page, 155, 21, 162, 1, c.dim);
    DrawRule(page, 155, 122, 162, 1, c.dim);
    DrawRule(page, 155, 22, 1, 100, c.dim);
    DrawRule(page, 316, 22, 1, 100, c.dim);
    // The picture follows settings.mapFile, while the list marks arenaCursor; the two have to be
    // changed together for the picture to belong to the marked name.
    if (const ScreenPage* picture = ArenaPicture(m, m.settings.mapFile)) {
        DrawHalfPage(page, 156, 22, *picture);
    } else {
        DrawText(page, 160, 60, "cannot be read", c.warning);
    }
    DrawText(page, 156, 130, "Time: " + std::to_string(m.settings.matchSeconds) + " s", c.text);
    DrawText(page, 156, 140, "Left/Right:", c.dim);
    DrawText(page, 156, 148, "change it", c.dim);
    DrawText(page, 156, 156, "O: all options", c.dim);
    DrawText(page, 156, 166, ModeTitle(m.settings.mode), c.dim);
    Footer(page, c, m, "Enter:play  Esc:back  L:league");
}

void DrawOptions(const Menu& m, ScreenPage& page, const MenuColours& c) {
    Heading(page, c, "TIME AND OPTIONS", "");
    const auto& rows = OptionRows();
    for (size_t k = 0; k < rows.size(); ++k) {
        const int y = 24 + static_cast<int>(k) * 14;
        // An option without effect in this mode stays in the list, dimmed, so the rows and the
        // cursor's index are the same in every mode. The explanation below then says so.
        const bool applies = OptionApplies(m.settings, rows[k]);
        if (static_cast<int>(k) == m.optionCursor) {
            Chosen(page, c, y - 2, 12);
        }
        DrawText(page, 8, y, rows[k].name, applies ? c.text : c.dim);
        DrawText(page, 200, y, "- " + Padded(OptionValue(m.settings, rows[k]), 6) + " +",
                 applies ? c.highlight : c.dim);
    }
    // optionCursor must be a valid row here; it is not checked.
    const OptionRow& row = rows[static_cast<size_t>(m.optionCursor)];
    int line = 0;
    std::string about = row.about;
    if (!OptionApplies(m.settings, row)) {
        about += " Not in this mode.";
    }
    for (const std::string& part : Wrap(about, 39)) {
        DrawText(page, 4, 130 + 10 * line++, part, c.text);
    }
    Footer(page, c, m, "Enter:play  Arrows:change  Esc:back");
}

// What a player who started in the wrong folder can do: play the demo
// set in the player's own data folder or write it here, or start where a
// data set is. A page goes back to its demo set.
std::vector<std::string> WayOut(const Menu& m) {
    if (m.inPage) {
        return Wrap("Esc goes back to the demo data set. Or give the page a data set that plays: KX.DAT with "
                    "the files it names.",
                    kLine);
    }
    std::vector<std::string> lines;
    // H is named only together with D, so demoHere has no effect on these lines while demoFolder
    // is empty. The empty line added after them is a gap that counts in the block's height.
    if (!m.demoFolder.empty()) {
        lines = Wrap("D plays the demo data set in " + ShortPath(m.demoFolder) + " (written there if missing).",
                     kLine);
        if (!m.demoHere.empty()) {
            lines.emplace_back("H writes it into this folder instead.");
        }
        lines.emplace_back();
    }
    for (const char* line : {"Your own data set: start kx-menu in the", "folder of its KX.DAT, or with",
                             "  kx-menu --data FOLDER"}) {
        lines.emplace_back(line);
    }
    return lines;
}

void DrawProblems(const Menu& m, ScreenPage& page, const MenuColours& c) {
    Heading(page, c, "THE MATCH CANNOT START", "");
    DrawText(page, 4, 20, Cut(m.problemTitle, kLine), c.text);
    const std::vector<std::string> wayOut = m.broken ? WayOut(m) : std::vector<std::string>{};
    // The way out is set from the bottom up: three lines start at 180 - 2 - 27 = 151. The problems
    // above must end 4 pixels before it, so a longer way out leaves fewer of them in view.
    const int wayOutTop = kContentEnd - 2 - 9 * static_cast<int>(wayOut.size());
    const int bottom = m.broken ? wayOutTop - 4 : kContentEnd - 2;
    // Each problem whole, while they fit; the rest counted on a last line.
    int y = 32;
    for (size_t shown = 0; shown < m.problems.size(); ++shown) {
        const std::vector<std::string> parts = Wrap(m.problems[shown], kLine);
        const bool last = shown + 1 == m.problems.size();
        // Each problem but the last must leave a line free for the count. With bottom at 178, two
        // lines at y 155 would end at 172 and fit as the last problem; with more to come, 155 + 27
        // - 1 = 181 is too far, and the count is written instead.
        if (y + 9 * static_cast<int>(parts.size() + (last ? 0 : 1)) - 1 > bottom) {
            // The page has no kx-tool: what is left shows once these are mended.
            const std::string more = "... and " + std::to_string(m.problems.size() - shown) + " more";
            DrawText(page, 4, y, more + (m.inPage ? " when these are mended" : ": kx-tool check lists all"),
                     c.warning);
            break;
        }
        for (const std::string& part : parts) {
            DrawText(page, 4, y, part, c.warning);
            y += 9;
        }
        y += 3;
    }
    for (size_t k = 0; k < wayOut.size(); ++k) {
        DrawText(page, 4, wayOutTop + 9 * static_cast<int>(k), wayOut[k], c.text);
    }
    // The cases are tried in order, each relying on those before it having failed. The page gets
    // its own words here because Footer takes away only an ending of exactly " Esc:quit".
    Footer(page, c, m,
           !m.broken              ? "Enter: back to the settings"
           : m.inPage             ? "Enter or Esc: the demo data set"
           : m.demoFolder.empty() ? "Enter or Esc: quit"
           : m.demoHere.empty()   ? "D: demo data set  Enter/Esc: quit"
                                  : "D or H: demo data set  Enter/Esc: quit");
}

// Gives wins in 4 characters and the total in 6, so the two columns can be drawn as one text. A
// fighter without an evening total gets an empty text, not zeros.
std::string EveningOf(const Menu& m, const std::string& fighter) {
    for (const EveningTotal& t : m.evening) {
        if (t.fighter == fighter) {
            return RightAligned(Compact(t.wins, 4), 4) + RightAligned(Compact(t.totalScore, 5), 6);
        }
    }
    return "";
}

void DrawResults(const Menu& m, ScreenPage& page, const MenuColours& c) {
    Heading(page, c, "RESULTS", "match " + std::to_string(m.eveningMatches));
    // The match is described by lastSettings, which are kept apart from the m.settings that the
    // setup screens show and change.
    const MatchSettings& s = m.lastSettings;
    // The arena's name gives way: the mode and the time are read whole.
    const std::string mode = ModeTitle(s.mode);
    const std::string time = std::to_string(s.matchSeconds) + " s";
    // The line has 28 characters, ending at x 228 before "EVENING" at 244, and 4 go to the two
    // commas with their blanks. A mode title of 8 characters and "120 s" leave 11 for the arena.
    // Title and time may take 24 together at most, as the subtraction is unsigned.
    const size_t room = 28 - mode.size() - time.size() - 4;
    DrawText(page, 4, 18, mode + ", " + Cut(s.mapFile, room) + ", " + time, c.text);
    DrawText(page, 244, 18, "EVENING", c.dim);
    DrawText(page, 4, 30, "PLACE", c.dim);
    DrawText(page, 56, 30, "NAME", c.dim);
    DrawText(page, 148, 30, "SCORE", c.dim);
    DrawText(page, 220, 30, "WINS", c.dim);
    DrawText(page, 268, 30, "TOTAL", c.dim);
    // Eleven rows of 10 pixels leave three lines for what kx said.
    int y = 41;
    // The rows keep the order of the standings and take the place from each entry, so nothing is
    // sorted or numbered here.
    for (const Standing& st : m.lastMatch.standings) {
        const uint8_t colour = st.place == 1 ? c.highlight : c.text;
        DrawText(page, 4, y, PlaceName(st.place), colour);
        PicturePixels picture{};
        // The destination has a fixed size, so st.picture must not hold more pixels than
        // PicturePixels does.
        std::copy(st.picture.begin(), st.picture.end(), picture.begin());
        DrawPicture(page, 42, y - 1, picture);
        DrawText(page, 56, y, Padded(st.name, 10), colour);
        DrawText(page, 140, y, RightAligned(std::to_string(st.score), 6), colour);
        DrawText(page, 196, y, st.person == 1 ? "P1" : st.person == 2 ? "P2" : "", c.highlight);
        DrawText(page, 220, y, EveningOf(m, st.name), c.dim);
        y += 10;
    }
    // This is not only for failures: RunMatch also puts here what kx noted after a match that was
    // played to its end, so it is drawn below the scores. An empty text draws nothing.
    DrawWrapped(page, 152, kContentEnd - 2, m.lastMatch.error, c.warning);
    if (m.hint.empty() && !m.lastMatch.replay.empty()) {
        DrawText(page, 4, kContentEnd, m.inPage ? "W: watch again  D: download its replay" : "W: watch this match again",
                 c.dim);
    }
    Footer(page, c, m, "Enter:again S:set up L:league Esc:quit");
}

// The league's columns, in characters from the left: each number ends
// where its heading ends.
constexpr size_t kMatchesEnd = 19, kWinsEnd = 24, kTotalEnd = 32, kAverageEnd = 39;

std::string LeagueRow(const std::string& name, const std::string& matches, const std::string& wins,
                      const std::string& total, const std::string& average) {
    // Each number is filled up to the end of its column from the row's present length: 11 for the
    // name, then 8, 5, 8 and 7 characters make 39. The caller's limits of 7, 4, 7 and 6 leave a
    // blank before each; a row grown past a column's end would make the unsigned subtraction wrap.
    std::string row = Padded(name, 11);
    row += RightAligned(matches, kMatchesEnd - row.size());
    row += RightAligned(wins, kWinsEnd - row.size());
    row += RightAligned(total, kTotalEnd - row.size());
    return row + RightAligned(average, kAverageEnd - row.size());
}

void DrawLeague(const Menu& m, ScreenPage& page, const MenuColours& c) {
    const int matches = MatchCount(m.league);
    Heading(page, c, "LEAGUE", std::to_string(matches) + (matches == 1 ? " match" : " matches"));
    DrawText(page, 4, 22, LeagueRow("FIGHTER", "MATCHES", "WINS", "TOTAL", "AVG"), c.dim);
    int y = 34;
    for (const LeagueTotal& t : LeagueTotals(m.league)) {
        // Twelve rows fit, from 34 to 155. The next, at 166, would run into the question about
        // clearing the league.
        if (y > 160) {
            break;
        }
        char average[16];
        std::snprintf(average, sizeof average, "%.1f", t.averageScore);
        // One decimal is kept while it fits: 9999.5 has 6 characters and stays, 12345.6 has 7 and
        // is rounded to 12346. A text cut off by the buffer is longer than 6 too, so it is never
        // shown.
        const std::string shown = std::strlen(average) <= 6 ? average : Compact(std::lround(t.averageScore), 6);
        DrawText(page, 4, y,
                 LeagueRow(t.fighter, Compact(t.matches, 7), Compact(t.wins, 4), Compact(t.totalScore, 7), shown),
                 c.text);
        y += 11;
    }
    // Asked before the empty league, or one that could not be read and so has no matches would be
    // told as "No match played yet."
    if (!m.leagueProblem.empty()) {
        DrawWrapped(page, 40, 160, "The league cannot be read: " + m.leagueProblem, c.warning);
    } else if (m.league.empty()) {
        DrawText(page, 4, 40, "No match played yet.", c.dim);
    }
    if (m.askClear) {
        FillBox(page, 4, 166, kScreenWidth - 8, 14, c.panel);
        DrawText(page, 8, 169, "Clear the whole league? Y / N", c.warning);
    }
    Footer(page, c, m, "Enter:back  C:clear the league");
}

// The keys of a match as the players chose them, before the first match:
// walking, firing, then the game's own keys.
void DrawHelp(const Menu& m, ScreenPage& page, const MenuColours& c) {
    Heading(page, c, "THE KEYS OF A MATCH", "");
    const Controls& k = m.controls;
    constexpr int kWords = 52;  // where the keys start, after "walk", "fire", "pad"
    constexpr size_t kRoom = (kScreenWidth - 4 - kWords) / 8;
    // The 6 is the number of entries in own below and has to change with it. The block starts at
    // 124 and ends at 178; a seventh line would lie over the hint.
    constexpr int kOwnKeysY = kContentEnd - 2 - 9 * 6;  // the game's own keys, below the players'
    int y = 20;
    // Moves the outer y on by 9 for each line, also for those left out, and writes the label
    // beside the first line only. With one line for each row the second player's end at 96, which
    // leaves room for two wrapped lines above the limit of 120.
    const auto row = [&](const char* label, const std::string& keys) {
        const std::vector<std::string> parts = Wrap(keys, kRoom);
        for (size_t line = 0; line < parts.size(); ++line, y += 9) {
            if (y + 8 > kOwnKeysY - 4) {
                continue;  // a choice of the longest names: its whole is on the controls screen
            }
            if (line == 0) {
                DrawText(page, 12, y, label, c.dim);
            }
            DrawText(page, kWords, y, parts[line], c.text);
        }
    };
    for (int seat = 0; seat < kChoiceSeats; ++seat) {
        DrawText(page, 4, y, seat == 0 ? "PLAYER 1" : "PLAYER 2 (hot seat)", c.highlight);
        y += 10;
        std::string walk;
        for (const KeyAction a : {KeyAction::kUp, KeyAction::kDown, KeyAction::kLeft, KeyAction::kRight}) {
            // Two blanks part the four directions, and Wrap can break the line there when long key
            // names need it.
            walk += (walk.empty() ? "" : "  ") + ControlsKeysOf(k, seat, a, "/");
        }
        row("walk", walk);
        row("fire", ControlsKeysOf(k, seat, KeyAction::kFire, " or "));
        const std::string pad = "fire " + ControlsButtonsOf(k, seat, KeyAction::kFire, "/") + ", walk stick";
        std::string buttons;
        for (const KeyAction a : {KeyAction::kUp, KeyAction::kDown, KeyAction::kLeft, KeyAction::kRight}) {
            const std::string these = ControlsButtonsOf(k, seat, a, "/");
            // A "-" is left out, so with "-" for all four directions the row ends at "walk stick".
            buttons += these == "-" ? "" : (buttons.empty() ? "" : " ") + these;
        }
        row("pad", pad + (buttons.empty() ? "" : " or " + buttons));
        y += 3;
    }
    const std::pair<const char*, const char*> own[] = {
        {"F1 (held)", "the scores, you marked"},
        {"P", "pause; the clock runs on"},
        {"Esc", "end the match, scores kept"},
        {"F2", "sound off and on"},
        {"F12", "a screenshot"},
        {m.inPage ? "F11" : "Alt+Enter", "window or full screen"},
    };
    y = kOwnKeysY;
    for (const auto& [key, use] : own) {
        DrawText(page, 4, y, key, c.highlight);
        DrawText(page, 84, y, use, c.text);
        y += 9;
    }
    Footer(page, c, m, "Enter:back K:choose keys");
}

}  // namespace

// Breaks text at blanks into lines of at most width characters. Blanks at a break are dropped,
// those at the start of the text stay, and an empty text gives no lines. width must be at least 1,
// or the loop would not advance.
std::vector<std::string> Wrap(const std::string& text, size_t width) {
    std::vector<std::string> lines;
    size_t p = 0;
    while (p < text.size()) {
        size_t end = std::min(text.size(), p + width);
        if (end < text.size()) {
            // The search includes the character just past the line, so a word that ends exactly at
            // width stays whole. "pause the clock" in 10 finds the blank at 9 and gives "pause
            // the" and "clock".
            const size_t blank = text.rfind(' ', end);
            // Without a blank after p the word is longer than the line and is split at width.
            // Taking a blank at p itself would give an empty line.
            if (blank != std::string::npos && blank > p) {
                end = blank;
            }
        }
        lines.push_back(text.substr(p, end - p));
        p = end;
        while (p < text.size() && text[p] == ' ') {
            ++p;
        }
    }
    return lines;
}

// The page is wiped first, so a painter need not clear what the last screen left. There is no
// default case: a Screen value without a line here shows the bare ground.
void DrawMenu(Menu& m, ScreenPage& page, const MenuColours& c) {
    page.fill(c.ground);
    switch (m.screen) {
        case Screen::Mode: DrawMode(m, page, c); break;
        case Screen::Fighters: DrawFighters(m, page, c); break;
        case Screen::Arena: DrawArena(m, page, c); break;
        case Screen::Options: DrawOptions(m, page, c); break;
        case Screen::Problems: DrawProblems(m, page, c); break;
        case Screen::Results: DrawResults(m, page, c); break;
        case Screen::League: DrawLeague(m, page, c); break;
        case Screen::Host: DrawHost(m, page, c); break;
        case Screen::Join: DrawJoin(m, page, c); break;
        case Screen::Watch: DrawWatch(m, page, c); break;
        // Only m.controls is passed on, so the menu's hint and inPage do not reach this screen.
        case Screen::Controls: DrawControls(m.controls, page, c); break;
        case Screen::Help: DrawHelp(m, page, c); break;
    }
}

}  // namespace kx::menu
