// What replays cost: the size of a recorded 3-minute match of the demo
// data (7 fighters, single PC), the time `kx-tool replay verify` takes to
// play it back headless, and the time and size of its GIF at scale 1.
// Against these, the time the same frames take in a match on the in-memory
// platform, without the clock's pacing, unrecorded, recorded, and recorded
// with its replay streamed into a pipe a watcher reads (KX_REPLAY_STREAM).
//
//   kx-bench-replay [SECONDS]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

#include "core/startup.h"
#include "demo_data/data_set.h"
#include "kx_tool/replay_gif.h"
#include "kx_tool/replay_play.h"
#include "platform/display.h"
#include "platform/memory/memory_backend.h"
#include "platform/palette.h"
#include "platform/replay.h"
#include "platform/replay/replay_file.h"
#include "state/screen_page.h"

namespace fs = std::filesystem;

namespace {

// The steady clock never steps back, so a change of the system time during a run does not distort
// a measurement.
double Seconds(const std::chrono::steady_clock::time_point& since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The person walks round and fires now and then, all match long.
void ScheduleKeys(int seconds) {
    const int codes[] = {75, 72, 77, 80};  // Left, Up, Right, Down
    // At 18.2 ticks a second the default 180 seconds come to about 3276 ticks, and no press of a
    // direction key starts at or after that.
    const int64_t ticks = static_cast<int64_t>(seconds * 18.2);
    for (int64_t t = 5, k = 0; t < ticks; t += 23, ++k) {
        // The first round presses a direction at tick 5 and lets go at 20, with code 57 down from
        // 8 to 10. The next direction follows at 28, so two directions are never held together.
        const int code = codes[k % 4];
        kx::MemScheduleKey(t, code, true);
        kx::MemScheduleKey(t + 15, code, false);
        kx::MemScheduleKey(t + 3, 57, true);
        kx::MemScheduleKey(t + 5, 57, false);
    }
}

// Returns the seconds spent in StartUp alone: the pipe, the watcher thread, the key schedule and
// the closing work all lie outside the timed stretch. It works in the current directory, which
// must already hold the data set.
double PlayMatch(int seconds, bool record, bool stream = false) {
    int pipeFds[2] = {-1, -1};
    std::thread watcher;
    if (stream && ::pipe(pipeFds) == 0) {
        ::setenv("KX_REPLAY_STREAM", ("fd:" + std::to_string(pipeFds[1])).c_str(), 1);
        // A pipe holds only a limited amount, so something has to keep emptying it while the match
        // writes. The loop ends when read returns 0, once no write end is open, or on an error.
        watcher = std::thread([fd = pipeFds[0]] {
            char buffer[65536];
            while (::read(fd, buffer, sizeof buffer) > 0) {
            }
        });
    }
    kx::MemReset();
    ScheduleKeys(seconds);
    if (record) {
        kx::ReplayRecordInto("replays");
    }
    kx::GameState game;
    const auto start = std::chrono::steady_clock::now();
    kx::StartUp(game);
    const double took = Seconds(start);
    kx::ResetReplay();
    if (watcher.joinable()) {
        ::unsetenv("KX_REPLAY_STREAM");
        ::close(pipeFds[1]);
        // The write end has to be closed before this join, or the thread would wait in read for
        // ever. The read end is closed after it, when the thread no longer uses it.
        watcher.join();
        ::close(pipeFds[0]);
    }
    return took;
}

}  // namespace

// A file that cannot be opened gives an empty string rather than an error.
std::string Slurp(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 180;
    const fs::path dir = fs::temp_directory_path() / ("kx-bench-replay-" + std::to_string(::getpid()));
    kx::demo::WriteDemoData(dir.string());
    // From here on every relative name, such as "replays", "KX.DAT" and "match.gif", lies in this
    // directory, whose process number keeps runs at the same time apart.
    fs::current_path(dir);
    std::string config = Slurp("KX.DAT");
    const std::string time = "{TIME=180}";
    // The configuration must contain exactly this text, since replace throws if find has no match.
    // With an argument of 60 it becomes {TIME=60}.
    config.replace(config.find(time), time.size(), "{TIME=" + std::to_string(seconds) + "}");
    // The unnamed stream is destroyed at the end of the statement, so the file is written out and
    // closed before the first match starts.
    std::ofstream("KX.DAT", std::ios::binary | std::ios::trunc) << config;

    // Best of 3: the differences are smaller than a busy machine's noise.
    double plain = 1e9;
    double recorded = 1e9;
    double streamed = 1e9;
    // The three kinds take turns, so a slow stretch of the machine does not fall on one of them
    // alone.
    for (int i = 0; i < 3; ++i) {
        plain = std::min(plain, PlayMatch(seconds, false));
        recorded = std::min(recorded, PlayMatch(seconds, true));
        streamed = std::min(streamed, PlayMatch(seconds, true, true));
    }
    std::string replay;
    for (const auto& entry : fs::directory_iterator("replays")) {
        replay = entry.path().string();
    }
    const auto bytes = fs::file_size(replay);
    const kx::Replay parsed = kx::ParseReplay(Slurp(replay), replay);
    // Encoding the parsed data list again gives its size in the file; the bytes beyond this sum
    // are counted as records.
    const size_t fixed = kx::kReplayHeaderBytes + kx::EncodeReplayData(parsed.data).size();

    double verify = 1e9;
    kx::tool::HeadlessRun run;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run = kx::tool::PlayHeadless(replay, ".");
        verify = std::min(verify, Seconds(start));
    }
    // Three things must hold: the playback reached its end, no check differed (0 stands for none),
    // and the scores equal the file byte for byte. The exit code follows from this.
    const bool agrees = run.report.ended && run.report.firstDifferentCheck == 0 &&
                        run.report.scoresText == Slurp("KX2.DAT");

    const auto gifStart = std::chrono::steady_clock::now();
    const kx::tool::GifSummary clip = kx::tool::WriteReplayClipGif(replay, ".", "match.gif", 0, seconds + 1, 1);
    const double gif = Seconds(gifStart);
    const auto gifBytes = fs::file_size("match.gif");

    const double minutes = seconds / 60.0;
    std::printf("match: %d s, 7 fighters, %u frames\n", seconds, run.report.frames);
    std::printf("  frames in a match (in-memory platform, no pacing, best of 3): %.3f s without recording,\n"
                "    %.3f s recorded, %.3f s recorded and streamed to a watcher\n",
                plain, recorded, streamed);
    // A kB is 1024 bytes here: 6144 bytes of records from a 3-minute match print as 2.0 kB a
    // minute.
    std::printf("  replay file: %ju bytes, %zu of them header and data list (KX.DAT held whole);\n"
                "    records %.1f kB a minute, whole file %.1f kB a minute\n",
                static_cast<uintmax_t>(bytes), fixed, static_cast<double>(bytes - fixed) / 1024.0 / minutes, static_cast<double>(bytes) / 1024.0 / minutes);
    std::printf("  replay verify: %.4f s (best of 5), %.0f times real time, %s\n", verify, seconds / verify,
                agrees ? "agrees" : "DIFFERS");
    std::printf("  replay gif at scale 1: %.2f s, %.2f MB, %zu frames (%zu in the GIF)\n", gif, static_cast<double>(gifBytes) / 1048576.0,
                clip.pages, clip.frames);
    // The process steps out of the directory first, so that it does not remove the one it is
    // working in.
    fs::current_path(dir.parent_path());
    fs::remove_all(dir);
    return agrees ? 0 : 1;
}
