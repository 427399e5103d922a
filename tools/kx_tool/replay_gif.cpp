#include "kx_tool/replay_gif.h"

#include <gif_lib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "kx_tool/replay_play.h"
#include "kx_tool/tool_common.h"
#include "platform/display.h"
#include "platform/replay/replay_file.h"
#include "state/errors.h"

namespace kx::tool {

namespace {

// The changed part of a page against the page before it, in game pixels.
struct Box {
    int left = 0;
    int top = 0;
    int right = -1;  // inclusive; right < left when nothing changed
    int bottom = -1;
};

Box ChangedBox(const ScreenPage& now, const ScreenPage* before) {
    if (before == nullptr) {
        return {0, 0, kScreenWidth - 1, kScreenHeight - 1};
    }
    Box box{kScreenWidth, kScreenHeight, -1, -1};
    for (int y = 0; y < kScreenHeight; ++y) {
        const uint8_t* a = now.data() + y * kScreenWidth;
        const uint8_t* b = before->data() + y * kScreenWidth;
        if (std::equal(a, a + kScreenWidth, b)) {
            continue;
        }
        box.top = std::min(box.top, y);
        box.bottom = y;
        int x = 0;
        while (a[x] == b[x]) {
            ++x;
        }
        int last = kScreenWidth - 1;
        while (a[last] == b[last]) {
            --last;
        }
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, last);
    }
    return box;
}

// A colour number no page uses, to mark the pixels that stay as they were;
// -1 when every number is used.
int UnusedColour(const std::vector<ScreenPage>& pages) {
    std::array<bool, 256> used{};
    for (const ScreenPage& page : pages) {
        for (const uint8_t c : page) {
            used[c] = true;
        }
    }
    for (int c = 255; c >= 0; --c) {
        if (!used[static_cast<size_t>(c)]) {
            return c;
        }
    }
    return -1;
}

[[noreturn]] void Fail(const std::string& path, int error) {
    throw FatalError(path + ": cannot write the GIF: " + GifErrorString(error));
}

struct GifFile {
    explicit GifFile(const std::string& path) : path(path) {
        int error = 0;
        gif = EGifOpenFileName(path.c_str(), false, &error);
        if (gif == nullptr) {
            Fail(path, error);
        }
    }
    ~GifFile() {
        if (gif != nullptr) {
            int error = 0;
            EGifCloseFile(gif, &error);
        }
    }
    void Close() {
        int error = 0;
        const int done = EGifCloseFile(gif, &error);
        gif = nullptr;
        if (done != GIF_OK) {
            Fail(path, error);
        }
    }
    void Check(int done) {
        if (done != GIF_OK) {
            Fail(path, gif->Error);
        }
    }
    GifFile(const GifFile&) = delete;
    GifFile& operator=(const GifFile&) = delete;
    std::string path;
    GifFileType* gif = nullptr;
};

}  // namespace

