/*
 * Runs one game from the command line to an exit status. The replay mode is settled before
 * StartUp: watching comes first, then playing back, and recording is the choice left when neither
 * was asked for. StartUp plays the game and returns the status passed on here; both handlers close
 * the display before they print, then return kExitFatalError.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "command_line.h"
#include "core/startup.h"
#include "platform/display.h"
#include "platform/port/watch_remote.h"
#include "platform/replay.h"
#include "state/errors.h"
#include "state/exit_status.h"

int main(int argc, char** argv) {
    // Zero or more is the exit status to return at once; a negative answer lets the game start.
    const int answered = kx::AnswerCommandLine(argc, argv);
    if (answered >= 0) {
        return answered;
    }
    kx::GameState game;
    int status = kx::kExitMatchPlayed;
    const char* replay = kx::ReplayArgument(argc, argv);
    const char* record = std::getenv("KX_RECORD");
    const char* watch = nullptr;
    const char* code = nullptr;
    double delay = 0;
    const bool watching = kx::WatchArguments(argc, argv, watch, code, delay);
    try {
        if (watching && code != nullptr) {
            kx::ReplayWatchFromServer(watch, code, delay);
        } else if (watching) {
            kx::ReplayWatchFrom(watch, delay);
        } else if (*replay != '\0') {
            kx::ReplayPlayFrom(replay);
        } else if (record == nullptr || std::strcmp(record, "0") != 0) {
            // Only the exact text 0 turns recording off: unset, empty or "00" still records.
            kx::ReplayRecordInto("replays");
        }
        status = kx::StartUp(game);
        // Reached only when StartUp returns; an exception skips the keeping.
        if (watching) {
            kx::DisplayClose();
            kx::ReplayWatchKeep("replays");
        }
    } catch (const kx::FatalError& error) {
        kx::DisplayClose();
        std::string message = error.what();
        // Most often a first start in a folder with no data set.
        if (message == "KX.DAT: file not found") {
            message += " in this folder; kx-demo-data DIR writes a data set to play in DIR"
                       " (./play in the source folder writes one and starts a match)";
        }
        std::fprintf(stderr, "kx: %s\n", message.c_str());
        return kx::kExitFatalError;
    } catch (const std::exception& error) {
        kx::DisplayClose();
        std::fprintf(stderr, "kx: %s\n", error.what());
        return kx::kExitFatalError;
    }
    kx::DisplayClose();
    return status;
}
