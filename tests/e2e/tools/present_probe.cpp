// Shows a test picture through kx_present alone, without the game: the
// proof that another program can show a 320 x 200 picture as kx does, and
// the instrument of the window tests. The picture is colour 1 with a frame
// of colour 2 along its edge and a block of colour 3 in its top-left
// quarter, so a test can tell where it sits and whether it is whole.
//
//   kx-present-probe [--screenshot]
//
// Prints "ready" once the picture is shown, then one line for each key
// pressed ("key N", by set-1 code) and typed character ("text C"), and
// "screenshot NAME" for F12 (or at once with --screenshot). Esc or the
// window's close ends it.

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "platform/window/present.h"

namespace {

kx::ScreenPage TestPage() {
    kx::ScreenPage page{};
    for (int y = 0; y < kx::kScreenHeight; ++y) {
        for (int x = 0; x < kx::kScreenWidth; ++x) {
            uint8_t colour = 1;
            if (x == 0 || y == 0 || x == kx::kScreenWidth - 1 || y == kx::kScreenHeight - 1) {
                colour = 2;
            } else if (x >= 20 && x < 140 && y >= 20 && y < 80) {
                colour = 3;
            }
            page[static_cast<size_t>(y * kx::kScreenWidth + x)] = colour;
        }
    }
    return page;
}

kx::ColourTable TestColours() {
    kx::ColourTable colours{};
    colours[1] = kx::ColourEntry{0, 0, 63};   // blue ground
    colours[2] = kx::ColourEntry{63, 63, 0};  // yellow frame
    colours[3] = kx::ColourEntry{63, 0, 0};   // red block
    return colours;
}

void Screenshot() {
    std::string error;
    const std::string name = kx::PresentScreenshot(error);
    if (name.empty()) {
        std::printf("no screenshot: %s\n", error.c_str());
    } else {
        std::printf("screenshot %s\n", name.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool shotAtOnce = argc > 1 && std::strcmp(argv[1], "--screenshot") == 0;
    std::string error;
    kx::WindowSettings settings;
    try {
        settings = kx::ReadWindowSettings();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kx-present-probe: %s\n", e.what());
        return 1;
    }
    if (!kx::PresentOpen("kx-present-probe", settings, error)) {
        std::fprintf(stderr, "kx-present-probe: %s\n", error.c_str());
        return 1;
    }
    kx::PresentPicture(TestPage(), TestColours());
    std::printf("ready\n");
    if (shotAtOnce) {
        Screenshot();
    }
    std::fflush(stdout);
    for (bool running = true; running;) {
        kx::PresentEvent event;
        while (kx::PresentPollEvent(event)) {
            if (event.kind == kx::PresentEventKind::kQuit) {
                running = false;
            } else if (event.kind == kx::PresentEventKind::kText) {
                std::printf("text %c\n", event.text);
            } else if (event.kind == kx::PresentEventKind::kKey && event.down && !event.repeat) {
                std::printf("key %d\n", event.code);
                running = event.code != 1;
                if (event.code == 88) {
                    Screenshot();
                }
            }
            std::fflush(stdout);
        }
        kx::PresentRefresh();
        kx::PresentWait(50);
    }
    kx::PresentClose();
    return 0;
}
