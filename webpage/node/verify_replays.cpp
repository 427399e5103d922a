// Plays replays with the WebAssembly build of the game under Node, on the
// in-memory platform, and says of each whether it ends as recorded, as
// kx-tool replay verify does natively. The replays carry their data set;
// the demo set, written into a folder of its own, gives the rest.

#include <algorithm>
#include <chrono>
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "demo_data/data_set.h"
#include "kx_tool/replay_verify.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kx-verify-replays REPLAY.kxr ...\n");
        return 2;
    }
    // Emscripten starts with a umask that lets no one read a new file.
    ::umask(022);
    char pattern[] = "/tmp/kx-verify-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::fprintf(stderr, "kx-verify-replays: cannot make a folder for the demo data set\n");
        return 1;
    }
    const std::string data = std::string(pattern) + "/data";
    int worst = 0;
    const auto start = std::chrono::steady_clock::now();
    try {
        kx::demo::WriteDemoData(data);
        for (int k = 1; k < argc; ++k) {
            const int status = kx::tool::VerifyReplay(argv[k], data);
            worst = std::max(worst, status);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kx-verify-replays: %s\n", error.what());
        worst = 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d replays in %.2f s\n", argc - 1, seconds);
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return worst;
}
