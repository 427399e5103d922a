#include "platform/display.h"

#include <algorithm>
#include <vector>

#include "platform/backend.h"
#include "platform/window/font8x8.h"
#include "state/errors.h"

namespace kx {

namespace {

ScreenPage display{};

bool OnDisplay(int x, int y) { return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight; }

size_t IndexOf(int x, int y) { return static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x); }

// Plots without marking, for the drawing calls that mark once at the end.
void PutPixel(int x, int y, uint8_t colour) {
    if (OnDisplay(x, y)) {
        display[IndexOf(x, y)] = colour;
    }
}

}  // namespace

void DisplayOpen() {
    if (!BackendOpenDisplay()) {
        throw FatalError(BackendDisplayError());
    }
    display.fill(0);
    BackendMarkDisplayDirty();
}

void DisplayClose() { BackendCloseDisplay(); }

const ScreenPage& DisplayPixels() { return display; }

void DisplayCopyFrom(const ScreenPage& page) {
    display = page;
    BackendMarkDisplayDirty();
}

void DisplayCopyTo(ScreenPage& page) { page = display; }

uint8_t DisplayReadPixel(int x, int y) { return OnDisplay(x, y) ? display[IndexOf(x, y)] : 0; }

void DisplayPlot(int x, int y, uint8_t colour) {
    if (OnDisplay(x, y)) {
        display[IndexOf(x, y)] = colour;
        BackendMarkDisplayDirty();
    }
}

void DisplayFloodFill(int x, int y, uint8_t colour, uint8_t border) {
    if (!OnDisplay(x, y)) {
        return;
    }
    // A pixel joins the fill unless it is a border pixel; when the fill and
    // border colours agree, pixels already of that colour are the border.
    // The visited marks keep pixels already in the fill colour from being
    // taken twice, and the explicit stack keeps a whole-screen fill off the
    // call stack.
    std::vector<bool> visited(kPageSize, false);
    std::vector<size_t> pending;
    auto consider = [&](int px, int py) {
        if (!OnDisplay(px, py)) {
            return;
        }
        const size_t at = IndexOf(px, py);
        if (visited[at] || display[at] == border) {
            return;
        }
        visited[at] = true;
        pending.push_back(at);
    };
    consider(x, y);
    bool changed = false;
    while (!pending.empty()) {
        const size_t at = pending.back();
        pending.pop_back();
        changed = changed || display[at] != colour;
        display[at] = colour;
        const int px = static_cast<int>(at % kScreenWidth);
        const int py = static_cast<int>(at / kScreenWidth);
        consider(px - 1, py);
        consider(px + 1, py);
        consider(px, py - 1);
        consider(px, py + 1);
    }
    if (changed) {
        BackendMarkDisplayDirty();
    }
}

void DisplayRectangle(int x1, int y1, int x2, int y2, uint8_t colour) {
    const int left = std::min(x1, x2);
    const int right = std::max(x1, x2);
    const int top = std::min(y1, y2);
    const int bottom = std::max(y1, y2);
    // Each side is clipped pixel by pixel, so a side off the display is not
    // drawn at all rather than pushed onto the display's edge.
    const int fromX = std::max(left, 0);
    const int toX = std::min(right, kScreenWidth - 1);
    for (int x = fromX; x <= toX; ++x) {
        PutPixel(x, top, colour);
        PutPixel(x, bottom, colour);
    }
    const int fromY = std::max(top, 0);
    const int toY = std::min(bottom, kScreenHeight - 1);
    for (int y = fromY; y <= toY; ++y) {
        PutPixel(left, y, colour);
        PutPixel(right, y, colour);
    }
    BackendMarkDisplayDirty();
}

void DisplayCharacter(int row, int column, char ch, uint8_t colour) {
    // Cells outside the 40 x 25 grid lie wholly off the display.
    if (row < 1 || row > kScreenHeight / 8 || column < 1 || column > kScreenWidth / 8) {
        return;
    }
    const Glyph& glyph = FontGlyph(ch);
    const int left = (column - 1) * 8;
    const int top = (row - 1) * 8;
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            if ((glyph[static_cast<size_t>(r)] & (0x80 >> c)) != 0) {
                PutPixel(left + c, top + r, colour);
            }
        }
    }
    BackendMarkDisplayDirty();
}

void ResetDisplay() { display.fill(0); }

}  // namespace kx
