// The picture of 320 x 200 in 256 colours on the page's canvas, with what
// lies over it on a second canvas, and the page's keys and gamepads as
// set-1 codes: what src/platform/window/present.h offers, in a browser.

#include <algorithm>
#include <deque>
#include <map>
#include <vector>

#include "platform/web/web_page.h"
#include "platform/web/web_rgba.h"
#include "platform/window/dom_input.h"
#include "platform/window/key_choice.h"
#include "platform/window/key_places.h"
#include "platform/window/pad_events.h"
#include "platform/window/picture_scaler.h"
#include "platform/window/present.h"
#include "platform/window/screenshot.h"
#include "platform/window/window_status.h"

namespace kx {

namespace {

// The canvas over the picture: 4 of its pixels to one of the picture's
// across, 4.8 down, so that it covers the picture shown at 4:3.
constexpr int kOverWidth = 1280;
constexpr int kOverHeight = 960;
// ARGB like the other colours here: black with an alpha of 192 out of 255.
constexpr uint32_t kNoteBackground = 0xC0000000u;

bool open = false;
// The last picture and its colours are kept so that PresentScreenshot can write them without
// reading the canvas back; the table, note and marks are therefore not in a screenshot.
ScreenPage shownPage{};
ColourTable shownColours{};
std::vector<uint8_t> rgba(static_cast<size_t>(kScreenWidth) * kScreenHeight * 4);
std::deque<PresentEvent> pending;
std::map<int, PadState> padsSeen;

ScoreTableImage table;
ScoreTableImage note;
std::vector<PictureMark> marks;
// overChanged asks the next ShowOver for a redraw. overShown tells that the page's upper canvas
// holds something, so clearing it is sent once and not again while it stays empty.
bool overChanged = false;
bool overShown = false;

// Turns one ARGB colour into the canvas's red, green, blue, alpha bytes, so 0xC0000000 is stored
// as 0, 0, 0, 192. Points off the canvas are dropped, which lets callers draw past the edges.
// Fully transparent ones leave what is beneath, and others replace it without blending.
void Put(std::vector<uint8_t>& over, int x, int y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= kOverWidth || y >= kOverHeight || (argb >> 24) == 0) {
        return;
    }
    uint8_t* at = &over[(static_cast<size_t>(y) * kOverWidth + static_cast<size_t>(x)) * 4];
    at[0] = static_cast<uint8_t>(argb >> 16);
    at[1] = static_cast<uint8_t>(argb >> 8);
    at[2] = static_cast<uint8_t>(argb);
    at[3] = static_cast<uint8_t>(argb >> 24);
}

// The largest whole scale at which the image fits width x height, at most most.
int Scale(const ScoreTableImage& image, int width, int height, int most) {
    if (image.width == 0 || image.height == 0) {
        return 0;
    }
    // A 300 x 100 image in 1152 x 864 gets min(3, 8) = 3. One too large for the space would get 0,
    // so it is held at 1 and Put trims what falls off the canvas.
    return std::max(1, std::min({width / image.width, height / image.height, most}));
}

// Each source pixel becomes a square of scale x scale. An empty image draws nothing, whatever its
// scale.
void Draw(std::vector<uint8_t>& over, const ScoreTableImage& image, int scale, int centreX, int centreY) {
    const int left = centreX - image.width * scale / 2;
    const int top = centreY - image.height * scale / 2;
    for (int y = 0; y < image.height * scale; ++y) {
        for (int x = 0; x < image.width * scale; ++x) {
            Put(over, left + x, top + y, image.pixels[static_cast<size_t>(y / scale * image.width + x / scale)]);
        }
    }
}

void Frame(std::vector<uint8_t>& over, int left, int top, int right, int bottom, int thickness, uint32_t argb) {
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const bool edge = x < left + thickness || x >= right - thickness || y < top + thickness ||
                              y >= bottom - thickness;
            if (edge) {
                Put(over, x, y, argb);
            }
        }
    }
}

