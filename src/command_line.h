#pragma once

namespace kx {

// Answers --help and --version, and refuses any other argument. Returns the
// exit status once it has answered, or -1 when there are no arguments and
// the match is to be played.
int AnswerCommandLine(int argc, char** argv);

}  // namespace kx
