#include "platform/window/present.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <deque>

#include "platform/sdl/sdl_pads.h"
#include "platform/window/key_choice.h"
#include "platform/window/key_places.h"
#include "platform/sdl/sdl_real_size.h"
#include "platform/window/picture_scaler.h"
#include "platform/window/screenshot.h"
#include "platform/window/text_image.h"

namespace kx {

// The table of key places is written with SDL's numbers, which are the USB
// keyboard's and never change; a few of them, checked.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_ESCAPE == 41 && SDL_SCANCODE_SPACE == 44 &&
              SDL_SCANCODE_UP == 82 && SDL_SCANCODE_KP_8 == 96 && SDL_SCANCODE_NONUSBACKSLASH == 100 &&
              SDL_SCANCODE_LCTRL == 224 && SDL_SCANCODE_RGUI == 231 && SDL_NUM_SCANCODES == kKeyPlaceCount);

namespace {

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;  // the picture area, pixel for pixel
ScaledPicture picture;
bool integerScale = false;
bool dirty = false;
bool invisible = false;  // a driver that shows nothing
bool videoStartedHere = false;

// The last picture handed over, for showing again and for screenshots.
bool havePicture = false;
ScreenPage shownPage{};
ColourTable shownColours{};

std::string title;
// An image laid over the picture or beside it, and its texture.
struct Overlay {
    ScoreTableImage image;
    SDL_Texture* texture = nullptr;
    bool sent = false;  // the texture holds the image
};
Overlay table;
Overlay asideFirst;
Overlay asideSecond;
Overlay note;
std::string noteText;
std::vector<PictureMark> marks;

std::deque<PresentEvent> pending;

// When the window system did not grant the full screen, the window takes it
// itself: no border, as large as the screen. Where it was before.
bool ownFullscreen = false;
SDL_Rect windowedPlace{};
constexpr uint32_t kNoteBackground = 0xC0000000u;

// Since when SDL's idea of the window's size differs from the real one;
// 0 while they agree.
Uint64 sizeWrongSince = 0;
constexpr Uint64 kSizeSettleMs = 250;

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
    PresentClose();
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
    int outputWidth = 0;
    int outputHeight = 0;
    PictureArea area;
    int textureWidth = 0;
    int textureHeight = 0;
    Enlargement enlargement;
};

