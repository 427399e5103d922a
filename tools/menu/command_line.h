#pragma once

namespace kx::menu {

// Answers --help, --version, play and league; -1 when the window is asked for.
int AnswerCommandLine(int argc, char** argv);

}  // namespace kx::menu