void ShowOver() {
    if (!overChanged) {
        return;
    }
    overChanged = false;
    if (table.width == 0 && note.width == 0 && marks.empty()) {
        if (overShown) {
            web::PageShowOver(nullptr, 0, 0);
            overShown = false;
        }
        return;
    }
    // The layers are redrawn whole on a transparent canvas: marks first, then the table, then the
    // note, so later ones cover earlier ones.
    std::vector<uint8_t> over(static_cast<size_t>(kOverWidth) * kOverHeight * 4, 0);
    for (const PictureMark& m : marks) {
        const int left = m.left * kOverWidth / kScreenWidth;
        // Multiplying before dividing keeps the fraction in 4.8: row 11 becomes 11 * 960 / 200 =
        // 52, where a factor cut to 4 would give 44.
        const int top = m.top * kOverHeight / kScreenHeight;
        const int right = m.right * kOverWidth / kScreenWidth;
        const int bottom = m.bottom * kOverHeight / kScreenHeight;
        // The black frame starts 4 pixels further out and is 12 thick, the coloured one is 4
        // thick, which leaves 4 pixels of black on either side of the colour.
        Frame(over, left - 4, top - 4, right + 4, bottom + 4, 12, 0xFF000000u);
        Frame(over, left, top, right, bottom, 4, 0xFF000000u | m.colour);
    }
    Draw(over, table, Scale(table, kOverWidth * 9 / 10, kOverHeight * 9 / 10, 1 << 16), kOverWidth / 2,
         kOverHeight / 2);
    const int noteScale = Scale(note, kOverWidth * 9 / 10, kOverHeight / 4, 4);
    // Half the scaled height plus 8 puts the note's upper edge 8 pixels from the top.
    Draw(over, note, noteScale, kOverWidth / 2, note.height * noteScale / 2 + 8);
    web::PageShowOver(over.data(), kOverWidth, kOverHeight);
    overShown = true;
}

// The time and the standings beside the picture, as the window shows them
// in its bars; sent to the page only when they change.
ScoreTableImage asides[2];

void ShowAside(int bar, const ScoreTableImage& image) {
    if (image == asides[bar]) {
        return;
    }
    asides[bar] = image;
    std::vector<uint8_t> pixels(image.pixels.size() * 4);
    for (size_t k = 0; k < image.pixels.size(); ++k) {
        const uint32_t c = image.pixels[k];
        pixels[4 * k] = static_cast<uint8_t>(c >> 16);
        pixels[4 * k + 1] = static_cast<uint8_t>(c >> 8);
        pixels[4 * k + 2] = static_cast<uint8_t>(c);
        pixels[4 * k + 3] = static_cast<uint8_t>(c >> 24);
    }
    web::PageShowAside(bar, pixels.data(), image.width, image.height);
}

void TakeKey(const web::PageEvent& e) {
    const int place = PlaceOfDomCode(e.code);
    const uint8_t code = place != 0 ? ChosenCodeOf(place) : 0;
    // A key the last match's choice leaves without a code (Space, once J
    // fires) still goes to the menu, which reads keys by their places; the
    // game passes over a key without a code.
    if (SetOneCodeOfPlace(place) != 0) {
        PresentEvent event;
        event.kind = PresentEventKind::kKey;
        event.code = code;
        event.place = place;
        event.down = e.down;
        event.repeat = e.repeat;
        pending.push_back(event);
    }
    if (e.text != 0) {
        PresentEvent typed;
        typed.kind = PresentEventKind::kText;
        typed.text = e.text;
        pending.push_back(typed);
    }
}

bool SameState(const PadState& a, const PadState& b) {
    return a.buttons == b.buttons && a.stickX == b.stickX && a.stickY == b.stickY;
}

// The browser tells of pads only when asked: each poll compares.
void TakePads() {
    std::map<int, PadState> now;
    for (const web::PageGamepad& pad : web::PageGamepads()) {
        now[pad.index] = PadStateOfStandardGamepad(pad.buttons, pad.stickX, pad.stickY);
    }
    // Pads that have gone are handled before new ones, each queuing a change to an empty PadState.
    // erase gives the next entry, which keeps the loop valid.
    for (auto gone = padsSeen.begin(); gone != padsSeen.end();) {
        if (now.count(gone->first) == 0) {
            QueuePadChange(pending, gone->first, PadState{}, PadKeysDisconnect(gone->first));
            gone = padsSeen.erase(gone);
        } else {
            ++gone;
        }
    }
    for (const auto& [index, state] : now) {
        const auto seen = padsSeen.find(index);
        // A new pad falls through after connecting, so its first state is passed on even when
        // nothing is pressed.
        if (seen == padsSeen.end()) {
            PadKeysConnect(index);
        } else if (SameState(seen->second, state)) {
            continue;
        }
        padsSeen[index] = state;
        QueuePadChange(pending, index, state, PadKeysChange(index, state));
    }
}

}  // namespace