bool CurrentLayout(Layout& layout) {
    int& outputWidth = layout.outputWidth;
    int& outputHeight = layout.outputHeight;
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

// A frame of thickness t around a rectangle, inside it.
void Frame(const SDL_Rect& r, int t) {
    const SDL_Rect sides[] = {{r.x, r.y, r.w, t}, {r.x, r.y + r.h - t, r.w, t}, {r.x, r.y, t, r.h},
                              {r.x + r.w - t, r.y, t, r.h}};
    SDL_RenderFillRects(renderer, sides, 4);
}

void SetOverlay(Overlay& overlay, const ScoreTableImage& image) {
    if (!(image == overlay.image)) {
        overlay.image = image;
        overlay.sent = false;
        dirty = true;
    }
}

void ForgetOverlay(Overlay& overlay) {
    if (overlay.texture != nullptr) {
        SDL_DestroyTexture(overlay.texture);
    }
    overlay = Overlay{};
}

// The largest whole scale, up to most, at which the overlay fits in
// width x height; 0 when it does not fit at all.
int OverlayScale(const Overlay& overlay, int width, int height, int most) {
    const ScoreTableImage& image = overlay.image;
    if (image.width == 0 || image.height == 0) {
        return 0;
    }
    return std::max(0, std::min({most, width / image.width, height / image.height}));
}

// Draws the overlay at this scale, centred on (cx, cy).
void DrawOverlay(Overlay& overlay, int scale, int cx, int cy) {
    const ScoreTableImage& image = overlay.image;
    if (scale <= 0 || image.width == 0 || image.height == 0) {
        return;
    }
    int width = 0;
    int height = 0;
    if (overlay.texture == nullptr || SDL_QueryTexture(overlay.texture, nullptr, nullptr, &width, &height) != 0 ||
        width != image.width || height != image.height) {
        if (overlay.texture != nullptr) {
            SDL_DestroyTexture(overlay.texture);
        }
        overlay.sent = false;
        overlay.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                            image.width, image.height);
        if (overlay.texture == nullptr) {
            return;
        }
        SDL_SetTextureBlendMode(overlay.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(overlay.texture, SDL_ScaleModeNearest);
    }
    if (!overlay.sent) {
        SDL_UpdateTexture(overlay.texture, nullptr, image.pixels.data(), image.width * static_cast<int>(sizeof(uint32_t)));
        overlay.sent = true;
    }
    const SDL_Rect to{cx - image.width * scale / 2, cy - image.height * scale / 2, image.width * scale,
                      image.height * scale};
    SDL_RenderCopy(renderer, overlay.texture, nullptr, &to);
}

// What goes beside the picture, in the bars the window leaves on its left
// and right (or above and below it), at most as large as the picture's own
// pixels; nothing where there is no room.
// Both bars' text is drawn at one size, the smaller of the two that fit,
// so that a wider text on one side does not make the sides look unequal.
void DrawAside(const PictureArea& area, int outputWidth, int outputHeight, int unit) {
    const int rim = unit * 4;
    const auto same = [](int& first, int& second) {
        if (first > 0 && second > 0) {
            first = second = std::min(first, second);
        }
    };
    if (area.x > 0) {
        const int right = area.x + area.width;
        int first = OverlayScale(asideFirst, area.x - 2 * rim, outputHeight - 2 * rim, unit);
        int second = OverlayScale(asideSecond, outputWidth - right - 2 * rim, outputHeight - 2 * rim, unit);
        same(first, second);
        DrawOverlay(asideFirst, first, area.x / 2, outputHeight / 2);
        DrawOverlay(asideSecond, second, right + (outputWidth - right) / 2, outputHeight / 2);
    } else if (area.y > 0) {
        const int bottom = area.y + area.height;
        int first = OverlayScale(asideFirst, outputWidth - 2 * rim, area.y - 2 * rim, unit);
        int second = OverlayScale(asideSecond, outputWidth - 2 * rim, outputHeight - bottom - 2 * rim, unit);
        same(first, second);
        DrawOverlay(asideFirst, first, outputWidth / 2, area.y / 2);
        DrawOverlay(asideSecond, second, outputWidth / 2, bottom + (outputHeight - bottom) / 2);
    }
}

// The marks around places of the picture, the table over its middle at the
// largest whole scale that leaves a rim, and the note along its top.
void DrawOverlays(const PictureArea& area) {
    const int unit = std::max(1, area.width / kScreenWidth);
    for (const PictureMark& m : marks) {
        const int left = area.x + m.left * area.width / kScreenWidth;
        const int top = area.y + m.top * area.height / kScreenHeight;
        const int right = area.x + m.right * area.width / kScreenWidth;
        const int bottom = area.y + m.bottom * area.height / kScreenHeight;
        const SDL_Rect box{left, top, right - left, bottom - top};
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        Frame(SDL_Rect{box.x - unit, box.y - unit, box.w + 2 * unit, box.h + 2 * unit}, 3 * unit);
        SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(m.colour >> 16), static_cast<Uint8>(m.colour >> 8),
                               static_cast<Uint8>(m.colour), 255);
        Frame(box, unit);
    }
    DrawOverlay(table, std::max(1, OverlayScale(table, area.width * 9 / 10, area.height * 9 / 10, 1 << 16)),
                area.x + area.width / 2, area.y + area.height / 2);
    const int noteUnit = std::max(1, (area.width + kScreenWidth / 2) / kScreenWidth);
    const int noteScale = std::max(1, OverlayScale(note, area.width * 9 / 10, area.height / 4, noteUnit));
    DrawOverlay(note, noteScale, area.x + area.width / 2, area.y + note.image.height * noteScale / 2 + 2 * unit);
}

void Present() {
    Layout layout;
    if (!CurrentLayout(layout)) {
        return;
    }
    const PictureArea& area = layout.area;
    const int width = layout.textureWidth;
    ScalePicture(picture, width, layout.textureHeight, layout.enlargement, shownPage, ToArgbColours(shownColours));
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
    DrawOverlays(area);
    // Text beside the picture as large as the picture's own pixels, rounded.
    DrawAside(area, layout.outputWidth, layout.outputHeight, std::max(1, (area.width + kScreenWidth / 2) / kScreenWidth));
    SDL_RenderPresent(renderer);
}

