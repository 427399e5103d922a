// kx-tool replay: checks a replay headless, tells what is in it, and turns
// it into an animated picture.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "kx_tool/commands.h"
#include "kx_tool/replay_gif.h"
#include "kx_tool/replay_play.h"
#include "kx_tool/replay_timeline.h"
#include "kx_tool/replay_verify.h"
#include "kx_tool/tool_common.h"
#include "platform/replay/recorder.h"

namespace kx::tool {

namespace {

// The command's own words start at argv[3], since argv[2] picked the action, and exactly one is
// allowed: the replay file. What VerifyReplay returns goes back unchanged as this action's result.
int Verify(int argc, char** argv) {
    const Arguments args = ParseArguments(argc, argv, 3, 1, {"--data"});
    const std::string file = args.positional[0];
    return VerifyReplay(file, DataFolderOption(args.Has("--data") ? args.options.at("--data") : "", file));
}

std::string UtcTime(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    // Room to spare: a date with a four-digit year takes 23 characters and the closing null.
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

constexpr int kScanP = 25;

// Combines two sources: the playback, where WatchFrame notes what changes in the match, and the
// replay's records, which add what the match state is not asked for here.
int Info(int argc, char** argv) {
    const Arguments args = ParseArguments(argc, argv, 3, 1, {"--data"});
    const std::string file = args.positional[0];
    // An absent or empty --data means the default: for games/replays/a that is the folder games.
    const std::string data = DataFolderOption(args.Has("--data") ? args.options.at("--data") : "", file);
    TimelineWatch watch;
    std::vector<std::string> names;
    const HeadlessRun run = PlayHeadless(file, data, [&](const GameState& game, uint32_t frame) {
        WatchFrame(watch, game, frame);
        // Names are copied during the playback because the GameState lives only inside
        // PlayHeadless. Fighters count from 1, so names[0] is fighter 1.
        if (names.empty()) {
            for (int i = 1; i <= game.maxPlayers; ++i) {
                names.push_back(FighterName(game, i));
            }
        }
    });
    const Replay& replay = run.replay;
    const ReplayHeader& h = replay.header;
    size_t keys = 0;
    size_t linkBytes = 0;
    size_t checks = 0;
    for (const ReplayRecord& r : replay.records) {
        // Presses and releases both count here, while the timeline below takes only presses of P.
        keys += r.kind == ReplayRecordKind::kKey ? 1 : 0;
        linkBytes += IsLinkRecord(r.kind) ? r.bytes.size() : 0;
        checks += r.kind == ReplayRecordKind::kCheck ? 1 : 0;
        if (r.kind == ReplayRecordKind::kKey && r.code == kScanP && r.down) {
            watch.events.push_back({r.at.frame, "P pressed: pause, or go on"});
        }
        if (r.kind == ReplayRecordKind::kTrail) {
            watch.events.push_back({r.at.frame, "the other side's lines trail by " + std::to_string(r.value) +
                                                    (r.value == 1 ? " frame" : " frames")});
        }
        if (r.kind == ReplayRecordKind::kTapsForgotten) {
            watch.events.push_back({r.at.frame, "the other side answered after a long wait: keys tapped in it forgotten"});
        }
    }
    // Printing starts after the playback, so a replay that cannot be played throws before any of
    // the report is out.
    std::printf("replay     %s\n", file.c_str());
    std::printf("format     version %u, recorded by kx %s\n", h.version, h.gameVersion.c_str());
    std::printf("began      %s\n", UtcTime(h.recordedAt).c_str());
    std::printf("seed       %llu\n", static_cast<unsigned long long>(h.seed));
    std::printf("data       KX.DAT (%zu bytes, held in the replay)", replay.data.config.size());
    for (const ReplayDataFile& f : replay.data.files) {
        std::printf(", %s", f.name.c_str());
    }
    std::printf("\n");
    // The header's count is used only for a finished replay; one cut short goes by how far its
    // records reached.
    const uint32_t frames = h.finished ? h.frames : replay.framesReached;
    // The end of the last frame is the start of the next, hence + 1: at 18.2 frames a second, 182
    // frames end where frame 183 starts, at 10 s.
    std::printf("length     %u frames, %s\n", frames, MatchTime(frames + 1).c_str());
    std::printf("ended      %s\n", h.finished ? ReplayEndingName(h.ending) : "never: the replay was cut short");
    std::printf("records    %zu key events, %zu link bytes, %zu checkpoints\n", keys, linkBytes, checks);
    std::printf("scores    ");
    for (size_t i = 0; i < h.scores.size(); ++i) {
        // A score without a matching name is shown with "?".
        std::printf(" %s %d%s", i < names.size() ? names[i].c_str() : "?", h.scores[i],
                    i + 1 < h.scores.size() ? "," : "");
    }
    std::printf("\n\ntimeline\n");
    // Record events were appended behind all the watched ones: frames 40, 90, then 60 must become
    // 40, 60, 90. Being stable, the sort keeps watched events ahead of record events of the same
    // frame.
    std::stable_sort(watch.events.begin(), watch.events.end(),
                     [](const TimelineEvent& a, const TimelineEvent& b) { return a.frame < b.frame; });
    for (const TimelineEvent& e : watch.events) {
        std::printf("  %7s  %s\n", MatchTime(e.frame).c_str(), e.text.c_str());
    }
    std::printf("  %7s  the end: %s\n", MatchTime(frames + 1).c_str(),
                h.finished ? ReplayEndingName(h.ending) : "the replay was cut short");
    return 0;
}

}  // namespace

// A new action needs only an entry in this table and a function taking the full argc and argv.
int RunReplay(int argc, char** argv) {
    return RunAction(argc, argv, "replay", {{"verify", Verify}, {"info", Info}, {"gif", RunReplayGif}});
}

}  // namespace kx::tool
