#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/score_table.h"
#include "platform/window/text_image.h"

namespace kx {

// What the window tells the person around the game's picture: the game's
// side of the window, which the backends show through the presentation
// library beside it. Nothing here reaches the picture itself, the scores or
// the link.

// A note on what the program is waiting for (the other side of a link),
// for the window's title and the note over the picture; empty once it no
// longer waits.
void WindowSetWaitingNote(const std::string& note);
const std::string& WindowWaitingNote();

// A note over the picture for a moment (two seconds): what F2 or F12 did.
constexpr int64_t kNoteMicroseconds = 2000000;
void WindowFlashNote(const std::string& note);
// The note the window shows now: the waiting note while there is one, else
// the last flashed note while its moment lasts, else "".
std::string WindowNote();

// The round trip and trail of a network link, "link 140 ms, 3 frames", for
// the title and the score table; empty on any other match.
void WindowSetLinkNote(const std::string& note);
const std::string& WindowLinkNote();

// How many watch the match live (the host's front-end hears it from the
// server); -1 when nobody counts. Shown in the title and beside the
// picture, "2 watching", while some do.
void WindowSetWatchers(int count);
int WindowWatchers();

// The standings of the frame just shown, best first.
void WindowSetStandings(const std::vector<Standing>& standings);
const std::vector<Standing>& WindowStandings();

// While the match is paused; its clock runs on.
void WindowSetPaused(bool paused);

// The window's title: the waiting note, the pause, the time left, where the
// people stand (not to a watcher) and the link, e.g. "kx - 2:41 left - you: 4, 2nd of 7 - link
// 140 ms, 3 frames".
std::string WindowTitle();

// The same for a browser's tab, which has room for a few words: the time
// left and where person one (and two) stand, "kx - 2:41 - 4, 2nd of 7";
// the page shows them in full beside the picture. While the window waits,
// on a link or in a replay it is the window's title.
std::string WindowTabTitle();

// The time left as the title tells it ("2:41 left"), or "" with no match
// clock.
std::string WindowTimeLeft();

// The heading of the F1 table: the time left and, on a network link, the
// link note ("2:41 left - link 140 ms, 3 frames").
std::string WindowTableHeading();

// What the window shows beside the picture where it has room: the time
// left in the first bar, where each person stands in the second, the
// people in the colours of their marks. To a watcher, who is none of the
// people, the second bar names every fighter with its score, best first.
void WindowSetWatcher(bool watcher);
std::vector<TextLine> WindowAsideFirst();
std::vector<TextLine> WindowAsideSecond();

// Whether the score table is shown over the picture (while F1 is held).
void WindowShowScoreTable(bool shown);
bool WindowScoreTableShown();

// Prints the final standings table on the standard output.
void ReportFinalStandings(const std::string& table);

// Writes the picture now on the display, with the colour table now in
// force, as the next free kx-NNNN.png (see ScreenshotWritePicture). Prints
// the name on stdout; a picture that cannot be written is one line on
// stderr and the game goes on.
void ScreenshotSave();

// The same, without the printing: the name written, or "" with the reason
// in error.
std::string ScreenshotWrite(std::string& error);

}  // namespace kx