bool PresentOpen(const std::string& title, const WindowSettings&, std::string&) {
    open = true;
    web::PageSetTitle(title);
    overChanged = true;
    return true;
}

void PresentClose() {
    if (!open) {
        return;
    }
    open = false;
    table = ScoreTableImage{};
    note = ScoreTableImage{};
    marks.clear();
    overChanged = true;
    ShowOver();
    ShowAside(0, ScoreTableImage{});
    ShowAside(1, ScoreTableImage{});
    pending.clear();
    for (const auto& [index, state] : padsSeen) {
        PadKeysDisconnect(index);
    }
    padsSeen.clear();
}

bool PresentIsOpen() { return open; }

bool PresentIsVisible() { return open; }

void PresentPicture(const ScreenPage& page, const ColourTable& colours) {
    if (!open) {
        return;
    }
    shownPage = page;
    shownColours = colours;
    web::RgbaOfPicture(page, colours, rgba);
    web::PageShowPicture(rgba.data());
    ShowOver();
}

void PresentRefresh() {
    if (open) {
        ShowOver();
    }
}

// A tab has room for a few words: the game's own title there is its short
// one, the time and the scores being beside the picture.
void PresentSetTitle(const std::string& title) {
    if (open) {
        web::PageSetTitle(title == WindowTitle() ? WindowTabTitle() : title);
    }
}

void PresentSetTable(const ScoreTableImage& image) {
    // An equal image asks for no redraw, which would build and send 1280 x 960 x 4, close to 5
    // million bytes.
    if (open && !(image == table)) {
        table = image;
        overChanged = true;
    }
}

void PresentSetAside(const ScoreTableImage& first, const ScoreTableImage& second) {
    if (!open) {
        return;
    }
    ShowAside(0, first);
    ShowAside(1, second);
}

void PresentSetNote(const std::string& text) {
    if (!open) {
        return;
    }
    const ScoreTableImage image = text.empty() ? ScoreTableImage{} : DrawTextLines({TextLine{text}}, kNoteBackground);
    if (!(image == note)) {
        note = image;
        overChanged = true;
    }
}

void PresentSetMarks(const std::vector<PictureMark>& newMarks) {
    if (!open) {
        return;
    }
    // Sizes are compared first because this form of std::equal reads as many marks as newMarks
    // holds.
    const bool same = newMarks.size() == marks.size() &&
                      std::equal(newMarks.begin(), newMarks.end(), marks.begin(), [](const auto& a, const auto& b) {
                          return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom &&
                                 a.colour == b.colour;
                      });
    if (!same) {
        marks = newMarks;
        overChanged = true;
    }
}

// The browser's own full screen (F11) is the page's.
void PresentToggleFullscreen() {}

bool PresentIsFullscreen() { return false; }

std::string PresentScreenshot(std::string& error) {
    if (!open) {
        error = "nothing shown";
        return {};
    }
    return ScreenshotWritePicture(shownPage, shownColours, error);
}

std::string PresentKeyName(int place) { return KeyPlaceName(place); }

// Hands out one event a call. The page is asked again only once the queue is empty; then its
// waiting events are taken in their order, and pad changes come after them.
bool PresentPollEvent(PresentEvent& event) {
    if (!open) {
        return false;
    }
    if (pending.empty()) {
        web::PageEvent e;
        while (web::PageNextEvent(e)) {
            if (e.kind == web::PageEvent::kKey) {
                TakeKey(e);
            } else {
                PadKeysForgetHeld();
                PresentEvent lost;
                lost.kind = PresentEventKind::kFocusLost;
                pending.push_back(lost);
            }
        }
        TakePads();
    }
    if (pending.empty()) {
        return false;
    }
    event = pending.front();
    pending.pop_front();
    return true;
}

// The browser runs the page only while the program sleeps; a key pressed
// meanwhile ends the wait at once.
void PresentWait(int milliseconds) { web::PageWait(milliseconds); }

}  // namespace kx
