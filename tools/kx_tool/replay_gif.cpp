#include "kx_tool/replay_gif.h"

#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "kx_tool/pending_file.h"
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

[[noreturn]] void Fail(const std::string& path, int error) {
    throw FatalError(path + ": cannot write the GIF: " + GifErrorString(error));
}

// The GIF goes to a pending file: it stands at its name only once whole.
struct GifFile {
    explicit GifFile(const std::string& name) : file(OpenPendingFile(name)), path(name) {
        int error = 0;
        const int handle = ::dup(file.fd);
        gif = handle >= 0 ? EGifOpenFileHandle(handle, &error) : nullptr;
        if (gif == nullptr) {
            if (handle >= 0) {
                ::close(handle);
            }
            DropPendingFile(file);
            Fail(path, error);
        }
    }
    ~GifFile() {
        if (gif != nullptr) {
            int error = 0;
            EGifCloseFile(gif, &error);
        }
        DropPendingFile(file);
    }
    void Close() {
        int error = 0;
        const int done = EGifCloseFile(gif, &error);
        gif = nullptr;
        if (done != GIF_OK) {
            Fail(path, error);
        }
        KeepPendingFile(file);
    }
    void Check(int done) {
        if (done != GIF_OK) {
            Fail(path, gif->Error);
        }
    }
    GifFile(const GifFile&) = delete;
    GifFile& operator=(const GifFile&) = delete;
    PendingFile file;
    std::string path;
    GifFileType* gif = nullptr;
};

// GIF delays are 16 bits of hundredths.
constexpr int kLongestDelay = 65535;

void PutScreen(GifFile& out, const ColourTable& colours, int scale) {
    std::vector<GifColorType> table(256);
    for (size_t c = 0; c < 256; ++c) {
        table[c] = GifColorType{EightBit(colours[c].red), EightBit(colours[c].green), EightBit(colours[c].blue)};
    }
    ColorMapObject* map = GifMakeMapObject(256, table.data());
    if (map == nullptr) {
        throw FatalError(out.path + ": cannot write the GIF: out of memory");
    }
    const int done = EGifPutScreenDesc(out.gif, kScreenWidth * scale, kScreenHeight * scale, 8, 0, map);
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
}

// The highest colour number none of the changed pixels takes, to mark the
// pixels that stay as they were; -1 when they take every number.
int UnchangedMark(const ScreenPage& page, const ScreenPage& before, const Box& box) {
    std::array<bool, 256> taken{};
    for (int y = box.top; y <= box.bottom; ++y) {
        const uint8_t* row = page.data() + y * kScreenWidth;
        const uint8_t* old = before.data() + y * kScreenWidth;
        for (int x = box.left; x <= box.right; ++x) {
            if (row[x] != old[x]) {
                taken[row[x]] = true;
            }
        }
    }
    for (int c = 255; c >= 0; --c) {
        if (!taken[static_cast<size_t>(c)]) {
            return c;
        }
    }
    return -1;
}

struct ClipWriter {
    std::string path;
    int scale = 1;
    std::unique_ptr<GifFile> out;  // opened with the first page
    std::vector<GifPixelType> line;
    // A page waits until the next one differs, as it is shown until then:
    // held[waiting] is that page, the other one the page shown before it.
    std::array<ScreenPage, 2> held{};
    size_t waiting = 0;
    size_t waitingFrom = 0;  // its first page
    GifSummary summary;
};

// Puts page over `before` (nullptr for the first) for delay hundredths.
void PutFrame(ClipWriter& writer, const ScreenPage& page, const ScreenPage* before, int delay) {
    GifFile& out = *writer.out;
    const int scale = writer.scale;
    Box box = ChangedBox(page, before);
    if (box.right < box.left) {
        box = Box{0, 0, 0, 0};  // only time passes: one pixel, left as it was
    }
    const int unchanged = before != nullptr ? UnchangedMark(page, *before, box) : -1;
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = delay;
    control.TransparentColor = unchanged >= 0 ? unchanged : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    out.Check(EGifPutExtension(out.gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));
    const int w = box.right - box.left + 1;
    const int h = box.bottom - box.top + 1;
    out.Check(EGifPutImageDesc(out.gif, box.left * scale, box.top * scale, w * scale, h * scale, false, nullptr));
    std::vector<GifPixelType>& line = writer.line;
    line.resize(static_cast<size_t>(w * scale));
    // giflib masks the line it is given in place, so it always gets a copy.
    for (int y = box.top; y <= box.bottom; ++y) {
        const uint8_t* row = page.data() + y * kScreenWidth + box.left;
        if (unchanged < 0) {
            std::copy(row, row + w, line.begin());
        } else {
            const uint8_t* old = before->data() + y * kScreenWidth + box.left;
            const auto mark = static_cast<GifPixelType>(unchanged);
            for (int x = 0; x < w; ++x) {
                line[static_cast<size_t>(x)] = old[x] == row[x] ? mark : row[x];
            }
        }
        if (scale > 1) {
            for (int x = w - 1; x >= 0; --x) {
                std::fill_n(line.begin() + x * scale, scale, line[static_cast<size_t>(x)]);
            }
        }
        for (int r = 0; r < scale; ++r) {
            out.Check(EGifPutLine(out.gif, line.data(), w * scale));
        }
    }
}

