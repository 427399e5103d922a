#pragma once

#include <cstdio>
#include <string>

#include "platform/display.h"
#include "platform/palette.h"

namespace kx {

// Writes the picture now on the display, with the colour table now in
// force, as kx-0001.png, kx-0002.png, ... in the current folder: the first
// name no file has yet (an existing file is never overwritten). Prints the
// name on stdout; a picture that cannot be written is one line on stderr
// and the game goes on.
void ScreenshotSave();

// The same, without the printing: the name written, or "" with the reason
// in error.
std::string ScreenshotWrite(std::string& error);

// An indexed 320 x 200 PNG: pixel (x, y) is colour number page[y * 320 + x],
// and the palette is the colour table widened to 8 bits as the window
// shows it. False with the reason in error when writing fails.
bool WriteIndexedPng(std::FILE* file, const ScreenPage& page, const ColourTable& colours, std::string& error);

}  // namespace kx
