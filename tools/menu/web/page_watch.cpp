// Watching a match live on the page: the watch code proved to the host,
// the room's stream unsealed as it comes and played as a replay is, a
// chosen delay behind, and the replay kept at the end as the host keeps
// its own.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <set>
#include <memory>

#include "config/score_file.h"
#include "core/startup.h"
#include "kx_tool/map_render.h"
#include "menu/match_folder.h"
#include "menu/web/page_evening.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/port/page_meeting.h"
#include "platform/replay.h"
#include "platform/replay/playback.h"
#include "platform/replay/replay_stream.h"
#include "platform/replay/watch.h"
#include "platform/replay/watch_unseal.h"
#include "platform/web/web_audio.h"
#include "platform/web/web_meeting.h"
#include "platform/web/web_page.h"
#include "platform/web/web_watch.h"
#include "platform/window/window_status.h"
#include "state/errors.h"
#include "state/game_state.h"

namespace kx::menu {

namespace {

// The server gives a host 10 s to answer a watcher; the proof itself is
// four lines.
constexpr int kKeyWaitMs = 20000;
constexpr int kStreamWaitMs = 10000;
// After the last frame, how long the stream's finished header may take.
constexpr int kEndWaitMs = 10000;

struct Watching {
    web::PageWatchStream stream;
    WatchUnsealer unsealer;
    WatchSource plain;
    // The same bytes the watch reads, for the file kept at the end.
    ReplayStream kept;
};

// Until the match begins nothing answers the keys: Esc gives up waiting.
void EscStopsTheWait() {
    web::PageEvent event;
    while (web::PageNextEvent(event)) {
        if (event.kind == web::PageEvent::kKey && event.down && event.code == "Escape") {
            throw FatalError("You stopped waiting for the match to begin.");
        }
    }
}

// Bytes of the stream for the watch, noted for the file kept.
long ReadStream(Watching& w, char* out, size_t size, int waitMs) {
    if (!w.kept.started) {
        EscStopsTheWait();
    }
    const long n = w.plain.read(w.plain.context, out, size, waitMs);
    if (n > 0) {
        ReplayStreamTake(w.kept, std::string(out, static_cast<size_t>(n)));
    }
    return n;
}

// Waits for the rest of the stream once the match has played to its end.
void AwaitEnd(Watching& w) {
    const double until = web::PageNow() + kEndWaitMs;
    char buffer[16384];
    while (!w.kept.closed) {
        const double left = until - web::PageNow();
        if (left <= 0 || ReadStream(w, buffer, sizeof buffer, static_cast<int>(left) + 1) < 0) {
            throw FatalError("the stream ended before its match did");
        }
    }
}

// The replay as the host named it, from when the match began; never over
// another.
std::string KeepReplay(const ReplayStream& kept) {
    const std::time_t began = static_cast<std::time_t>(kept.replay.header.recordedAt);
    std::tm local{};
    ::localtime_r(&began, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    if (::mkdir("replays", 0777) != 0 && errno != EEXIST) {
        throw FatalError(std::string("cannot make the folder replays: ") + std::strerror(errno));
    }
    for (int n = 1; n < 1000; ++n) {
        const std::string name =
            std::string("replays/") + stamp + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".kxr";
        if (!FileExists(name)) {
            WriteFileAtomic(name, ReplayStreamFile(kept));
            return name;
        }
    }
    throw FatalError(std::string("cannot keep the replay: replays/") + stamp + ".kxr and 998 more are taken");
}

// As many watched as the game keeps of its own: the oldest of those kept
// before the new one go, by name, which is by when their match began.
void KeepNewest(const std::set<std::string>& older) {
    const size_t kept = static_cast<size_t>(kReplaysKept) - 1;
    size_t extra = older.size() > kept ? older.size() - kept : 0;
    for (auto name = older.begin(); extra > 0; ++name, --extra) {
        ::unlink(("replays/" + *name).c_str());
    }
}

// What the results screen reads: the match's own KX.DAT and the host's
// scores, beside the links to the data files.
void WriteScores(GameState& game, const ReplayStream& kept) {
    WriteFileAtomic("KX.DAT", kept.replay.data.config);
    const std::vector<int16_t>& scores = kept.replay.header.scores;
    for (int j = 1; j <= game.maxPlayers && j <= static_cast<int>(scores.size()); ++j) {
        game.players[j].score = scores[static_cast<size_t>(j - 1)];
    }
    WriteFileAtomic("KX2.DAT", EncodeScores(game));
}

}  // namespace

bool PageWatchOffered() { return !web::PageMeetingUrl().empty(); }

WatchedMatch WatchMatchHere(const DataSet& set, const std::string& code, int delaySeconds) {
    WatchedMatch watched;
    uint32_t room = 0;
    std::string digits;
    if (!ReadMatchCode(code, room, digits)) {
        watched.error = "The watch code is the room and 6 digits, as 7-915204.";
        return watched;
    }
    SayOnPage("Proving the watch code to the host ...");
    const web::PageWatchKey key = web::PageFetchWatchKey(room, digits, kKeyWaitMs);
    if (!key.why.empty()) {
        watched.error = "Not watching: " + key.why;
        SayOnPage(watched.error);
        return watched;
    }
    auto w = std::make_unique<Watching>();
    w->kept.name = "the watch stream";
    if (!web::PageOpenWatchStream(w->stream, room, kStreamWaitMs)) {
        watched.error = "Not watching: " + w->stream.why;
        SayOnPage(watched.error);
        return watched;
    }
    StartWatchUnsealer(w->unsealer, web::PageWatchSource(w->stream), key.secret);
    w->plain = WatchUnsealedSource(w->unsealer);
    SayOnPage("Waiting for the match to begin ...");
    std::set<std::string> before;
    try {
        watched.folder = PrepareWatchFolder(set);
        const tool::InDirectory here(watched.folder);
        ResetCommonPlatform();
        WebBackendReset();
        WindowSetWatcher(true);
        web::PagePlaying(true);
        auto game = std::make_unique<GameState>();
        WatchSource source;
        source.context = w.get();
        source.read = [](void* context, char* out, size_t size, int waitMs) {
            return ReadStream(*static_cast<Watching*>(context), out, size, waitMs);
        };
        ReplayWatchFromSource(source, delaySeconds, "room " + std::to_string(room));
        SayOnPage("");
        StartUp(*game);
        if (!PlaybackResult().ended || PlaybackResult().stoppedByViewer) {
            watched.error = "You stopped watching; nothing was kept.";
        } else {
            AwaitEnd(*w);
            before = ReplaysIn(watched.folder);
            KeepReplay(w->kept);
            KeepNewest(before);
            WriteScores(*game, w->kept);
            watched.settings.mode = MatchMode::Host;
            watched.settings.mapFile = game->mapFile;
            watched.settings.matchSeconds = game->matchSeconds;
        }
    } catch (const std::exception& failure) {
        watched.error = failure.what();
    }
    web::PagePlaying(false);
    DisplayClose();
    ResetReplay();
    if (watched.error.empty()) {
        ReadOutcome(watched.outcome, watched.folder, before, true);
        if (!watched.outcome.played) {
            watched.error = watched.outcome.error;
        }
    }
    SayOnPage(watched.error);
    KeepFiles();
    return watched;
}

}  // namespace kx::menu
