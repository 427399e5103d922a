#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/palette.h"
#include "state/screen_page.h"

namespace kx::tool {

// An animated GIF of display pages, written with giflib: the game's own
// colours, every page exactly as shown, enlarged scale times, at the
// game's 18.2 frames a second (frame delays of 5 and 6 hundredths taken in
// turn keep the time right). Throws FatalError on failure.
void WriteReplayGif(const std::string& path, const std::vector<ScreenPage>& pages, const ColourTable& colours,
                    int scale);

// kx-tool replay gif FILE OUT.gif [--from S --to S --scale N --data DIR]
int RunReplayGif(int argc, char** argv);

}  // namespace kx::tool
