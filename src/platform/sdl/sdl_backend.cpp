#include <SDL.h>

#include <time.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/palette.h"
#include "platform/sdl/sdl_keymap.h"

namespace kx {

namespace {

// The old monitor showed 320 x 200 stretched to a 4:3 screen.
constexpr int kLogicalHeight = 240;
constexpr int kDefaultScale = 3;
constexpr int kLargestScale = 16;

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
bool displayDirty = false;
bool clearLocksPending = false;
std::string displayError;

volatile std::sig_atomic_t quitRequested = 0;
struct sigaction previousInt {};
struct sigaction previousTerm {};
bool handlersInstalled = false;

const auto clockStart = std::chrono::steady_clock::now();

void OnStopSignal(int) { quitRequested = 1; }

// Ctrl+C or a kill ends the match as closing the window does. The handler
// is one-shot, so a second signal stops a program that no longer listens.
void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
    handlersInstalled = true;
}

void RestoreStopSignals() {
    if (handlersInstalled) {
        sigaction(SIGINT, &previousInt, nullptr);
        sigaction(SIGTERM, &previousTerm, nullptr);
        handlersInstalled = false;
    }
}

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

// With no window system SDL falls back to drivers that show nothing; a game
// played blind is no game, so those count only when asked for by name
// (SDL_VIDEODRIVER=dummy runs the game headless on purpose).
bool WindowSystemChosen() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible = driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
                           std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "evdev") == 0;
    const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return !invisible || (requested != nullptr && *requested != '\0');
}

bool Fail(const char* what) {
    displayError = std::string(what) + ": " + SDL_GetError();
    BackendCloseDisplay();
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

void ToggleFullscreen() {
    const bool fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    displayDirty = true;
}

void HandleKey(const SDL_KeyboardEvent& key) {
    if (key.repeat != 0) {
        return;
    }
    const bool down = key.type == SDL_KEYDOWN;
    if (down && key.keysym.scancode == SDL_SCANCODE_RETURN && (key.keysym.mod & KMOD_ALT) != 0) {
        ToggleFullscreen();
        return;
    }
    const uint8_t code = SetOneCodeOf(key.keysym.scancode);
    if (code != 0) {
        KeyboardDeliver(code, down);
    }
}

void HandleText(const char* text) {
    // Only plain ASCII has a place in the old character queue.
    for (const char* p = text; *p != '\0'; ++p) {
        if ((static_cast<unsigned char>(*p) & 0x80) == 0) {
            KeyboardDeliverTypedChar(*p);
        }
    }
}

void HandleWindow(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Key releases go to the focused window, so keys held now
            // would otherwise stay down forever.
            KeyboardReleaseAll();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            displayDirty = true;
            break;
        default:
            break;
    }
}

}  // namespace

int64_t BackendMicroseconds() {
    const auto elapsed = std::chrono::steady_clock::now() - clockStart;
    return std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
}

void BackendSleepUntil(int64_t us) {
    const int64_t wait = us - BackendMicroseconds();
    if (wait <= 0) {
        return;
    }
    // A signal cuts the sleep short, which is what a quit request wants.
    struct timespec span {};
    span.tv_sec = static_cast<time_t>(wait / 1000000);
    span.tv_nsec = static_cast<long>((wait % 1000000) * 1000);
    nanosleep(&span, nullptr);
}

void BackendPumpEvents() {
    if (window == nullptr) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_QUIT:
                BackendRequestQuit();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                HandleKey(event.key);
                break;
            case SDL_TEXTINPUT:
                HandleText(event.text.text);
                break;
            case SDL_WINDOWEVENT:
                HandleWindow(event.window);
                break;
            default:
                break;
        }
    }
    if (displayDirty) {
        displayDirty = false;
        Present();
    }
}

bool BackendOpenDisplay() {
    if (window != nullptr) {
        return true;
    }
    displayError.clear();
    // One path for stop signals: ours, not SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        displayError = SDL_GetError();
        SDL_Quit();
        return false;
    }
    if (!WindowSystemChosen()) {
        displayError = "no window system to show the game in";
        SDL_Quit();
        return false;
    }
    InstallStopSignals();

    const int scale = EnvironmentScale();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (EnvironmentFlag("KX_FULLSCREEN")) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window = SDL_CreateWindow("kx", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * scale,
                              kLogicalHeight * scale, flags);
    if (window == nullptr) {
        return Fail("cannot open the window");
    }
    // No vsync: the game paces itself by the clock and must not block here.
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr) {
        return Fail("cannot draw in the window");
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_RenderSetLogicalSize(renderer, kScreenWidth, kLogicalHeight);
    if (EnvironmentFlag("KX_INTEGER_SCALE")) {
        SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
    }
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                kScreenHeight);
    if (texture == nullptr) {
        return Fail("cannot make the picture");
    }
    SDL_StartTextInput();
    if (clearLocksPending) {
        SDL_SetModState(KMOD_NONE);
        clearLocksPending = false;
    }
    displayDirty = true;
    return true;
}

void BackendCloseDisplay() {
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
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_Quit();
    }
    RestoreStopSignals();
}

void BackendMarkDisplayDirty() { displayDirty = true; }

void BackendRequestQuit() { quitRequested = 1; }

std::string BackendDisplayError() { return displayError; }

void BackendClearLockStates() {
    // SDL only keeps the modifier state while its video part runs, so a
    // request made before the window opens waits for it.
    if (window != nullptr) {
        SDL_SetModState(KMOD_NONE);
    } else {
        clearLocksPending = true;
    }
}

bool BackendScriptedRandom(double&) { return false; }

double BackendWallTimeOfDay() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local {};
    localtime_r(&now.tv_sec, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(now.tv_nsec) / 1e9;
}

bool BackendQuitRequested() { return quitRequested != 0; }

}  // namespace kx
