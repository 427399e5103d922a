// kx-demo-data [--force] DIR: writes a complete data set to play with into DIR.

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>

#include "demo_data/data_set.h"

namespace {

// The exit statuses promised here are the values main and WrongUsage return, so change them
// together.
constexpr const char* kUsage =
    "usage: kx-demo-data [--force] [--quiet] DIR\n"
    "       kx-demo-data --help | --version\n"
    "\n"
    "Writes a data set to play kx with into the folder DIR, made when missing:\n"
    "KX.DAT (a single-PC match), KX-HOTSEAT.DAT, KX-MASTER.DAT and KX-SLAVE.DAT\n"
    "(copy one over KX.DAT to play that way), the map, the picture banks and\n"
    "GRADIENT.PAL. Run kx in DIR to play; the tool says how when it is done.\n"
    "\n"
    "A folder that already holds a KX.DAT is left alone, so that nothing a\n"
    "player changed is lost; --force writes the whole set afresh over it.\n"
    "--quiet leaves out the lines that say where the set is and how to play.\n"
    "\n"
    "Exit status: 0 when the set was written, 1 on an error (told in one line),\n"
    "2 on a wrong command line.\n";

// Returns the exit status as well as printing, so main can report and leave in one statement.
int WrongUsage(const std::string& what) {
    std::cerr << "kx-demo-data: " << what << " (kx-demo-data --help tells the usage)\n";
    return 2;
}

// A word as the shell takes it back: quoted when it holds anything but
// letters, digits and / . _ - + , :
std::string ShellWord(const std::string& word) {
    // An empty word counts as not plain and comes out as '', since a shell would otherwise drop
    // it.
    bool plain = !word.empty();
    for (const char c : word) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          std::string_view("/._-+,:").find(c) != std::string_view::npos;
        plain = plain && safe;
    }
    if (plain) {
        return word;
    }
    std::string quoted = "'";
    for (const char c : word) {
        // A single quote can't stand inside single quotes, so each one closes the quoting, adds an
        // escaped quote and opens it again: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// How to start the kx that came with this tool: by its name when the
// shell finds it so, else by where it lies (as in a build folder).
std::string KxCommand() {
    namespace fs = std::filesystem;
    std::error_code error;
    // On Linux this link names the running program by its absolute path, whatever folder it was
    // started from. Where it can't be read, the plain name kx is the fallback.
    const fs::path here = fs::read_symlink("/proc/self/exe", error).parent_path();
    if (error || !fs::exists(here / "kx", error)) {
        return "kx";
    }
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string entry(rest.substr(0, colon));
        // Compares the folders themselves rather than their spelling, so a symbolic link or a
        // trailing slash in PATH still matches. The error code makes an entry that doesn't exist a
        // plain mismatch instead of an exception.
        if (!entry.empty() && fs::equivalent(entry, here, error)) {
            return "kx";
        }
        // Steps past the colon; after the last entry there is none, and the empty view ends the
        // loop.
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    // The path has to be absolute because main prints it after a cd into the data folder.
    return ShellWord((here / "kx").string());
}

}  // namespace

int main(int argc, char** argv) {
    bool force = false;
    bool quiet = false;
    std::string dir;
    bool haveDir = false;
    // Arguments act in the order given: --help or --version ends the run at once, but a wrong
    // option before it is reported first.
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        if (argument == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (argument == "--version") {
            std::cout << "kx-demo-data " << KX_VERSION << '\n';
            return 0;
        }
        if (argument == "--force") {
            force = true;
        } else if (argument == "--quiet") {
            quiet = true;
        } else if (!argument.empty() && argument[0] == '-') {
            return WrongUsage("unknown option " + argument);
        } else if (haveDir) {
            return WrongUsage("one folder only");
        } else {
            dir = argument;
            haveDir = true;
        }
    }
    // An empty argument passes the loop as a folder name, so it is caught here along with a
    // missing one.
    if (!haveDir || dir.empty()) {
        return WrongUsage("no folder given");
    }
    std::error_code ignored;
    // KX.DAT alone decides whether the folder is left alone. A check that fails counts as no such
    // file, and the run goes on to WriteDemoData.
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
    if (quiet) {
        return 0;
    }
    std::cout << "The demo data set is in " << dir << ".\n"
              << "Play it with: cd " << ShellWord(dir) << " && " << KxCommand() << "\n";
    return 0;
}
