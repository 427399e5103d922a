#include "platform/sdl/sdl_video.h"

#include <SDL.h>

#include <array>
#include <cstring>

#include "platform/display.h"
#include "platform/palette.h"
#include "platform/picture_scaler.h"
#include "platform/window_fit.h"

namespace kx {

namespace {

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;  // the picture area, pixel for pixel
ScaledPicture picture;
bool integerScale = false;
bool dirty = false;
bool invisible = false;  // a driver that shows nothing

// The largest whole multiple of 320 x 240 that the desktop holds with room
// to spare.
int FirstWindowScale() {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        return FittingWindowScale(usable.w, usable.h);
    }
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
        return FittingWindowScale(mode.w, mode.h);
    }
    return 1;
}

bool Fail(const char* what, std::string& error) {
    error = std::string(what) + ": " + SDL_GetError();
    SdlVideoClose();
    return false;
}

// A texture of this size; false when it was made anew and every row must
// be sent to it.
bool TextureFits(int width, int height) {
    int textureWidth = 0;
    int textureHeight = 0;
    if (texture != nullptr && SDL_QueryTexture(texture, nullptr, nullptr, &textureWidth, &textureHeight) == 0 &&
        textureWidth == width && textureHeight == height) {
        return true;
    }
    if (texture != nullptr) {
        SDL_DestroyTexture(texture);
    }
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (texture != nullptr) {
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    }
    return false;
}

// Where the picture goes in the window as it is now, how big its texture
// is and how the page is enlarged into it; false when the window has no
// room for the picture.
struct Layout {
    PictureArea area;
    int textureWidth = 0;
    int textureHeight = 0;
    Enlargement enlargement;
};

bool CurrentLayout(Layout& layout) {
    int outputWidth = 0;
    int outputHeight = 0;
    if (SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight) != 0) {
        return false;
    }
    PictureArea& area = layout.area;
    if (integerScale) {
        area = IntegerPictureArea(outputWidth, outputHeight);
        layout.enlargement = Enlargement{area.width / kScreenWidth, area.height / kScreenHeight};
    } else {
        area = SmoothPictureArea(outputWidth, outputHeight);
        layout.enlargement = SharpEnlargement(area);
    }
    // Along a side that is a whole multiple of the page the renderer's own
    // sharp enlargement gives the same picture from a smaller texture, and
    // reading the texture is what showing a frame costs most.
    layout.textureWidth = area.width;
    if (area.width % kScreenWidth == 0) {
        layout.textureWidth = kScreenWidth;
        layout.enlargement.x = 1;
    }
    layout.textureHeight = area.height;
    if (area.height % kScreenHeight == 0) {
        layout.textureHeight = kScreenHeight;
        layout.enlargement.y = 1;
    }
    return area.width >= 1 && area.height >= 1;
}

void Present() {
    Layout layout;
    if (!CurrentLayout(layout)) {
        return;
    }
    const PictureArea& area = layout.area;
    const int width = layout.textureWidth;
    ScalePicture(picture, width, layout.textureHeight, layout.enlargement, DisplayPixels(),
                 ToArgbColours(CurrentColourTable()));
    const bool fits = TextureFits(width, layout.textureHeight);
    if (texture == nullptr) {
        return;
    }
    const int pitch = width * static_cast<int>(sizeof(uint32_t));
    if (!fits) {
        SDL_UpdateTexture(texture, nullptr, picture.pixels.data(), pitch);
    } else {
        for (const PictureArea& changed : picture.changedAreas) {
            const SDL_Rect rect{changed.x, changed.y, changed.width, changed.height};
            const size_t at =
                static_cast<size_t>(changed.y) * static_cast<size_t>(width) + static_cast<size_t>(changed.x);
            SDL_UpdateTexture(texture, &rect, picture.pixels.data() + at, pitch);
        }
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const SDL_Rect to{area.x, area.y, area.width, area.height};
    SDL_RenderCopy(renderer, texture, nullptr, &to);
    SDL_RenderPresent(renderer);
}

}  // namespace

bool SdlVideoOpen(const WindowSettings& settings, std::string& error) {
    if (window != nullptr) {
        return true;
    }
    const int scale = settings.scale != 0 ? settings.scale : FirstWindowScale();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window = SDL_CreateWindow("kx", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kFourThreeWidth * scale,
                              kFourThreeHeight * scale, flags);
    if (window == nullptr) {
        return Fail("cannot open the window", error);
    }
    SDL_SetWindowMinimumSize(window, kFourThreeWidth, kFourThreeHeight);
    // No vsync: the game paces itself by the clock and must not block here.
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr) {
        return Fail("cannot draw in the window", error);
    }
    integerScale = settings.integerScale;
    Layout layout;
    if (CurrentLayout(layout)) {
        TextureFits(layout.textureWidth, layout.textureHeight);
        if (texture == nullptr) {
            return Fail("cannot make the picture", error);
        }
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    invisible = driver == nullptr || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
    dirty = true;
    return true;
}

void SdlVideoClose() {
    if (texture != nullptr) {
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
    picture = ScaledPicture{};
    if (renderer != nullptr) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
}

bool SdlVideoIsOpen() { return window != nullptr; }

bool SdlVideoHasEvents() { return window != nullptr && !invisible; }

void SdlVideoMarkDirty() { dirty = true; }

void SdlVideoPresentIfDirty() {
    if (dirty && renderer != nullptr && !invisible) {
        dirty = false;
        Present();
    }
}

void SdlVideoToggleFullscreen() {
    if (window == nullptr) {
        return;
    }
    const bool fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    dirty = true;
}

}  // namespace kx
