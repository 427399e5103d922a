/*
 * Gives fuzz targets one scratch folder for the whole process, emptied and made current by each
 * ScratchFolder constructor and left again by its destructor. The folder's path sits in a
 * file-wide string that stays empty until the first construction makes the folder and registers
 * its removal at exit. PutFile opens the name it is given as it stands, so a relative name lands
 * in the scratch folder only while a ScratchFolder is alive.
 */
#include "harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace kx::fuzz {

namespace {

namespace fs = std::filesystem;

std::string scratch;

void RemoveScratch() {
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

}  // namespace

ScratchFolder::ScratchFolder() : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (previous_ < 0) {
        std::perror("kx fuzz: cannot hold the current folder");
        std::abort();
    }
    if (scratch.empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = fs::is_directory("/dev/shm") ? "/dev/shm" : base ? base : "/tmp";
        pattern += "/kx-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("kx fuzz: cannot make a scratch folder");
            std::abort();
        }
        scratch = pattern;
        std::atexit(RemoveScratch);
    }
    // Emptying happens here and not in the destructor, so the files of one input stay until the
    // next construction or the end of the process.
    for (const auto& entry : fs::directory_iterator(scratch)) {
        fs::remove_all(entry.path());
    }
    fs::current_path(scratch);
}

ScratchFolder::~ScratchFolder() {
    if (::fchdir(previous_) != 0) {
        std::perror("kx fuzz: cannot go back to the folder before");
        std::abort();
    }
    ::close(previous_);
}

void PutFile(const std::string& name, const uint8_t* data, size_t size) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::perror(name.c_str());
        std::abort();
    }
    // A write may take fewer bytes than asked for, so the loop goes on from where it stopped. With
    // size 0 it does not run and the file is left empty.
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) {
            std::perror(name.c_str());
            std::abort();
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

void DisconnectComPorts() {
    for (int n = 1; n <= 4; ++n) {
        const std::string variable = "KX_COM" + std::to_string(n);
        ::setenv(variable.c_str(), "/nonexistent/kx-fuzz-port", 1);
    }
}

}  // namespace kx::fuzz
