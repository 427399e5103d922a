#pragma once

#include <string>
#include <vector>

#include "platform/window/score_table.h"

namespace kx {

// What the window tells the person around the game's picture: the game's
// side of the window, which the backends show through the presentation
// library beside it. Nothing here reaches the picture itself, the scores or
// the link.

// A note on what the program is waiting for (the other side of a link),
// for the window's title; empty once it no longer waits.
void WindowSetWaitingNote(const std::string& note);
const std::string& WindowWaitingNote();

// The standings of the frame just shown, best first.
void WindowSetStandings(const std::vector<Standing>& standings);
const std::vector<Standing>& WindowStandings();

// The window's title: the waiting note, the time left and where the people
// stand, e.g. "kx - 2:41 left - you: 4, 2nd of 7".
std::string WindowTitle();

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
