/*
 * Asks the X server for the window's size where KX_PRESENT_X11 is set; otherwise, or when a query
 * fails, the answer is false and width and height keep what the caller put there.
 */
#include "platform/sdl/sdl_real_size.h"

#if KX_PRESENT_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace kx {

bool SdlRealWindowSize(SDL_Window* window, int& width, int& height) {
#if KX_PRESENT_X11
    SDL_SysWMinfo info;
    // SDL reads this version to learn which layout of info the caller was built with, so it must
    // be filled in before the query.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned int w = 0;
    unsigned int h = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    if (XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth) == 0) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
#else
    (void)window;
    (void)width;
    (void)height;
    return false;
#endif
}

}  // namespace kx
