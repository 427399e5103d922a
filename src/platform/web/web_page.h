#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The page the game runs in, as webpage/page.js offers it: the canvas, the
// title, the one line under the picture, key and focus events, gamepads,
// sound, downloads, files dropped on the page and the browser's storage.

namespace kx::web {

// Milliseconds from an arbitrary start, with fractions.
double PageNow();
// Gives the browser the time until then, or until a key, the focus or
// files come: nothing on the page moves while the program runs.
void PageWait(int milliseconds);

// The 320 x 200 picture, 4 bytes a pixel (red, green, blue, 255).
void PageShowPicture(const uint8_t* rgba);
// What lies over the picture, width x height pixels of 4 bytes each; an
// empty image clears it.
void PageShowOver(const uint8_t* rgba, int width, int height);
// What stands beside the picture where the page has room: first the bar on
// its left, second the one on its right, width x height pixels of 4 bytes
// each (a clear ground); an empty image clears it.
void PageShowAside(int bar, const uint8_t* rgba, int width, int height);
void PageSetTitle(const std::string& title);
void PageSetLine(const std::string& line);

struct PageEvent {
    enum Kind { kNone, kKey, kFocusLost } kind = kNone;
    std::string code;  // the key's place as the DOM names it: "KeyA", "ArrowUp"
    bool down = false;
    bool repeat = false;
    char text = 0;  // the ASCII character the press typed, or 0
};
bool PageNextEvent(PageEvent& event);

// The gamepads of the standard layout the page sees now.
struct PageGamepad {
    int index = 0;
    std::vector<bool> buttons;
    double stickX = 0;  // -1 .. 1
    double stickY = 0;
};
std::vector<PageGamepad> PageGamepads();

// Seconds of sound queued ahead of what plays now; negative when the page
// has no sound running (not yet allowed, or none).
double PageSoundAhead();
void PageQueueSound(const int16_t* stereo, int frames, int rate);
// A WAV file's bytes decoded by the browser, mono at rate; empty when it
// cannot be.
std::vector<int16_t> PageDecodeSound(const std::string& bytes, int rate);

void PageDownload(const std::string& name, const std::string& bytes, const std::string& type);
// The picture as a PNG file the person downloads, named kx-0001.png, ...:
// the name.
std::string PageDownloadPicture(const uint8_t* rgba);

// While the game plays a match or a replay, files dropped or chosen wait
// for the menu, and tell so under the picture: the game's waits end only
// for keys and the focus.
void PagePlaying(bool playing);

// A folder of files dropped or chosen on the page, with the names refused;
// false when none came.
bool PageTakeDrop(std::string& folder, std::string& refused);

// Writes what changed under /kx to the browser's storage.
void PageKeep();

}  // namespace kx::web