void WriteReplayGif(const std::string& path, const std::vector<ScreenPage>& pages, const ColourTable& colours,
                    int scale) {
    std::vector<GifColorType> table(256);
    for (size_t c = 0; c < 256; ++c) {
        table[c] = GifColorType{EightBit(colours[c].red), EightBit(colours[c].green), EightBit(colours[c].blue)};
    }
    ColorMapObject* map = GifMakeMapObject(256, table.data());
    if (map == nullptr) {
        throw FatalError(path + ": cannot write the GIF: out of memory");
    }
    GifFile out(path);
    const int width = kScreenWidth * scale;
    const int height = kScreenHeight * scale;
    const int done = EGifPutScreenDesc(out.gif, width, height, 8, 0, map);
    GifFreeMapObject(map);
    out.Check(done);
    EGifSetGifVersion(out.gif, true);
    // Loop for ever.
    static const unsigned char kLoop[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const unsigned char kForever[] = {1, 0, 0};
    out.Check(EGifPutExtensionLeader(out.gif, APPLICATION_EXT_FUNC_CODE));
    out.Check(EGifPutExtensionBlock(out.gif, sizeof kLoop, kLoop));
    out.Check(EGifPutExtensionBlock(out.gif, sizeof kForever, kForever));
    out.Check(EGifPutExtensionTrailer(out.gif));

    const int unchanged = UnusedColour(pages);
    std::vector<GifPixelType> line;
    // Time in hundredths of a second where each frame is due, so that the
    // delays (5 or 6) add up to the game's pace and never drift.
    const double hundredthsPerFrame = 100.0 / kReplayFramesPerSecond;
    long shownUntil = 0;
    for (size_t f = 0; f < pages.size(); ++f) {
        const ScreenPage& page = pages[f];
        const ScreenPage* before = f == 0 ? nullptr : &pages[f - 1];
        Box box = ChangedBox(page, before);
        if (box.right < box.left) {
            box = Box{0, 0, 0, 0};  // a frame like the last: one pixel, for its time
        }
        const long due = std::lround((f + 1) * hundredthsPerFrame);
        const int delay = static_cast<int>(due - shownUntil);
        shownUntil = due;
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.DelayTime = delay;
        control.TransparentColor = before != nullptr && unchanged >= 0 ? unchanged : NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        out.Check(EGifPutExtension(out.gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));
        const int w = (box.right - box.left + 1) * scale;
        const int h = (box.bottom - box.top + 1) * scale;
        out.Check(EGifPutImageDesc(out.gif, box.left * scale, box.top * scale, w, h, false, nullptr));
        line.resize(static_cast<size_t>(w));
        for (int y = box.top; y <= box.bottom; ++y) {
            const uint8_t* row = page.data() + y * kScreenWidth;
            const uint8_t* old = before != nullptr ? before->data() + y * kScreenWidth : nullptr;
            for (int x = box.left; x <= box.right; ++x) {
                const uint8_t c = row[x];
                const GifPixelType p =
                    old != nullptr && unchanged >= 0 && old[x] == c ? static_cast<GifPixelType>(unchanged) : c;
                std::fill_n(line.begin() + (x - box.left) * scale, scale, p);
            }
            for (int r = 0; r < scale; ++r) {
                out.Check(EGifPutLine(out.gif, line.data(), w));
            }
        }
    }
    out.Close();
}

int RunReplayGif(int argc, char** argv) {
    const Arguments args = ParseArguments(argc, argv, 3, 2, {"--from", "--to", "--scale", "--data"});
    const std::string file = args.positional[0];
    const std::string gif = args.positional[1];
    const std::string data = DataFolderOption(args.Has("--data") ? args.options.at("--data") : "", file);
    const int scale = IntegerOption(args, "--scale", 1, 1, 8);
    const int from = IntegerOption(args, "--from", 0, 0, 1000000);
    const int to = IntegerOption(args, "--to", 1000000, 0, 1000000);
    if (to <= from) {
        throw UsageError{"--to must come after --from"};
    }
    // A frame's picture is on the display when the next frame begins.
    const auto wanted = [&](uint32_t shownFrame) {
        const double at = (shownFrame - 1) / kReplayFramesPerSecond;
        return at >= from && at < to;
    };
    std::vector<ScreenPage> pages;
    ColourTable colours{};
    const HeadlessRun run = PlayHeadless(file, data, [&](const GameState&, uint32_t frame) {
        if (frame >= 2 && wanted(frame - 1)) {
            pages.push_back(DisplayPixels());
            colours = CurrentColourTable();
        }
    });
    if (wanted(run.report.frames)) {
        pages.push_back(DisplayPixels());
        colours = CurrentColourTable();
    }
    if (pages.empty()) {
        throw FatalError(file + ": no frame between " + std::to_string(from) + " and " + std::to_string(to) +
                         " s (the replay lasts " + std::to_string(static_cast<int>(run.report.frames / kReplayFramesPerSecond)) + " s)");
    }
    const std::string temporary = gif + ".tmp";
    try {
        WriteReplayGif(temporary, pages, colours, scale);
    } catch (...) {
        std::remove(temporary.c_str());
        throw;
    }
    std::error_code error;
    // giflib makes its file for the owner alone; a picture is for sharing.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    std::filesystem::permissions(temporary, static_cast<std::filesystem::perms>(0666 & ~mask), error);
    std::filesystem::rename(temporary, gif, error);
    if (error) {
        std::remove(temporary.c_str());
        throw FatalError(gif + ": cannot write: " + error.message());
    }
    std::printf("%s: %zu frames, %d x %d\n", gif.c_str(), pages.size(), kScreenWidth * scale, kScreenHeight * scale);
    return 0;
}

}  // namespace kx::tool
