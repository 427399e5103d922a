// What a typical frame of an 11-fighter match costs, the same source built
// natively and to WebAssembly, so that bench/web_figures.sh compares the
// two in one run: the frames of BM_FrameTypical, timed by hand (the
// benchmark library is not built for WebAssembly).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/game_loop.h"
#include "frame_arena.h"
#include "platform/random.h"

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    auto game = kx::Arena(0, true);
    kx::RandomSeed(1);
    int frame = 0;
    // A minute of play first, so that everything is under way.
    for (; frame < 1000; ++frame) {
        kx::RunFrame(*game);
        kx::KeepBusy(*game, frame);
    }
    // The best of five rounds, as the machine's other work only ever adds.
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int n = 0; n < frames / 5; ++n) {
            kx::RunFrame(*game);
            kx::KeepBusy(*game, ++frame);
        }
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, us / (frames / 5));
    }
    std::printf("typical frame: %.2f us\n", best);
    return 0;
}
