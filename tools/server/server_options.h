#pragma once

#include <string>
#include <vector>

#include "server.h"

namespace kx::meet {

enum class OptionsOutcome { Run, Help, Version, Error };

// Reads kx-server's command line; `error` says what is wrong with it.
OptionsOutcome ReadServerOptions(const std::vector<std::string>& args, ServerOptions& options, std::string& error);

// The text of --help.
const char* ServerUsage();

}  // namespace kx::meet
