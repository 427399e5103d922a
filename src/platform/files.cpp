#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/replay.h"
#include "state/errors.h"

namespace kx {

namespace {

std::string Reason() { return std::strerror(errno); }

void RefuseEmptyName(const std::string& path) {
    if (path.empty()) {
        throw FatalError("file name is empty");
    }
}

// Writes all of bytes, across short writes and interrupted calls.
bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The replaced file keeps its permissions; a new one gets the usual ones.
mode_t ModeForReplacement(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return info.st_mode & 07777;
    }
    return LessUmask(0666);
}

// What a file that is not a regular one is, for the refusal.
std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a named pipe (FIFO)";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "a special file";
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
    RefuseEmptyName(path);
    std::string bytes;
    if (ReplayServesFile(path, bytes)) {
        return bytes;
    }
    // Without O_NONBLOCK a FIFO would hold the open until a writer came.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            throw FatalError(path + ": file not found");
        }
        throw FatalError(path + ": cannot open: " + Reason());
    }
    // Only a regular file ends; a FIFO, /dev/zero or a terminal may give
    // nothing or never stop giving.
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const std::string reason = Reason();
        ::close(fd);
        throw FatalError(path + ": cannot open: " + reason);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw FatalError(path + ": is " + KindOf(info.st_mode) + ", not a regular file");
    }
    if (info.st_size > kMaxReadBytes) {
        ::close(fd);
        throw FatalError(path + ": is " + std::to_string(info.st_size) +
                         " bytes, more than the 16 MB a data file may have");
    }
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const std::string reason = Reason();
            ::close(fd);
            throw FatalError(path + ": cannot read: " + reason);
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer.data(), static_cast<size_t>(n));
        // A file that grows while it is read is held to the same bound.
        if (bytes.size() > static_cast<size_t>(kMaxReadBytes)) {
            ::close(fd);
            throw FatalError(path + ": is more than the 16 MB a data file may have");
        }
    }
    ::close(fd);
    ReplayNoteFileRead(path, bytes);
    return bytes;
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

void CreateEmptyFileIfMissing(const std::string& path) {
    RefuseEmptyName(path);
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Someone else made it in the meantime; that is as good.
        if (errno == EEXIST) {
            return;
        }
        throw FatalError(path + ": cannot create: " + Reason());
    }
    ::close(fd);
}

mode_t LessUmask(mode_t wanted) {
    // umask can only be read by setting it; it is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return wanted & ~mask;
}

void WriteFileAtomic(const std::string& path, const std::string& bytes) {
    RefuseEmptyName(path);
    if (!ReplayNoteFileWrite(path, bytes)) {
        return;
    }
    WriteFileAtomicWithMode(path, bytes, ModeForReplacement(path));
}

void WriteFileAtomicWithMode(const std::string& path, const std::string& bytes, mode_t mode) {
    RefuseEmptyName(path);
    std::string temporary = path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        throw FatalError(path + ": cannot write: " + Reason());
    }
    // Whatever fails from here on, the temporary goes and the old file stays.
    auto fail = [&](int descriptor) {
        const std::string reason = Reason();
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        ::unlink(temporary.c_str());
        throw FatalError(path + ": cannot write: " + reason);
    };
    if (::fchmod(fd, mode) != 0 || !WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        fail(fd);
    }
    if (::close(fd) != 0) {
        fail(-1);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        fail(-1);
    }
    // Makes the rename itself last through a power cut; a file system that
    // cannot sync a directory has nothing more to do.
    const int directory = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
}

}  // namespace kx
