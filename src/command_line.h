#pragma once

namespace kx {

// Answers --help and --version, and refuses any other argument. Returns the
// exit status once it has answered, or -1 when there are no arguments (or
// only --replay FILE) and the match is to be played.
int AnswerCommandLine(int argc, char** argv);

// The FILE of --replay FILE; empty when the match is played live.
const char* ReplayArgument(int argc, char** argv);

// --watch SOURCE [--delay SECONDS], or --watch SERVER CODE [--delay
// SECONDS] (then source is SERVER and code is CODE, else code is null):
// false unless the arguments are these, well formed.
bool WatchArguments(int argc, char** argv, const char*& source, const char*& code, double& delaySeconds);

}  // namespace kx
