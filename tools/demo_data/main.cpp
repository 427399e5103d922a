// kx-demo-data [--force] DIR: writes a complete data set to play with into DIR.

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "demo_data/data_set.h"

namespace {

constexpr const char* kUsage =
    "usage: kx-demo-data [--force] DIR\n"
    "\n"
    "Writes a data set to play kx with into the folder DIR, made when missing:\n"
    "KX.DAT (a single-PC match), KX-HOTSEAT.DAT, KX-MASTER.DAT and KX-SLAVE.DAT\n"
    "(copy one over KX.DAT to play that way), the map, the picture banks and\n"
    "GRADIENT.PAL. Run kx in DIR to play.\n"
    "\n"
    "A folder that already holds a KX.DAT is left alone, so that nothing a\n"
    "player changed is lost; --force writes the whole set afresh over it.\n"
    "\n"
    "Exit status: 0 when the set was written, 1 on an error (told in one line),\n"
    "2 on a wrong command line.\n";

int WrongUsage(const std::string& what) {
    std::cerr << "kx-demo-data: " << what << " (kx-demo-data --help tells the usage)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool force = false;
    std::string dir;
    bool haveDir = false;
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        if (argument == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (argument == "--force") {
            force = true;
        } else if (!argument.empty() && argument[0] == '-') {
            return WrongUsage("unknown option " + argument);
        } else if (haveDir) {
            return WrongUsage("one folder only");
        } else {
            dir = argument;
            haveDir = true;
        }
    }
    if (!haveDir || dir.empty()) {
        return WrongUsage("no folder given");
    }
    std::error_code ignored;
    if (!force && std::filesystem::exists(std::filesystem::path(dir) / "KX.DAT", ignored)) {
        std::cerr << "kx-demo-data: " << dir << "/KX.DAT exists; --force writes the demo data over it\n";
        return 1;
    }
    try {
        kx::demo::WriteDemoData(dir);
    } catch (const std::exception& e) {
        std::cerr << "kx-demo-data: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
