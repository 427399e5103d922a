// The replay check shows nothing, so it takes no screenshots.

#include "platform/window/screenshot.h"

namespace kx {

std::string ScreenshotWritePicture(const ScreenPage&, const ColourTable&, std::string& error) {
    error = "no screenshots in the replay check";
    return {};
}

}  // namespace kx
