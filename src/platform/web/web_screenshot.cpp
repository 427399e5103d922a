// Screenshots on the page are downloads: the picture as a PNG file of the
// browser's making, kx-0001.png, kx-0002.png, ... in the person's
// downloads folder.

#include <vector>

#include "platform/web/web_page.h"
#include "platform/web/web_rgba.h"
#include "platform/window/screenshot.h"

namespace kx {

std::string ScreenshotWritePicture(const ScreenPage& page, const ColourTable& colours, std::string&) {
    std::vector<uint8_t> rgba;
    web::RgbaOfPicture(page, colours, rgba);
    return web::PageDownloadPicture(rgba.data());
}

}  // namespace kx
