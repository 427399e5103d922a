#pragma once

namespace kx::tool {

// Each takes the whole command line (argv[1] is the subcommand) and gives
// the exit status. Errors are thrown as FatalError or UsageError.
int RunBank(int argc, char** argv);
int RunPalette(int argc, char** argv);
int RunMap(int argc, char** argv);
int RunCheck(int argc, char** argv);
int RunReplay(int argc, char** argv);

}  // namespace kx::tool
