#pragma once

#include <cstdint>

#include "state/screen_page.h"

namespace kx {

// Switches to the 320 x 200 x 256 picture (opens the window). The display
// starts all colour 0. Throws FatalError when no display can be had.
void DisplayOpen();
void DisplayClose();

// The picture being shown. Writes through the functions below mark it for
// presentation at the next event pump.
const ScreenPage& DisplayPixels();
void DisplayCopyFrom(const ScreenPage& page);
void DisplayCopyTo(ScreenPage& page);

// Colour of one display pixel; a pixel outside the display reads as 0.
uint8_t DisplayReadPixel(int x, int y);
// Plots one pixel; a point outside the display is ignored.
void DisplayPlot(int x, int y, uint8_t colour);
// Fills the region around (x, y) bounded by pixels of colour border.
void DisplayFloodFill(int x, int y, uint8_t colour, uint8_t border);
// One-pixel rectangle outline between two corners, clipped to the display.
void DisplayRectangle(int x1, int y1, int x2, int y2, uint8_t colour);
// An 8 x 8 character at text cell (row 1..25, column 1..40); only the
// letter's own pixels are drawn.
void DisplayCharacter(int row, int column, char ch, uint8_t colour);

}  // namespace kx
