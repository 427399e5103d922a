#pragma once

// How the 320 x 200 picture sits in the window: the settings a person can
// give, the size of the first window and the area the picture fills.

namespace kx {

// The old screen showed 320 x 200 as 4:3, that is as 320 x 240.
constexpr int kFourThreeWidth = 320;
constexpr int kFourThreeHeight = 240;
constexpr int kLargestWindowScale = 16;

struct WindowSettings {
    int scale = 0;  // 1..kLargestWindowScale; 0: fit the desktop
    bool integerScale = false;
    bool fullscreen = false;
};

// Reads KX_SCALE, KX_INTEGER_SCALE and KX_FULLSCREEN; unset or empty means
// the default. Throws FatalError naming the range for any other value.
WindowSettings ReadWindowSettings();

// The largest whole multiple of 320 x 240 within 90% of the usable desktop
// area, at least 1.
int FittingWindowScale(int usableWidth, int usableHeight);

struct PictureArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The largest 4:3 area that fits the output, centred.
PictureArea SmoothPictureArea(int outputWidth, int outputHeight);

// The whole factors that first enlarge the page with sharp pixels, so that
// the smoothing to an area of this size only ever shrinks, which keeps
// every game row equally tall.
struct Enlargement {
    int x = 1;
    int y = 1;
};
Enlargement SharpEnlargement(const PictureArea& area);

// Every game pixel the same block of whole screen pixels: as wide as the
// output allows, and as near 4:3 as whole rows allow; centred.
PictureArea IntegerPictureArea(int outputWidth, int outputHeight);

}  // namespace kx
