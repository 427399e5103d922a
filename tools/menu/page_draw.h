#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/asset_files.h"
#include "platform/palette.h"
#include "state/screen_page.h"

namespace kx::menu {

// The colour numbers the menu draws with, picked from the data set's own
// colour table, so that the menu looks like the game it sets up.
struct MenuColours {
    uint8_t ground = 0;     // the darkest colour
    uint8_t panel = 0;      // a little lighter, behind the line chosen
    uint8_t text = 15;      // the lightest
    uint8_t dim = 7;        // about half as light: hints, what cannot be chosen
    uint8_t highlight = 14; // the strongest warm colour: headings, marks
    uint8_t warning = 4;    // the strongest red: problems
};
MenuColours PickColours(const ColourTable& table);
// The table the menu is shown in: the data set's own when its text and
// frames can be read on it, else the demo set's, so that a folder with no
// colour file (or a black one) still shows a menu one can read.
ColourTable MenuTable(const ColourTable& own);

// Where each text, rule and picture of a screen went, so that a test can
// tell that none runs over another or off the page.
struct DrawnArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string what;  // the text, or "rule" or "picture"
};
// While areas is set, DrawText, DrawRule and DrawPicture note each area
// they draw there; nullptr stops it.
void NoteDrawnAreas(std::vector<DrawnArea>* areas);

// Text in the game's 8 x 8 letters with its top-left corner at (x, y);
// only the letters' own pixels are drawn, clipped to the page; each pixel
// of a letter scale x scale.
void DrawText(ScreenPage& page, int x, int y, const std::string& text, uint8_t colour, int scale = 1);
// The same, centred on the page.
void DrawCentred(ScreenPage& page, int y, const std::string& text, uint8_t colour);
void FillBox(ScreenPage& page, int x, int y, int width, int height, uint8_t colour);
// A line or frame that parts the screen: no text may cross it.
void DrawRule(ScreenPage& page, int x, int y, int width, int height, uint8_t colour);
// A 10 x 10 picture, colour 0 left clear, each pixel scale x scale.
void DrawPicture(ScreenPage& page, int x, int y, const PicturePixels& picture, int scale = 1);
// Text cut into lines of at most width characters, at blanks where it can.
std::vector<std::string> Wrap(const std::string& text, size_t width);
// The page reduced to half its size at (x, y): every other pixel.
void DrawHalfPage(ScreenPage& page, int x, int y, const ScreenPage& source);

}  // namespace kx::menu
