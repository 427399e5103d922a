#include "menu/run_match.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>

#include "config/asset_files.h"
#include "config/fighter_entries.h"
#include "config/global_options.h"
#include "config/score_file.h"
#include "core/standings.h"
#include "kx_tool/map_render.h"
#include "menu/remembered.h"
#include "menu/stop_signals.h"
#include "platform/files.h"
#include "platform/replay/replay_file.h"
#include "state/errors.h"

namespace kx::menu {

namespace {

// A note of a linked kx on where it listens and who called: said as the
// match starts, never why it stopped.
bool IsLinkNote(const std::string& line) {
    return line.compare(0, 10, "kx: KX_COM") == 0 &&
           (line.find(": a call from ") != std::string::npos || line.find(" listens") != std::string::npos ||
            line.find(": dropped ") != std::string::npos);
}

// The last line kx said on stderr, link notes left aside: its one line
// when it stops.
std::string LastLine(const std::string& text) {
    size_t end = text.size();
    while (end > 0) {
        while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) {
            --end;
        }
        const size_t newline = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
        const size_t start = newline == std::string::npos ? 0 : newline + 1;
        const std::string line = text.substr(start, end - start);
        if (!IsLinkNote(line)) {
            return line;
        }
        end = start;
    }
    return {};
}

[[noreturn]] void StartGame(const std::string& kx, const std::string& folder, int errorPipe,
                            const std::vector<std::string>& args,
                            const std::vector<std::pair<std::string, std::string>>& extra,
                            const std::vector<int>& keptFds) {
    ::dup2(errorPipe, STDERR_FILENO);
    for (const int fd : keptFds) {
        ::fcntl(fd, F_SETFD, 0);
    }
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
        ::dup2(quiet, STDOUT_FILENO);
    }
    for (const auto& [name, value] : extra) {
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    if (::chdir(folder.c_str()) == 0) {
        std::vector<const char*> argv = {"kx"};
        for (const std::string& arg : args) {
            argv.push_back(arg.c_str());
        }
        argv.push_back(nullptr);
        ::execv(kx.c_str(), const_cast<char* const*>(argv.data()));
    }
    const std::string line = "cannot start " + kx + ": " + std::strerror(errno) + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(127);
}

struct GameRun {
    int status = 0;  // as waitpid gave it
    std::string said;  // on stderr
    std::string error;  // when it could not start
};

// Runs kx in folder with args and extra settings, and waits for it.
GameRun RunGame(const std::string& kx, const std::string& folder, const std::vector<std::string>& args,
                const std::vector<std::pair<std::string, std::string>>& extra, const std::vector<int>& keptFds) {
    GameRun run;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        run.error = std::string("cannot start kx: ") + std::strerror(errno);
        for (const int fd : keptFds) {
            ::close(fd);
        }
        return run;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        StartGame(kx, folder, pipeEnds[1], args, extra, keptFds);
    }
    GameRunning(child);
    ::close(pipeEnds[1]);
    // kx has its own copies now: what it writes on them ends when it does.
    for (const int fd : keptFds) {
        ::close(fd);
    }
    if (child < 0) {
        ::close(pipeEnds[0]);
        run.error = std::string("cannot start kx: ") + std::strerror(errno);
        return run;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        run.said.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeEnds[0]);
    while (::waitpid(child, &run.status, 0) < 0 && errno == EINTR) {
    }
    GameRunning(0);
    return run;
}

}  // namespace

std::string FindGame() {
    // A match runs in a folder that holds the data set's files and what a
    // host sent; a name looked up there would run one of those.
    const char* game = std::getenv("KX_GAME");
    if (game == nullptr || *game == '\0') {
        char self[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) {
            throw FatalError("cannot find kx beside kx-menu: set KX_GAME to the kx program");
        }
        const std::string path(self, static_cast<size_t>(n));
        return path.substr(0, path.rfind('/') + 1) + "kx";
    }
    const std::string name = game;
    if (name.find('/') != std::string::npos) {
        // A path is the player's own: taken from where kx-menu started.
        return name[0] == '/' ? name : std::filesystem::absolute(name).lexically_normal().string();
    }
    // A bare name is a program on PATH, in its absolute folders only: an
    // empty or relative entry would mean the match folder.
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin:/usr/games";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && folder[0] == '/') {
            const std::string candidate = folder + "/" + name;
            struct stat info {};
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        start = end + 1;
    }
    throw FatalError("KX_GAME: no program " + name + " on PATH");
}

MatchOutcome RunMatch(const std::string& kx, const std::string& folder,
                      const std::vector<std::pair<std::string, std::string>>& extra, const std::vector<int>& keptFds) {
    MatchOutcome outcome;
    HoldStops();
    const std::set<std::string> before = ReplaysIn(folder);
    const auto started = std::chrono::steady_clock::now();
    const GameRun run = RunGame(kx, folder, {}, extra, keptFds);
    if (!run.error.empty()) {
        outcome.error = run.error;
        return outcome;
    }
    const int status = run.status;
    const std::string& said = run.said;
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const bool scoresWritten = code == kExitMatchPlayed || code == kExitLinkCorrupted;
    ReadOutcome(outcome, folder, before, scoresWritten);
    // kx's own word comes first: its one line when it stops, or a note
    // after a match played (the other side of a link left).
    for (size_t start = 0; start < said.size();) {
        size_t end = said.find('\n', start);
        if (end == std::string::npos) {
            end = said.size();
        }
        const std::string note = said.substr(start, end - start);
        if (IsLinkNote(note) && note.find(": dropped ") != std::string::npos) {
            outcome.dropped.push_back(note.substr(4));  // without "kx: "
        }
        start = end + 1;
    }
    const std::string line = LastLine(said);
    if (!line.empty()) {
        outcome.error = line;
    } else if (!outcome.played && outcome.error.empty()) {
        outcome.error = WIFSIGNALED(status) ? "kx was stopped by signal " + std::to_string(WTERMSIG(status))
                                            : "kx ended with status " + std::to_string(code) + " and no scores";
    }
    return outcome;
}

std::string WatchReplay(const std::string& kx, const std::string& folder, const std::string& replay,
                        const std::vector<std::pair<std::string, std::string>>& extra) {
    HoldStops();
    const GameRun run = RunGame(kx, folder, {"--replay", replay}, extra, {});
    ReleaseStops();
    if (!run.error.empty()) {
        return run.error;
    }
    if (WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) {
        return {};
    }
    const std::string line = LastLine(run.said);
    return line.empty() ? "kx could not play the replay " + replay : line;
}

LiveWatch WatchLive(const std::string& kx, const std::string& folder, const std::string& server,
                    const std::string& code, const std::vector<std::pair<std::string, std::string>>& extra) {
    LiveWatch watched;
    const std::set<std::string> before = ReplaysIn(folder);
    HoldStops();
    const GameRun run = RunGame(kx, folder, {"--watch", server, code}, extra, {});
    ReleaseStops();
    if (!run.error.empty()) {
        watched.error = run.error;
        return watched;
    }
    for (const std::string& name : ReplaysIn(folder)) {
        if (before.count(name) == 0) {
            watched.replay = "replays/" + name;  // the newest, as names sort by when
        }
    }
    if (WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) {
        return watched;
    }
    const std::string line = LastLine(run.said);
    watched.error = line.empty() ? "kx stopped watching with status " + std::to_string(run.status) : line;
    return watched;
}

}  // namespace kx::menu
