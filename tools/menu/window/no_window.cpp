// kx-menu built without SDL: the command line only.

#include <cstdio>

#include "menu/menu_window.h"

namespace kx::menu {

int RunWindow(const std::string&, bool) {
    std::fputs("kx-menu: built without a window; kx-menu play plays from the command line\n", stderr);
    return 1;
}

}  // namespace kx::menu
