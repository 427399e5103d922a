#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/replay/playback.h"
#include "platform/replay/replay_file.h"
#include "state/game_state.h"

namespace kx::tool {

// The data folder of a replay when none is named: the folder above
// replays/ for a file in a folder of that name, else the current one.
std::string DefaultDataFolder(const std::string& replayFile);

struct HeadlessRun {
    Replay replay;  // as read, header and records
    PlaybackReport report;
};

// Plays the replay through the game with the in-memory platform, as fast
// as the machine goes, on the data in dataFolder. watch, when given, is
// called at the start of every frame with the match as it stands. Throws
// FatalError (one line) for a replay that cannot be played.
HeadlessRun PlayHeadless(const std::string& replayFile, const std::string& dataFolder,
                         const std::function<void(const GameState& game, uint32_t frame)>& watch = {});

// Called from a watch: the playback ends there, as if the person watching
// had closed the window (a clip that has all its frames).
void StopPlayback();

// The data folder option of the replay commands, or its default.
std::string DataFolderOption(const std::string& given, const std::string& replayFile);

}  // namespace kx::tool