bool Fullscreen() { return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

void TakeWholeScreen() {
    SDL_GetWindowPosition(window, &windowedPlace.x, &windowedPlace.y);
    SDL_GetWindowSize(window, &windowedPlace.w, &windowedPlace.h);
    SDL_Rect screen{};
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &screen) != 0) {
        return;
    }
    ownFullscreen = true;
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, screen.x, screen.y);
    SDL_SetWindowSize(window, screen.w, screen.h);
}

void LeaveWholeScreen() {
    ownFullscreen = false;
    SDL_SetWindowBordered(window, SDL_TRUE);
    SDL_SetWindowSize(window, windowedPlace.w, windowedPlace.h);
    SDL_SetWindowPosition(window, windowedPlace.x, windowedPlace.y);
}

// The renderer draws for the size SDL believes the window has. When that is
// not the size the window really has (a full-screen request nobody
// granted), the picture comes out zoomed and cropped; once the two have
// disagreed for a moment (a window manager that grants it takes a little
// while), SDL is told the truth, and an ungranted full screen is taken by
// the window itself.
void MendWindowSize() {
    int realWidth = 0;
    int realHeight = 0;
    if (!SdlRealWindowSize(window, realWidth, realHeight)) {
        return;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (width == realWidth && height == realHeight) {
        sizeWrongSince = 0;
        return;
    }
    const Uint64 now = std::max<Uint64>(SDL_GetTicks64(), 1);
    if (sizeWrongSince == 0) {
        sizeWrongSince = now;
        return;
    }
    if (now - sizeWrongSince < kSizeSettleMs) {
        return;
    }
    sizeWrongSince = 0;
    if (Fullscreen()) {
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowSize(window, realWidth, realHeight);
        TakeWholeScreen();
    } else {
        SDL_SetWindowSize(window, realWidth, realHeight);
    }
    dirty = true;
}

void PresentIfDirty() {
    if (dirty && havePicture && renderer != nullptr && !invisible) {
        dirty = false;
        Present();
    }
}

void Queue(PresentEventKind kind) {
    PresentEvent event;
    event.kind = kind;
    pending.push_back(event);
}

void HandleKey(const SDL_KeyboardEvent& key) {
    const bool down = key.type == SDL_KEYDOWN;
    if (down && key.keysym.scancode == SDL_SCANCODE_RETURN && (key.keysym.mod & KMOD_ALT) != 0) {
        if (key.repeat == 0) {
            PresentToggleFullscreen();
        }
        return;
    }
    // A key the choice in force leaves without a code still comes, as the
    // menu goes by its place; one the old keyboard did not have does not.
    const int place = static_cast<int>(key.keysym.scancode);
    const uint8_t code = ChosenCodeOf(place);
    if (SetOneCodeOfPlace(place) == 0) {
        return;
    }
    PresentEvent event;
    event.kind = PresentEventKind::kKey;
    event.code = code;
    event.place = place;
    event.down = down;
    event.repeat = key.repeat != 0;
    pending.push_back(event);
}

void HandleText(const char* text) {
    // Only plain ASCII: the old character queue had no room for more.
    for (const char* p = text; *p != '\0'; ++p) {
        if ((static_cast<unsigned char>(*p) & 0x80) == 0) {
            PresentEvent event;
            event.kind = PresentEventKind::kText;
            event.text = *p;
            pending.push_back(event);
        }
    }
}

void HandleWindow(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Key releases go to the focused window, so keys held now
            // would otherwise stay down forever.
            PadKeysForgetHeld();
            Queue(PresentEventKind::kFocusLost);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            dirty = true;
            break;
        default:
            break;
    }
}

// Takes one SDL event into the queue of ours.
void Take(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            Queue(PresentEventKind::kQuit);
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
            SdlPadsHandleEvent(event, pending);
            break;
    }
}

}  // namespace

