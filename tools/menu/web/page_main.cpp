// The front-end and the game in a web page: the menu on the page's canvas
// from the demo data set, kept in the browser's storage.

#include <sys/stat.h>

#include <cstdio>
#include <exception>

#include "demo_data/data_set.h"
#include "menu/menu_window.h"
#include "menu/web/page_evening.h"
#include "platform/files.h"

int main() {
    using namespace kx::menu;
    // Emscripten starts with a umask that lets no one read a new file; a
    // person's programs have this one.
    ::umask(022);
    MendKeptMatchFolders();
    if (!kx::FileExists(std::string(kPageDemoFolder) + "/KX.DAT")) {
        try {
            kx::demo::WriteDemoData(kPageDemoFolder);
            KeepFiles();
        } catch (const std::exception& error) {
            SayOnPage(std::string("The demo data set cannot be written: ") + error.what());
        }
    }
    const int status = RunWindow(kPageDemoFolder);
    if (status != 0) {
        SayOnPage("kx-menu stopped; reload the page to start again");
    }
    return status;
}