// Hundredths of a second from the start to where page k is due, so that
// the delays (5 or 6 a page) add up to the game's pace and never drift.
long Due(size_t k) {
    return std::lround(static_cast<double>(k) * 100.0 / kReplayFramesPerSecond);
}

// Puts the waiting page for its time; a wait longer than one delay holds is
// carried on by frames that change nothing.
void PutWaitingPage(ClipWriter& writer) {
    const ScreenPage& page = writer.held[writer.waiting];
    const ScreenPage* before = writer.waitingFrom == 0 ? nullptr : &writer.held[1 - writer.waiting];
    long hundredths = Due(writer.summary.pages) - Due(writer.waitingFrom);
    do {
        const int delay = static_cast<int>(std::min<long>(hundredths, kLongestDelay));
        PutFrame(writer, page, before, delay);
        before = &page;
        hundredths -= delay;
        ++writer.summary.frames;
    } while (hundredths > 0);
}

void TakePage(ClipWriter& writer, const ScreenPage& page, const ColourTable& colours) {
    if (writer.summary.pages == 0) {
        // The game sets its colours once, before its first frame.
        writer.out = std::make_unique<GifFile>(writer.path);
        PutScreen(*writer.out, colours, writer.scale);
    } else if (page == writer.held[writer.waiting]) {
        ++writer.summary.pages;
        return;
    } else {
        PutWaitingPage(writer);
        writer.waiting = 1 - writer.waiting;
    }
    writer.held[writer.waiting] = page;
    writer.waitingFrom = writer.summary.pages;
    ++writer.summary.pages;
}

}  // namespace

GifSummary WriteReplayGif(const std::string& path, const ClipPages& clip, int scale) {
    ClipWriter writer;
    writer.path = path;
    writer.scale = scale;
    clip([&](const ScreenPage& page, const ColourTable& colours) { TakePage(writer, page, colours); });
    if (writer.summary.pages != 0) {
        PutWaitingPage(writer);
        writer.out->Close();
    }
    return writer.summary;
}

GifSummary WriteReplayGif(const std::string& path, const std::vector<ScreenPage>& pages, const ColourTable& colours,
                          int scale) {
    return WriteReplayGif(
        path,
        [&](const PageSink& take) {
            for (const ScreenPage& page : pages) {
                take(page, colours);
            }
        },
        scale);
}

GifSummary WriteReplayClipGif(const std::string& replayFile, const std::string& dataFolder, const std::string& path,
                              int from, int to, int scale) {
    // A frame's picture is on the display when the next frame begins.
    const auto wanted = [&](uint32_t shownFrame) {
        const double at = (shownFrame - 1) / kReplayFramesPerSecond;
        return at >= from && at < to;
    };
    uint32_t frames = 0;
    const ClipPages clip = [&](const PageSink& take) {
        const HeadlessRun run = PlayHeadless(replayFile, dataFolder, [&](const GameState&, uint32_t frame) {
            if (frame >= 2 && wanted(frame - 1)) {
                take(DisplayPixels(), CurrentColourTable());
            }
        });
        if (wanted(run.report.frames)) {
            take(DisplayPixels(), CurrentColourTable());
        }
        frames = run.report.frames;
    };
    // The game plays in its data folder; the GIF goes where it was asked.
    const GifSummary summary = WriteReplayGif(std::filesystem::absolute(path).string(), clip, scale);
    if (summary.pages == 0) {
        throw FatalError(replayFile + ": no frame between " + std::to_string(from) + " and " + std::to_string(to) +
                         " s (the replay lasts " + std::to_string(static_cast<int>(frames / kReplayFramesPerSecond)) +
                         " s)");
    }
    return summary;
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
    const GifSummary summary = WriteReplayClipGif(file, data, gif, from, to, scale);
    std::printf("%s: %zu frames (%zu in the GIF), %d x %d\n", gif.c_str(), summary.pages, summary.frames,
                kScreenWidth * scale, kScreenHeight * scale);
    return 0;
}

}  // namespace kx::tool
