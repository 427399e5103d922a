#pragma once

#include <string>

namespace kx::tool {

// A file written beside the name it is meant for and put there whole at
// the end. Nothing half-written ever stands at the name, nothing is written
// through a link someone left at a temporary name, and nothing stays behind
// when the writer stops early: on a failure, on Ctrl+C, SIGTERM or SIGHUP,
// and where the file system allows it (an unnamed file, linked in only at
// the end) on any kill.
struct PendingFile {
    std::string path;       // where it goes, absolute
    int fd = -1;
    std::string temporary;  // its name while written; empty while it has none
};

// Opens the file to be written in path's folder. Throws FatalError naming
// path when it cannot.
PendingFile OpenPendingFile(const std::string& path);

// Flushes it, gives it the usual permissions of a new file (a picture is
// for sharing) and puts it at its name, replacing what was there. Throws
// FatalError naming the path; the file is then dropped.
void KeepPendingFile(PendingFile& file);

// Closes and removes it; nothing stays.
void DropPendingFile(PendingFile& file);

}  // namespace kx::tool
