#pragma once

#include <sys/types.h>

namespace kx::menu {

// Ctrl+C, SIGTERM and SIGHUP. While no match is under way the front-end
// stops at once, as any program does. From the start of a match until it
// is recorded the stop waits: it is passed on to kx, which ends its match
// as closing its window does (scores and replay written); the match is
// recorded, and then the front-end stops.
void InstallStopSignals();

// A match starts: stops wait from here on.
void HoldStops();
// kx runs as this process (0: it ended); a stop is passed on to it.
void GameRunning(pid_t game);
// The match is recorded: a stop that came meanwhile takes effect now.
void ReleaseStops();

}  // namespace kx::menu
