#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/palette.h"
#include "state/screen_page.h"

namespace kx::tool {

// Takes one page of a clip with the colour table it was shown in.
using PageSink = std::function<void(const ScreenPage& page, const ColourTable& colours)>;
// Hands every page of a clip to the sink, in order.
using ClipPages = std::function<void(const PageSink& take)>;

struct GifSummary {
    size_t pages = 0;   // pages of the clip
    size_t frames = 0;  // frames in the GIF: a page like the one before adds its time to that one
};

// An animated GIF of display pages, written with giflib as they come: the
// game's colours, every page exactly as shown, enlarged scale times, at the
// game's 18.2 frames a second (frame delays of 5 and 6 hundredths taken in
// turn keep the time right). Each frame holds the rectangle that changed,
// its unchanged pixels in a colour number none of its changed pixels takes,
// which the GIF shows as transparent: long runs of one number are what the
// GIF's compression packs best. The file stands at path only once whole
// (see pending_file.h); nothing is written when the clip has no page.
// Throws FatalError on failure.
GifSummary WriteReplayGif(const std::string& path, const ClipPages& clip, int scale);
GifSummary WriteReplayGif(const std::string& path, const std::vector<ScreenPage>& pages, const ColourTable& colours,
                          int scale);

// The frames of a replay shown from second `from` up to second `to`, as a
// GIF at path. Throws FatalError when the replay has no frame there.
GifSummary WriteReplayClipGif(const std::string& replayFile, const std::string& dataFolder, const std::string& path,
                              int from, int to, int scale);

// kx-tool replay gif FILE OUT.gif [--from S --to S --scale N --data DIR]
int RunReplayGif(int argc, char** argv);

}  // namespace kx::tool
