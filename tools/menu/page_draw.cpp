/*
 * Draws text, boxes and pictures into a page of colour numbers and picks which numbers the menu
 * uses. Whatever is drawn ends in Plot, which clips, so callers may pass positions partly or
 * wholly off the page. Text, rules and pictures also report their area through Note to a list
 * shared by the whole file, if one is set; a bare FillBox reports nothing. MenuTable relies on
 * PickColours to judge whether a colour table can be read before it is used.
 */
#include "menu/page_draw.h"

#include <algorithm>
#include <cstdlib>

#include "demo_data/palette.h"
#include "platform/window/font8x8.h"

namespace kx::menu {

namespace {

int Lightness(const ColourEntry& c) { return 30 * c.red + 59 * c.green + 11 * c.blue; }

// Both coordinates are checked, not just the index: an x past the right edge would otherwise land
// at the start of the next row.
void Plot(ScreenPage& page, int x, int y, uint8_t colour) {
    if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
        page[static_cast<size_t>(y * kScreenWidth + x)] = colour;
    }
}

// Not owned here: the caller's vector must stay alive until NoteDrawnAreas is called with nullptr
// or another list.
std::vector<DrawnArea>* noted = nullptr;

void Note(int x, int y, int width, int height, const std::string& what) {
    if (noted != nullptr) {
        noted->push_back({x, y, width, height, what});
    }
}

}  // namespace

void NoteDrawnAreas(std::vector<DrawnArea>* areas) { noted = areas; }

MenuColours PickColours(const ColourTable& table) {
    MenuColours c;
    // The maxima start at -1 so that a black entry, which scores 0, can still be picked. Ties keep
    // the lowest colour number, as each comparison is strict.
    int darkest = 1 << 30, lightest = -1, panelGap = 1 << 30, dimGap = 1 << 30, warm = -1, red = -1;
    for (int i = 0; i < 256; ++i) {
        const int l = Lightness(table[i]);
        if (l < darkest) {
            darkest = l;
            c.ground = static_cast<uint8_t>(i);
        }
        if (l > lightest) {
            lightest = l;
            c.text = static_cast<uint8_t>(i);
        }
    }
    // A second pass, because the panel and dim targets need the final darkest and lightest. With 0
    // and 6300 they are 1050 and 3150.
    for (int i = 0; i < 256; ++i) {
        const ColourEntry& e = table[i];
        const int l = Lightness(e);
        // Dark blues and greys suit a panel behind text; any dark colour will do.
        const int panel = std::abs(l - (darkest + (lightest - darkest) / 6));
        if (panel < panelGap) {
            panelGap = panel;
            c.panel = static_cast<uint8_t>(i);
        }
        const int dim = std::abs(l - (darkest + (lightest - darkest) / 2));
        if (dim < dimGap && std::abs(e.red - e.green) < 12 && std::abs(e.green - e.blue) < 12) {
            dimGap = dim;
            c.dim = static_cast<uint8_t>(i);
        }
        // Pure yellow (63, 63, 0) scores 126 here and pure red (63, 0, 0) scores 0; by the redness
        // below, red scores 126 and yellow 63.
        const int yellow = std::min<int>(e.red, e.green) * 2 - e.blue * 2;
        if (yellow > warm) {
            warm = yellow;
            c.highlight = static_cast<uint8_t>(i);
        }
        const int redness = e.red * 2 - e.green - e.blue;
        if (redness > red) {
            red = redness;
            c.warning = static_cast<uint8_t>(i);
        }
    }
    // No entry was near enough to grey, so hints share the text colour.
    if (dimGap == 1 << 30) {
        c.dim = c.text;
    }
    return c;
}

ColourTable MenuTable(const ColourTable& own) {
    const MenuColours c = PickColours(own);
    const int ground = Lightness(own[c.ground]);
    // Lightness runs from 0 to 6300; text needs a third of it above the
    // ground, a frame or a mark a sixth.
    const bool readable = Lightness(own[c.text]) - ground >= 2100 && Lightness(own[c.dim]) - ground >= 1000 &&
                          Lightness(own[c.highlight]) - ground >= 1000 && c.warning != c.ground;
    // The table is taken whole or not at all. Colour numbers hold only for the table they were
    // picked from, so they must be picked again from the one returned.
    return readable ? own : demo::DemoPalette();
}

void DrawText(ScreenPage& page, int x, int y, const std::string& text, uint8_t colour, int scale) {
    if (!text.empty()) {
        // The area is noted unclipped, so text running off the page shows up in the list.
        Note(x, y, 8 * scale * static_cast<int>(text.size()), 8 * scale, text);
    }
    for (size_t k = 0; k < text.size(); ++k) {
        const Glyph& glyph = FontGlyph(text[k]);
        const int left = x + static_cast<int>(k) * 8 * scale;
        for (int row = 0; row < 8 * scale; ++row) {
            for (int column = 0; column < 8 * scale; ++column) {
                // The top bit is the leftmost pixel. At scale 2, columns 0 and 1 test 0x80, and
                // columns 14 and 15 test 0x01.
                if ((glyph[row / scale] & (0x80 >> (column / scale))) != 0) {
                    Plot(page, left + column, y + row, colour);
                }
            }
        }
    }
}

void DrawCentred(ScreenPage& page, int y, const std::string& text, uint8_t colour) {
    // The length is made signed first: text wider than the page gets a negative x and loses both
    // ends alike.
    DrawText(page, (kScreenWidth - static_cast<int>(text.size()) * 8) / 2, y, text, colour);
}

void FillBox(ScreenPage& page, int x, int y, int width, int height, uint8_t colour) {
    for (int row = y; row < y + height; ++row) {
        for (int column = x; column < x + width; ++column) {
            Plot(page, column, row, colour);
        }
    }
}

void DrawRule(ScreenPage& page, int x, int y, int width, int height, uint8_t colour) {
    Note(x, y, width, height, "rule");
    FillBox(page, x, y, width, height, colour);
}

void DrawPicture(ScreenPage& page, int x, int y, const PicturePixels& picture, int scale) {
    Note(x, y, 10 * scale, 10 * scale, "picture");
    for (int row = 0; row < 10 * scale; ++row) {
        for (int column = 0; column < 10 * scale; ++column) {
            // At scale 2, row 5 and column 7 read pixel 2 * 10 + 3 = 23.
            const uint8_t colour = picture[static_cast<size_t>((row / scale) * 10 + column / scale)];
            if (colour != 0) {
                Plot(page, x + column, y + row, colour);
            }
        }
    }
}

void DrawHalfPage(ScreenPage& page, int x, int y, const ScreenPage& source) {
    Note(x, y, kScreenWidth / 2, kScreenHeight / 2, "picture");
    for (int row = 0; row < kScreenHeight / 2; ++row) {
        for (int column = 0; column < kScreenWidth / 2; ++column) {
            // Row 3, column 5 takes the source's pixel at (10, 6). Colour 0 is copied too, unlike
            // in DrawPicture.
            Plot(page, x + column, y + row, source[static_cast<size_t>(row * 2 * kScreenWidth + column * 2)]);
        }
    }
}

}  // namespace kx::menu
