#include <cstdio>
#include <exception>

#include "command_line.h"
#include "core/startup.h"
#include "platform/display.h"
#include "state/errors.h"

int main(int argc, char** argv) {
    const int answered = kx::AnswerCommandLine(argc, argv);
    if (answered >= 0) {
        return answered;
    }
    kx::GameState game;
    try {
        kx::StartUp(game);
    } catch (const kx::FatalError& error) {
        kx::DisplayClose();
        std::fprintf(stderr, "kx: %s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        kx::DisplayClose();
        std::fprintf(stderr, "kx: %s\n", error.what());
        return 1;
    }
    kx::DisplayClose();
    return 0;
}
