#pragma once

// kx_present: a window that shows a 320 x 200 picture of 256 colours the
// way kx shows its game, for kx and for any other program that links it
// (it knows nothing of the game). It offers:
// - the window and its renderer, its first size fitted to the desktop and
//   the settings KX_SCALE, KX_INTEGER_SCALE and KX_FULLSCREEN
//   (ReadWindowSettings in window_fit.h);
// - the picture, sharp at 4:3 (or in whole pixels), always filling the area
//   the window really has, whatever a window manager did with its size;
// - Alt+Enter between a window and the full screen;
// - a table image laid over the picture, frames around places on it, a note
//   along its top, and images in the bars beside it (score_table.h and
//   text_image.h draw them in the 8 x 8 font of font8x8.h);
// - screenshots of the last picture shown, as indexed PNG files;
// - the keyboard and gamepads as PC set-1 key codes, typed characters, and
//   the window's close.
//
// A program's loop:
//
//     std::string error;
//     if (!PresentOpen("kx-menu", ReadWindowSettings(), error)) { ...one line, exit... }
//     for (bool running = true; running;) {
//         PresentEvent event;
//         while (PresentPollEvent(event)) {
//             running = event.kind != PresentEventKind::kQuit && !(event.kind == PresentEventKind::kKey &&
//                                                                   event.code == 1 && event.down);
//         }
//         ...draw into page...
//         PresentPicture(page, colours);  // or PresentRefresh() when nothing changed
//         PresentWait(16);
//     }
//     PresentClose();
//
// One window per program; every call but PresentOpen does nothing while
// no window is open.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/colour_table.h"
#include "platform/window/pad_keys.h"
#include "platform/window/score_table.h"
#include "platform/window/text_image.h"
#include "platform/window/window_fit.h"
#include "state/screen_page.h"

namespace kx {

// Opens the window with this title; starts SDL's video part first when the
// program has not. False with the one-line reason in error when no window
// can be had; what was made is closed again.
bool PresentOpen(const std::string& title, const WindowSettings& settings, std::string& error);
void PresentClose();
bool PresentIsOpen();
// False with a driver that shows nothing (SDL_VIDEODRIVER=dummy or
// offscreen): then nothing is drawn and no window or key event comes.
bool PresentIsVisible();

// Shows this picture in these colours now.
void PresentPicture(const ScreenPage& page, const ColourTable& colours);
// Shows the last picture again when anything around it changed: the
// window's size, a part of it uncovered, the title, the table or the marks.
// Cheap when nothing did.
void PresentRefresh();

void PresentSetTitle(const std::string& title);

// Laid over the middle of the picture at the largest whole scale that
// leaves a rim, until replaced; an empty image takes it away.
void PresentSetTable(const ScoreTableImage& table);

// Shown beside the picture where the window has room (the bars of a window
// wider or taller than 4:3): first in the left bar (or the one above),
// second in the right (or below), each at the largest whole scale that
// fits, up to the size of the picture's own pixels. Empty images show
// nothing. DrawTextLines (text_image.h) makes them of text.
void PresentSetAside(const ScoreTableImage& first, const ScoreTableImage& second);

// One line of text along the top of the picture, over it, until replaced;
// "" takes it away.
void PresentSetNote(const std::string& note);

// A frame around a rectangle of the picture, in page pixels, outlined in
// black so that it shows on any ground.
struct PictureMark {
    int left = 0;
    int top = 0;
    int right = 0;  // one past the last pixel
    int bottom = 0;
    uint32_t colour = 0;  // ARGB
};
void PresentSetMarks(const std::vector<PictureMark>& marks);

// Between the window and the whole screen; Alt+Enter does the same.
void PresentToggleFullscreen();
// Whether the window has the whole screen now, however it got it.
bool PresentIsFullscreen();

// The last picture shown, written as kx-0001.png, kx-0002.png, ... (see
// ScreenshotWritePicture): the name, or "" with the reason in error.
std::string PresentScreenshot(std::string& error);

enum class PresentEventKind {
    kKey,        // code, down, repeat
    kText,       // text: one typed ASCII character
    kPad,        // pad, padState: a pad changed; its keys come as kKey too
    kFocusLost,  // the window lost the keyboard: every key is up now
    kQuit,       // the window was closed
};

struct PresentEvent {
    PresentEventKind kind = PresentEventKind::kKey;
    // The key's set-1 code, by its place on the keyboard and the choice of
    // keys in force (key_choice.h; the place's own code unless a program
    // chose otherwise).
    uint8_t code = 0;
    int place = 0;  // the key's place, SDL's number for it (key_places.h)
    bool down = false;
    // A key held down repeats its press; a pad's keys never repeat.
    bool repeat = false;
    // From a pad (its seat's keys: see PadKeyCodes), not the keyboard.
    bool fromPad = false;
    char text = 0;
    int pad = 0;
    PadState padState;
};

// The next event, false when there is none. Alt+Enter is taken here; a key
// with no set-1 code is left out. One that sent an action's code before a
// choice of keys took that code elsewhere comes with code 0 and its place:
// the game passes over it, the menu reads its place.
bool PresentPollEvent(PresentEvent& event);

// The name printed on the key at this place (key_places.h) on this
// keyboard, as far as the system tells; the place's own name otherwise.
std::string PresentKeyName(int place);

// Sleeps until an event comes or milliseconds have passed, whichever is
// first.
void PresentWait(int milliseconds);

}  // namespace kx
