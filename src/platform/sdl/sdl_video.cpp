/*
 * Keeps one window with its renderer and textures in file-wide state and shows the display page in
 * it. SdlVideoOpen makes them, and changes to the page or the window only set a dirty flag.
 * SdlVideoRefresh then brings the F1 state and the title up to date and draws once if the flag is
 * set. Drawing works out the layout, enlarges the page into a pixel buffer, sends the texture what
 * it lacks and lays the score overlay on top. SdlVideoClose undoes it all and also clears up after
 * a failed opening.
 */
#include "platform/sdl/sdl_video.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/display.h"
#include "platform/palette.h"
#include "platform/window/picture_scaler.h"
#include "platform/window/score_table.h"
#include "platform/window/window_fit.h"
#include "platform/window/window_status.h"

namespace kx {

namespace {

// Being non-null is what counts as open: opening, refreshing and toggling all go by it.
SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;  // the picture area, pixel for pixel
SDL_Texture* tableTexture = nullptr;
// The title SDL was last given. It starts as the name the window is created with, so closing must
// set it back.
std::string shownTitle = "kx";
ScaledPicture picture;
bool integerScale = false;
bool dirty = false;
bool invisible = false;  // a driver that shows nothing

// The largest whole multiple of 320 x 240 that the desktop holds with room
// to spare.
int FirstWindowScale() {
    // The usable bounds leave out task bars and the like; the full desktop size is the second
    // choice, and scale 1 the last.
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

// Takes SDL's error text before closing, because the calls made while closing may replace it.
// Returns false so that a caller can return the result directly.
bool Fail(const char* what, std::string& error) {
    error = std::string(what) + ": " + SDL_GetError();
    SdlVideoClose();
    return false;
}

// A texture of this size; false when it was made anew and every row must
// be sent to it.
bool TextureFits(int width, int height) {
    // A false answer can also mean that no texture could be made, so callers look at texture
    // itself afterwards. A texture that cannot be queried counts as one of the wrong size.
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
    // The window may be high-DPI, so the size is asked of the renderer in pixels; the window's own
    // size may be in larger units.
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
    // The two sides are decided separately. With a page 320 wide, say, an area 960 wide needs a
    // texture of only 320, which the renderer triples, while an area 1000 wide needs all 1000
    // pixels made here.
    if (area.width % kScreenWidth == 0) {
        layout.textureWidth = kScreenWidth;
        layout.enlargement.x = 1;
    }
    layout.textureHeight = area.height;
    if (area.height % kScreenHeight == 0) {
        layout.textureHeight = kScreenHeight;
        layout.enlargement.y = 1;
    }
    // The area is tested and not the texture: a width of 0 passes the remainder test above and
    // would have a texture as wide as the page.
    return area.width >= 1 && area.height >= 1;
}

// A frame of thickness t around a rectangle, inside it.
void Frame(const SDL_Rect& r, int t) {
    const SDL_Rect sides[] = {{r.x, r.y, r.w, t}, {r.x, r.y + r.h - t, r.w, t}, {r.x, r.y, t, r.h},
                              {r.x + r.w - t, r.y, t, r.h}};
    SDL_RenderFillRects(renderer, sides, 4);
}

// The people's fighters marked on the map and the score table over the
// middle of the picture, at the largest whole scale that leaves a rim.
void DrawScoreOverlay(const PictureArea& area) {
    const std::vector<Standing>& standings = WindowStandings();
    const int unit = std::max(1, area.width / kScreenWidth);
    for (const Standing& s : standings) {
        if (s.person == 0) {
            continue;
        }
        // Both edges are scaled from page pixels and the size is their difference. With a page 320
        // wide shown 1000 wide, s.x = 100 gives 97 * 1000 / 320 = 303 and 113 * 1000 / 320 = 353,
        // a box 50 wide.
        const int left = area.x + (s.x - 3) * area.width / kScreenWidth;
        const int top = area.y + (s.y - 3) * area.height / kScreenHeight;
        const int right = area.x + (s.x + 13) * area.width / kScreenWidth;
        const int bottom = area.y + (s.y + 13) * area.height / kScreenHeight;
        const SDL_Rect box{left, top, right - left, bottom - top};
        const uint32_t mark = s.person == 1 ? kFirstPersonMark : kSecondPersonMark;
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        // The black frame starts one unit outside the box and is three units thick. The coloured
        // one, drawn after it, covers the middle unit and leaves a black line on either side, so
        // the mark stands out on any background.
        Frame(SDL_Rect{box.x - unit, box.y - unit, box.w + 2 * unit, box.h + 2 * unit}, 3 * unit);
        SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(mark >> 16), static_cast<Uint8>(mark >> 8),
                               static_cast<Uint8>(mark), 255);
        Frame(box, unit);
    }

    const ScoreTableImage table = DrawScoreTable(standings, ToArgbColours(CurrentColourTable()));
    // Without a table the marks still stand; leaving here also keeps a zero width out of the
    // division below.
    if (table.width == 0) {
        return;
    }
    int width = 0;
    int height = 0;
    // The texture is kept from frame to frame and made anew only when the table changes its size.
    if (tableTexture == nullptr || SDL_QueryTexture(tableTexture, nullptr, nullptr, &width, &height) != 0 ||
        width != table.width || height != table.height) {
        if (tableTexture != nullptr) {
            SDL_DestroyTexture(tableTexture);
        }
        tableTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         table.width, table.height);
        if (tableTexture == nullptr) {
            return;
        }
        SDL_SetTextureBlendMode(tableTexture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tableTexture, SDL_ScaleModeNearest);
    }
    SDL_UpdateTexture(tableTexture, nullptr, table.pixels.data(), table.width * static_cast<int>(sizeof(uint32_t)));
    // The table may take nine tenths of each side. In an area of 960 x 720 a table of 200 x 100
    // could grow 864 / 200 = 4 or 648 / 100 = 6 times; the smaller, 4, is used. A table too big
    // even at scale 1 is drawn at 1 and reaches past that rim.
    const int scale =
        std::max(1, std::min(area.width * 9 / 10 / table.width, area.height * 9 / 10 / table.height));
    const SDL_Rect to{area.x + (area.width - table.width * scale) / 2, area.y + (area.height - table.height * scale) / 2,
                      table.width * scale, table.height * scale};
    SDL_RenderCopy(renderer, tableTexture, nullptr, &to);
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
    // A new texture holds nothing yet, so the whole picture is sent; otherwise the changed areas
    // are enough.
    if (!fits) {
        SDL_UpdateTexture(texture, nullptr, picture.pixels.data(), pitch);
    } else {
        for (const PictureArea& changed : picture.changedAreas) {
            const SDL_Rect rect{changed.x, changed.y, changed.width, changed.height};
            // Index of the area's first pixel: at x = 10, y = 2 in a picture 320 wide it is 2 *
            // 320 + 10 = 650. The pitch stays that of a full row, since the area's rows lie that
            // far apart in the picture.
            const size_t at =
                static_cast<size_t>(changed.y) * static_cast<size_t>(width) + static_cast<size_t>(changed.x);
            SDL_UpdateTexture(texture, &rect, picture.pixels.data() + at, pitch);
        }
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    // Blackens the bars beside the picture, which the copy below does not cover.
    SDL_RenderClear(renderer);
    const SDL_Rect to{area.x, area.y, area.width, area.height};
    SDL_RenderCopy(renderer, texture, nullptr, &to);
    if (WindowScoreTableShown()) {
        DrawScoreOverlay(area);
    }
    SDL_RenderPresent(renderer);
}

void PresentIfDirty() {
    if (dirty && renderer != nullptr && !invisible) {
        dirty = false;
        Present();
    }
}

}  // namespace

// With a window already open this succeeds at once and the new settings are not looked at. A scale
// of 0 in the settings means one chosen to suit the desktop.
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
    // No vsync: the game paces itself by the clock and must not block here.
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr) {
        // Where no accelerated renderer can be had, drawing in software still works.
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr) {
        return Fail("cannot draw in the window", error);
    }
    // After the renderer, which may make the window anew without it.
    SDL_SetWindowMinimumSize(window, kFourThreeWidth, kFourThreeHeight);
    integerScale = settings.integerScale;
    Layout layout;
    // A window without room for the picture is no error here: the first Present that finds room
    // makes the texture.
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

// Textures go before the renderer that owns them, and the renderer before its window. Each step
// checks for null, so this may be called at any stage of a half-finished opening, or twice.
void SdlVideoClose() {
    if (tableTexture != nullptr) {
        SDL_DestroyTexture(tableTexture);
        tableTexture = nullptr;
    }
    if (texture != nullptr) {
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
    picture = ScaledPicture{};
    shownTitle = "kx";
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

void SdlVideoRefresh() {
    if (window == nullptr) {
        return;
    }
    // SDL forgets held keys when the window loses the focus.
    WindowShowScoreTable(SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_F1] != 0);
    const std::string title = WindowTitle();
    if (title != shownTitle) {
        shownTitle = title;
        SDL_SetWindowTitle(window, title.c_str());
    }
    PresentIfDirty();
}

void SdlVideoToggleFullscreen() {
    if (window == nullptr) {
        return;
    }
    // SDL's desktop full-screen flag includes the plain full-screen bit, so either kind counts as
    // full screen and is left.
    const bool fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // The output size changes with the mode, so the layout must be worked out and drawn again.
    dirty = true;
}

}  // namespace kx
