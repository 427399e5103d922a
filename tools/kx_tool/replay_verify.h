#pragma once

#include <string>

namespace kx::tool {

// The exit statuses of replay verify beyond 0 (agrees), 1 (cannot be
// played) and 2 (usage).
constexpr int kVerifyDiffers = 3;
constexpr int kVerifyNeverEnded = 4;

// Plays the replay headless on the data in dataFolder and says on stdout
// whether it ends as recorded: its exit status. Throws FatalError (one
// line) for a replay that cannot be played.
int VerifyReplay(const std::string& file, const std::string& dataFolder);

}  // namespace kx::tool
