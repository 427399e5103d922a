#include "kx_tool/replay_play.h"

#include <filesystem>

#include "core/startup.h"
#include "platform/files.h"
#include "platform/memory/memory_backend.h"
#include "platform/replay.h"
#include "state/errors.h"

namespace kx::tool {

namespace fs = std::filesystem;

namespace {

// The game reads its files from the current folder; this puts it in the
// data folder for the playback and back where it was afterwards.
struct InFolder {
    explicit InFolder(const std::string& folder) : previous(fs::current_path()) {
        std::error_code error;
        fs::current_path(folder, error);
        if (error) {
            throw FatalError(folder + ": cannot use as the data folder: " + error.message());
        }
    }
    ~InFolder() {
        std::error_code ignored;
        fs::current_path(previous, ignored);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    fs::path previous;
};

}  // namespace

std::string DefaultDataFolder(const std::string& replayFile) {
    const fs::path folder = fs::absolute(replayFile).parent_path();
    if (folder.filename() == "replays") {
        return folder.parent_path().string();
    }
    return ".";
}

std::string DataFolderOption(const std::string& given, const std::string& replayFile) {
    return given.empty() ? DefaultDataFolder(replayFile) : given;
}

HeadlessRun PlayHeadless(const std::string& replayFile, const std::string& dataFolder,
                         const std::function<void(const GameState& game, uint32_t frame)>& watch) {
    MemReset();
    // Nobody hears a headless playback; kept, the sounds of a long one
    // would only fill the memory.
    MemKeepSounds(false);
    HeadlessRun run;
    run.replay = ParseReplay(ReadWholeFile(replayFile), replayFile);
    const std::string path = fs::absolute(replayFile).string();
    GameState game;
    {
        const InFolder in(dataFolder);
        ReplayPlayFrom(path);
        if (watch) {
            PlaybackWatchFrames([&](uint32_t frame) { watch(game, frame); });
        }
        try {
            StartUp(game);
        } catch (...) {
            ResetReplay();
            throw;
        }
    }
    run.report = PlaybackResult();
    ResetReplay();
    MemKeepSounds(true);
    return run;
}

void StopPlayback() { PlaybackStop(); }

}  // namespace kx::tool