bool PresentOpen(const std::string& windowTitle, const WindowSettings& settings, std::string& error) {
    if (window != nullptr) {
        return true;
    }
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("cannot start the window system: ") + SDL_GetError();
            return false;
        }
        videoStartedHere = true;
    }
    const int scale = settings.scale != 0 ? settings.scale : FirstWindowScale();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    title = windowTitle;
    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kFourThreeWidth * scale,
                              kFourThreeHeight * scale, flags);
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
    // After the renderer, which may make the window anew without it.
    SDL_SetWindowMinimumSize(window, kFourThreeWidth, kFourThreeHeight);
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
    SDL_StartTextInput();
    SdlPadsOpen();
    return true;
}

void PresentClose() {
    SdlPadsClose();
    for (Overlay* overlay : {&table, &asideFirst, &asideSecond, &note}) {
        ForgetOverlay(*overlay);
    }
    noteText.clear();
    if (texture != nullptr) {
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
    picture = ScaledPicture{};
    havePicture = false;
    marks.clear();
    pending.clear();
    ownFullscreen = false;
    sizeWrongSince = 0;
    if (renderer != nullptr) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (videoStartedHere) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStartedHere = false;
    }
}

bool PresentIsOpen() { return window != nullptr; }

bool PresentIsVisible() { return window != nullptr && !invisible; }

void PresentPicture(const ScreenPage& page, const ColourTable& colours) {
    if (window == nullptr) {
        return;
    }
    shownPage = page;
    shownColours = colours;
    havePicture = true;
    dirty = true;
    PresentRefresh();
}

void PresentRefresh() {
    if (window != nullptr && !invisible) {
        MendWindowSize();
    }
    PresentIfDirty();
}

void PresentSetTitle(const std::string& windowTitle) {
    if (window != nullptr && windowTitle != title) {
        title = windowTitle;
        SDL_SetWindowTitle(window, title.c_str());
    }
}

void PresentSetTable(const ScoreTableImage& image) { SetOverlay(table, image); }

void PresentSetAside(const ScoreTableImage& first, const ScoreTableImage& second) {
    SetOverlay(asideFirst, first);
    SetOverlay(asideSecond, second);
}

void PresentSetNote(const std::string& text) {
    if (text != noteText) {
        noteText = text;
        SetOverlay(note, text.empty() ? ScoreTableImage{} : DrawTextLines({TextLine{text}}, kNoteBackground));
    }
}

void PresentSetMarks(const std::vector<PictureMark>& now) {
    const auto same = [](const PictureMark& a, const PictureMark& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom &&
               a.colour == b.colour;
    };
    if (!std::equal(now.begin(), now.end(), marks.begin(), marks.end(), same)) {
        marks = now;
        dirty = true;
    }
}

std::string PresentScreenshot(std::string& error) {
    if (!havePicture) {
        error = "no picture shown yet";
        return "";
    }
    return ScreenshotWritePicture(shownPage, shownColours, error);
}

bool PresentPollEvent(PresentEvent& event) {
    if (window == nullptr) {
        return false;
    }
    SDL_Event sdlEvent;
    while (pending.empty() && SDL_PollEvent(&sdlEvent) != 0) {
        Take(sdlEvent);
    }
    if (pending.empty()) {
        return false;
    }
    event = pending.front();
    pending.pop_front();
    return true;
}

void PresentWait(int milliseconds) {
    if (window != nullptr && !invisible) {
        SDL_WaitEventTimeout(nullptr, std::max(milliseconds, 0));
    } else if (milliseconds > 0) {
        SDL_Delay(static_cast<Uint32>(milliseconds));
    }
}

bool PresentIsFullscreen() { return window != nullptr && (ownFullscreen || Fullscreen()); }

void PresentToggleFullscreen() {
    if (window == nullptr) {
        return;
    }
    sizeWrongSince = 0;
    if (ownFullscreen) {
        LeaveWholeScreen();
    } else {
        SDL_SetWindowFullscreen(window, Fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    dirty = true;
}

std::string PresentKeyName(int place) {
    const std::string name = SDL_GetKeyName(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(place)));
    return name.empty() ? KeyPlaceName(place) : name;
}

}  // namespace kx
