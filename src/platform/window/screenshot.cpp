#include "platform/window/screenshot.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kx {

bool WriteIndexedPng(std::FILE* file, const ScreenPage& page, const ColourTable& colours, std::string& error) {
    std::array<png_color, 256> palette{};
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = png_color{WidenColourComponent(colours[i].red), WidenColourComponent(colours[i].green),
                               WidenColourComponent(colours[i].blue)};
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kScreenWidth;
    image.height = kScreenHeight;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    // All 256 entries, even unused ones, so that every colour number keeps
    // its place and the file holds 8 bits a pixel.
    image.colormap_entries = 256;
    if (png_image_write_to_stdio(&image, file, 0, page.data(), kScreenWidth, palette.data()) == 0) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

std::string ScreenshotWritePicture(const ScreenPage& page, const ColourTable& colours, std::string& error) {
    // A front-end that runs kx in a folder of its own sends the pictures
    // where the player looks for them.
    const char* folder = std::getenv("KX_SCREENSHOT_DIR");
    const std::string prefix = folder != nullptr && *folder != '\0' ? std::string(folder) + "/" : "";
    for (int number = 1;; ++number) {
        char number_name[32];
        std::snprintf(number_name, sizeof number_name, "kx-%04d.png", number);
        const std::string path = prefix + number_name;
        const char* name = path.c_str();
        // O_EXCL: the name is ours only if no file had it, even one made a
        // moment ago by another program.
        const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) {
            continue;
        }
        if (fd < 0) {
            error = std::string(name) + ": " + std::strerror(errno);
            return "";
        }
        std::FILE* file = fdopen(fd, "wb");
        if (file == nullptr) {
            error = std::string(name) + ": " + std::strerror(errno);
            close(fd);
            unlink(name);
            return "";
        }
        bool written = WriteIndexedPng(file, page, colours, error);
        if (std::fclose(file) != 0 && written) {
            error = std::strerror(errno);
            written = false;
        }
        if (!written) {
            error = std::string(name) + ": " + error;
            unlink(name);
            return "";
        }
        return path;
    }
}

}  // namespace kx
