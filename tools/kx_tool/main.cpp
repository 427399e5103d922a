// kx-tool: turns a data set into files people edit with the tools they
// have, brings them back, and tells what the game will make of a folder.

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "kx_tool/commands.h"
#include "kx_tool/tool_common.h"
#include "state/errors.h"

namespace {

constexpr const char* kUsage =
    "usage: kx-tool COMMAND ...\n"
    "  bank export BANK SHEET.png [--palette GRADIENT.PAL] [--picture N [--scale S]]\n"
    "  bank import SHEET.png BANK [--palette GRADIENT.PAL] [--tiles [--explode 37,40]]\n"
    "  palette export GRADIENT.PAL OUT.gpl|OUT.png\n"
    "  palette import IN.gpl|IN.png GRADIENT.PAL\n"
    "  map export MAP OUT.png\n"
    "  map import IN.png MAP\n"
    "  map render DIR|MAP OUT.png [--scale N]\n"
    "  check [DIR|MAP]\n"
    "  replay verify FILE [--data DIR]\n"
    "  replay info FILE [--data DIR]\n"
    "  replay gif FILE OUT.gif [--from S] [--to S] [--scale N] [--data DIR]\n"
    "  --help | --version\n"
    "See kx-tool(6).\n";

// Picks the subcommand by exact name and hands on the untouched command line, as each subcommand
// parses its own arguments. What it returns becomes the exit status.
int Run(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "bank") {
        return kx::tool::RunBank(argc, argv);
    }
    if (command == "palette") {
        return kx::tool::RunPalette(argc, argv);
    }
    if (command == "map") {
        return kx::tool::RunMap(argc, argv);
    }
    if (command == "check") {
        return kx::tool::RunCheck(argc, argv);
    }
    if (command == "replay") {
        return kx::tool::RunReplay(argc, argv);
    }
    // An empty first argument counts as no command too.
    throw kx::tool::UsageError{command.empty() ? "no command" : "unknown command " + command};
}

}  // namespace

int main(int argc, char** argv) {
    // These options work only as the sole argument: with anything after it, --help reaches Run and
    // is refused there as an unknown command.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("kx-tool %s\n", KX_VERSION);
        return 0;
    }
    // Failures reach the user as one line on stderr. A wrong command line exits with 2, other
    // exceptions with 1; a check that found errors also gives 1, but by returning it, with its
    // findings on stdout.
    try {
        return Run(argc, argv);
    } catch (const kx::tool::UsageError& error) {
        std::fprintf(stderr, "kx-tool: %s (kx-tool --help lists the commands)\n", error.message.c_str());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kx-tool: %s\n", error.what());
        return 1;
    }
}
