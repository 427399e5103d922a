#pragma once

#include <sys/types.h>

#include <string>

namespace kx {

// Real data files are a few KB; anything near this is not one of them.
constexpr long kMaxReadBytes = 16L * 1024 * 1024;

// Reads a whole file as bytes. Throws FatalError naming the file when it is
// missing or unreadable, when it is not a regular file (a FIFO, a device, a
// directory: it is refused at once, without waiting) or when it holds more
// than kMaxReadBytes; an empty name is a missing file.
std::string ReadWholeFile(const std::string& path);

bool FileExists(const std::string& path);

// Creates an empty file if none exists. Throws FatalError when it cannot.
void CreateEmptyFileIfMissing(const std::string& path);

// Replaces the file atomically: a temporary file beside it is written,
// flushed and renamed over it, so a failed write leaves the old file whole.
// The file keeps the permissions of the one it replaces. A write while a
// replay is recorded or played back is the replay's to note or to skip.
// Throws FatalError naming the file on failure.
void WriteFileAtomic(const std::string& path, const std::string& bytes);

// The same replacement with the permissions the caller gives. The new file
// is a fresh one renamed over whatever stood at path (a link is replaced,
// not followed), so nothing of the old one carries over. Replays take no
// part in it.
void WriteFileAtomicWithMode(const std::string& path, const std::string& bytes, mode_t mode);

// The permissions a file made now with `wanted` gets: wanted less the umask.
mode_t LessUmask(mode_t wanted);

}  // namespace kx
