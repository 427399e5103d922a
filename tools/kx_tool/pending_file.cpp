#include "kx_tool/pending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "state/errors.h"

namespace kx::tool {

namespace {

std::string Reason() { return std::strerror(errno); }

// The name to remove when a stop signal comes; written before the name
// exists and cleared after it is gone, read by the handler alone.
char pendingName[4096];
volatile std::sig_atomic_t pendingNamed = 0;
struct sigaction previous[3] {};
constexpr int kStopSignals[3] = {SIGINT, SIGTERM, SIGHUP};
bool handlersInstalled = false;

void OnStopSignal(int signal) {
    if (pendingNamed != 0) {
        ::unlink(pendingName);
    }
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

void InstallHandlers() {
    if (handlersInstalled) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (size_t k = 0; k < 3; ++k) {
        ::sigaction(kStopSignals[k], nullptr, &previous[k]);
        // Started with nohup or in the background: the signal stays ignored.
        if (previous[k].sa_handler != SIG_IGN) {
            ::sigaction(kStopSignals[k], &action, nullptr);
        }
    }
    handlersInstalled = true;
}

void RestoreHandlers() {
    if (handlersInstalled) {
        for (size_t k = 0; k < 3; ++k) {
            ::sigaction(kStopSignals[k], &previous[k], nullptr);
        }
        handlersInstalled = false;
    }
}

// Blocks the stop signals while the name the handler sees changes.
struct SignalsHeld {
    SignalsHeld() {
        sigset_t stops;
        sigemptyset(&stops);
        for (int signal : kStopSignals) {
            sigaddset(&stops, signal);
        }
        ::sigprocmask(SIG_BLOCK, &stops, &before);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &before, nullptr); }
    sigset_t before{};
};

void NameForHandler(const std::string& name) {
    const SignalsHeld held;
    if (name.empty() || name.size() >= sizeof pendingName) {
        pendingNamed = 0;
        return;
    }
    std::memcpy(pendingName, name.c_str(), name.size() + 1);
    pendingNamed = 1;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

void Fail(PendingFile& file, const std::string& why) {
    DropPendingFile(file);
    throw FatalError(why);
}

}  // namespace

PendingFile OpenPendingFile(const std::string& path) {
    PendingFile file;
    file.path = std::filesystem::absolute(path).string();
    InstallHandlers();
    // An unnamed file has nothing to leave behind, whatever stops the writer.
    file.fd = ::open(FolderOf(file.path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (file.fd >= 0) {
        return file;
    }
    // A fresh name made by this call alone: never one that was there, so
    // never a link someone put there. The handler knows it before a stop
    // signal can come.
    std::string name = file.path + ".tmp-XXXXXX";
    const SignalsHeld held;
    file.fd = ::mkstemp(name.data());
    if (file.fd < 0) {
        const std::string why = Reason();
        RestoreHandlers();
        throw FatalError(path + ": cannot write: " + why);
    }
    file.temporary = name;
    NameForHandler(name);
    return file;
}

void KeepPendingFile(PendingFile& file) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(file.fd, 0666 & ~mask) != 0 || ::fsync(file.fd) != 0) {
        Fail(file, file.path + ": cannot write: " + Reason());
    }
    if (file.temporary.empty()) {
        // The unnamed file gets a fresh name of its own, then the one asked for.
        const std::string self = "/proc/self/fd/" + std::to_string(file.fd);
        for (int attempt = 0; attempt < 100 && file.temporary.empty(); ++attempt) {
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, ".tmp-%d-%d", static_cast<int>(::getpid()), attempt);
            const std::string name = file.path + suffix;
            const SignalsHeld held;
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
                ::linkat(file.fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
                file.temporary = name;
                NameForHandler(name);
            } else if (errno != EEXIST) {
                Fail(file, file.path + ": cannot write: " + Reason());
            }
        }
        if (file.temporary.empty()) {
            Fail(file, file.path + ": cannot write: no free temporary name beside it");
        }
    }
    if (::close(file.fd) != 0) {
        file.fd = -1;
        Fail(file, file.path + ": cannot write: " + Reason());
    }
    file.fd = -1;
    {
        const SignalsHeld held;
        if (::rename(file.temporary.c_str(), file.path.c_str()) != 0) {
            Fail(file, file.path + ": cannot write: " + Reason());
        }
        NameForHandler("");
        file.temporary.clear();
    }
    RestoreHandlers();
}

void DropPendingFile(PendingFile& file) {
    if (file.fd >= 0) {
        ::close(file.fd);
        file.fd = -1;
    }
    if (!file.temporary.empty()) {
        ::unlink(file.temporary.c_str());
        file.temporary.clear();
    }
    NameForHandler("");
    RestoreHandlers();
}

}  // namespace kx::tool
