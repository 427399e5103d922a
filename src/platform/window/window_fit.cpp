/*
 * Works out the window's settings, its first scale and the area of the picture, in whole numbers
 * and without touching a window. Both area functions choose a size and leave the placing to
 * Centred; SharpEnlargement then takes an area and gives the factors for it. Nothing is kept
 * between calls, so the settings are read from the environment anew each time.
 */
#include "platform/window/window_fit.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "state/screen_page.h"
#include "state/errors.h"

namespace kx {

namespace {

// The whole number a variable holds, within low..high; fallback when it is
// unset or empty.
int EnvironmentNumber(const char* name, int low, int high, int fallback) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return fallback;
    }
    const std::string text(value);
    // The digit check refuses signs, blanks and trailing letters, which strtol would accept or
    // stop at. A number too big for a long comes back as LONG_MAX and fails the range check.
    const bool digits = text.find_first_not_of("0123456789") == std::string::npos;
    const long number = digits ? std::strtol(value, nullptr, 10) : -1;
    if (!digits || number < low || number > high) {
        throw FatalError(std::string(name) + "=" + value + ": give a whole number from " + std::to_string(low) +
                         " to " + std::to_string(high));
    }
    return static_cast<int>(number);
}

PictureArea Centred(int outputWidth, int outputHeight, int width, int height) {
    return PictureArea{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

}  // namespace

WindowSettings ReadWindowSettings() {
    WindowSettings settings;
    // The fallback 0 lies outside the allowed range, so it can only mean that no scale was given;
    // KX_SCALE=0 itself is refused.
    settings.scale = EnvironmentNumber("KX_SCALE", 1, kLargestWindowScale, 0);
    settings.integerScale = EnvironmentNumber("KX_INTEGER_SCALE", 0, 1, 0) == 1;
    settings.fullscreen = EnvironmentNumber("KX_FULLSCREEN", 0, 1, 0) == 1;
    return settings;
}

int FittingWindowScale(int usableWidth, int usableHeight) {
    // A usable area of 1920 x 1080 gives 5 by width and 4 by height, so the scale is 4.
    const int byWidth = usableWidth * 9 / 10 / kFourThreeWidth;
    const int byHeight = usableHeight * 9 / 10 / kFourThreeHeight;
    return std::clamp(std::min(byWidth, byHeight), 1, kLargestWindowScale);
}

PictureArea SmoothPictureArea(int outputWidth, int outputHeight) {
    // Width-bound when the output is narrower than 4:3, else height-bound;
    // rounded to the nearest pixel.
    if (outputWidth * 3 <= outputHeight * 4) {
        return Centred(outputWidth, outputHeight, outputWidth, (outputWidth * 3 + 2) / 4);
    }
    // An output of 1920 x 1080 gives a width of 4321 / 3 = 1440, with 240 pixels left on each
    // side.
    return Centred(outputWidth, outputHeight, (outputHeight * 4 + 1) / 3, outputHeight);
}

Enlargement SharpEnlargement(const PictureArea& area) {
    // The division rounds up so that the enlarged page is not smaller than the area: 1440 x 1080
    // gets factors 5 and 6, that is 1600 x 1200. A size of 0 still gives 1.
    const auto upTo = [](int size, int page) { return std::clamp((size + page - 1) / page, 1, 16); };
    return Enlargement{upTo(area.width, kScreenWidth), upTo(area.height, kScreenHeight)};
}

PictureArea IntegerPictureArea(int outputWidth, int outputHeight) {
    // An output of 1600 x 1200 gives 5 columns and 6 rows a game pixel, which is exactly 4:3; at
    // 1920 x 1080 the height allows only 5 and 5. An output smaller than the page still gets 1 and
    // 1, and Centred then places the area partly outside it.
    const int columns = std::max(1, std::min(outputWidth / kScreenWidth, outputHeight / kScreenHeight));
    // 200 rows become 240 when each is 6/5 as tall as a column is wide.
    const int rows = std::max(columns, std::min((columns * 6 + 2) / 5, outputHeight / kScreenHeight));
    return Centred(outputWidth, outputHeight, columns * kScreenWidth, rows * kScreenHeight);
}

}  // namespace kx
