// The yardstick for what showing the game may cost: a bare SDL2 program that
// does nothing but convert a changing 320 x 200 page of colour numbers to
// true colour and present it in a 4:3 window, 18.2 times a second, sleeping
// in between.
//
//     kx-present-page WIDTH HEIGHT SECONDS

#include <SDL.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
// About 18.2065 ticks a second, so a frame has some 54.9 ms.
constexpr double kTicksPerSecond = 1193182.0 / 65536.0;

}  // namespace

// Exit status 2 means a wrong number of arguments, 1 that SDL could not set up the window, and 0
// that the run finished or the window was closed.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kx-present-page WIDTH HEIGHT SECONDS\n");
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const double seconds = std::atof(argv[3]);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "kx-present-page: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("kx-present-page", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    // Without an accelerated renderer the software one is tried, so the program also runs on
    // machines that have no usable graphics driver.
    if (renderer == nullptr && window != nullptr) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    SDL_Texture* texture = renderer != nullptr ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                                   SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                                               : nullptr;
    // Each step above passes a null on, so this one test covers a failed window, renderer or
    // texture.
    if (texture == nullptr) {
        std::fprintf(stderr, "kx-present-page: %s\n", SDL_GetError());
        return 1;
    }
    // 200 * 6 / 5 is 240, which makes the picture 4:3 and each pixel 1.2 times as high as wide;
    // SDL scales this to the window and leaves borders where the shape differs.
    SDL_RenderSetLogicalSize(renderer, kWidth, kHeight * 6 / 5);

    std::array<uint32_t, 256> palette{};
    for (uint32_t i = 0; i < palette.size(); ++i) {
        // Opaque ARGB: entry 100 has red 100, green 155 and blue 700 & 255 = 188.
        palette[i] = 0xFF000000u | (i << 16) | ((255 - i) << 8) | (i * 7 & 255);
    }
    std::array<uint8_t, kWidth * kHeight> page{};

    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 start = SDL_GetPerformanceCounter();
    const auto secondsNow = [&] {
        return static_cast<double>(SDL_GetPerformanceCounter() - start) / static_cast<double>(frequency);
    };
    // The fraction is dropped: 10 seconds give 182 frames.
    const long lastTick = static_cast<long>(seconds * kTicksPerSecond);
    for (long tick = 0; tick < lastTick; ++tick) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (event.type == SDL_QUIT) {
                return 0;
            }
        }
        // A page that changes every frame, as a game's would.
        for (size_t k = 0; k < page.size(); ++k) {
            // Row plus column plus tick, wrapped at 256: k = 645 is row 2, column 5, so tick 3
            // gives 10. The pattern moves one pixel a frame.
            page[k] = static_cast<uint8_t>(k / kWidth + k % kWidth + static_cast<size_t>(tick));
        }
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
            for (int y = 0; y < kHeight; ++y) {
                // The pitch is in bytes and may be more than 320 * 4, so each row's start is
                // worked out from it.
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
                for (int x = 0; x < kWidth; ++x) {
                    row[x] = palette[page[static_cast<size_t>(y * kWidth + x)]];
                }
            }
            SDL_UnlockTexture(texture);
        }
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        // Sleeps until the next tick of the clock.
        const double wait = static_cast<double>(tick + 1) / kTicksPerSecond - secondsNow();
        // The deadline is counted from the start of the run, so one late frame does not delay
        // those after it; a frame already past its deadline does not sleep. The cast cuts off the
        // fraction and the 1 makes up for it: 49.9 ms left becomes a delay of 50.
        if (wait > 0) {
            SDL_Delay(static_cast<Uint32>(wait * 1000.0) + 1);
        }
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
