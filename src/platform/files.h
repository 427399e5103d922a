#pragma once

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
// Throws FatalError naming the file on failure.
void WriteFileAtomic(const std::string& path, const std::string& bytes);

}  // namespace kx
