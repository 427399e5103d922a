#include <cstdio>
#include <exception>

#include "command_line.h"
#include "core/startup.h"
#include "platform/display.h"
#include "state/errors.h"
#include "state/exit_status.h"

int main(int argc, char** argv) {
    const int answered = kx::AnswerCommandLine(argc, argv);
    if (answered >= 0) {
        return answered;
    }
    kx::GameState game;
    int status = kx::kExitMatchPlayed;
    try {
        status = kx::StartUp(game);
    } catch (const kx::FatalError& error) {
        kx::DisplayClose();
        std::fprintf(stderr, "kx: %s\n", error.what());
        return kx::kExitFatalError;
    } catch (const std::exception& error) {
        kx::DisplayClose();
        std::fprintf(stderr, "kx: %s\n", error.what());
        return kx::kExitFatalError;
    }
    kx::DisplayClose();
    return status;
}
