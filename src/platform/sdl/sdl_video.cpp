#include "platform/sdl/sdl_video.h"

#include <SDL.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/display.h"
#include "platform/palette.h"

namespace kx {

namespace {

// The old monitor showed 320 x 200 stretched to a 4:3 screen.
constexpr int kLogicalHeight = 240;
constexpr int kDefaultScale = 3;
constexpr int kLargestScale = 16;

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
bool dirty = false;

bool EnvironmentFlag(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// A whole number in 1..kLargestScale, or the default for anything else.
int EnvironmentScale() {
    const char* value = std::getenv("KX_SCALE");
    if (value == nullptr || *value == '\0') {
        return kDefaultScale;
    }
    char* end = nullptr;
    const long scale = std::strtol(value, &end, 10);
    if (*end != '\0' || scale < 1 || scale > kLargestScale) {
        return kDefaultScale;
    }
    return static_cast<int>(scale);
}

bool Fail(const char* what, std::string& error) {
    error = std::string(what) + ": " + SDL_GetError();
    SdlVideoClose();
    return false;
}

// VGA colour has 6 bits a component; this spreads 0..63 over 0..255 with
// rounding, where a plain shift by 2 would darken every colour.
uint32_t ToArgb(const ColourEntry& entry) {
    auto widen = [](uint8_t v) { return static_cast<uint32_t>((v * 255 + 31) / 63); };
    return 0xFF000000u | (widen(entry.red) << 16) | (widen(entry.green) << 8) | widen(entry.blue);
}

void Present() {
    std::array<uint32_t, 256> argb{};
    const ColourTable& colours = CurrentColourTable();
    for (size_t i = 0; i < argb.size(); ++i) {
        argb[i] = ToArgb(colours[i]);
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) {
        return;
    }
    const ScreenPage& page = DisplayPixels();
    for (int y = 0; y < kScreenHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        const uint8_t* source = page.data() + y * kScreenWidth;
        for (int x = 0; x < kScreenWidth; ++x) {
            row[x] = argb[source[x]];
        }
    }
    SDL_UnlockTexture(texture);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

}  // namespace

bool SdlVideoOpen(std::string& error) {
    if (window != nullptr) {
        return true;
    }
    const int scale = EnvironmentScale();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (EnvironmentFlag("KX_FULLSCREEN")) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window = SDL_CreateWindow("kx", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * scale,
                              kLogicalHeight * scale, flags);
    if (window == nullptr) {
        return Fail("cannot open the window", error);
    }
    // No vsync: the game paces itself by the clock and must not block here.
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr) {
        return Fail("cannot draw in the window", error);
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_RenderSetLogicalSize(renderer, kScreenWidth, kLogicalHeight);
    if (EnvironmentFlag("KX_INTEGER_SCALE")) {
        SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
    }
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                kScreenHeight);
    if (texture == nullptr) {
        return Fail("cannot make the picture", error);
    }
    dirty = true;
    return true;
}

void SdlVideoClose() {
    if (texture != nullptr) {
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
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

void SdlVideoMarkDirty() { dirty = true; }

void SdlVideoPresentIfDirty() {
    if (dirty && renderer != nullptr) {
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
