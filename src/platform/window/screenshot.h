#pragma once

#include <cstdio>
#include <string>

#include "platform/window/colour_table.h"
#include "state/screen_page.h"

namespace kx {

// Writes a picture as kx-0001.png, kx-0002.png, ... in the current folder
// (or in $KX_SCREENSHOT_DIR when set): the first name no file has yet (an existing file is never overwritten).
// The name written (with the folder when it is not the current one), or "" with the reason in error; nothing half-written
// stays behind.
std::string ScreenshotWritePicture(const ScreenPage& page, const ColourTable& colours, std::string& error);

// An indexed 320 x 200 PNG: pixel (x, y) is colour number page[y * 320 + x],
// and the palette is the colour table widened to 8 bits as the window
// shows it. False with the reason in error when writing fails.
bool WriteIndexedPng(std::FILE* file, const ScreenPage& page, const ColourTable& colours, std::string& error);

}  // namespace kx
