/*
 * Plays a match while its bytes are still coming, and keeps its replay at the end. StartFrom waits
 * until the stream's start is readable and starts the playback; from then on WatchFrameStarts
 * takes in new bytes before a frame, holds the frame until enough of the match has come, and sets
 * the viewer's speed. Bytes go from the source through Take into the ReplayStream, and what grew
 * there is handed to the playback. WatchKeep waits for the finished header before it writes the
 * file. All of it shares the one watch, which WatchReset clears.
 */
#include "platform/replay/watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/backend.h"
#include "platform/replay/playback.h"
#include "platform/replay/replay_stream.h"
#include "platform/replay/viewer.h"
#include "platform/replay/watch_pace.h"
#include "platform/warnings.h"
#include "platform/window/window_status.h"
#include "state/errors.h"

namespace kx {

namespace {

// A file that has not grown for this long is no longer being written.
constexpr int64_t kFileStallUs = 20'000'000;
// After the last frame, how long the stream's finished header may take.
constexpr int64_t kEndWaitUs = 10'000'000;
constexpr int kNapMs = 20;

// When the source was opened by WatchStart, from.context points at own inside this same object, so
// the two are set up and cleared together.
struct Watch {
    bool on = false;
    WatchFd own;  // the path's or standard input's, for WatchStart
    WatchSource from;
    bool sourceEnded = false;
    std::string source;
    ReplayStream stream;
    double delayFrames = 0;
    WatchPace pace;
    uint32_t behind = 0;
};

Watch watch;

// The monotonic clock keeps the stall and end waits right when the wall clock is set anew.
int64_t NowUs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000 + t.tv_nsec / 1000;
}

// Gives the count of bytes read, 0 when nothing has come yet, or -1 when the source has ended;
// other read errors throw. It waits at most once, then tries one more read.
long ReadFd(void* context, char* into, size_t size, int waitMs) {
    WatchFd& from = *static_cast<WatchFd*>(context);
    for (bool waited = false;;) {
        const ssize_t n = ::read(from.fd, into, size);
        if (n > 0) {
            from.lastBytesUs = NowUs();
            return static_cast<long>(n);
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            throw FatalError(from.name + ": " + std::strerror(errno));
        }
        // A regular file's end is only what has come so far.
        if (n == 0 && (!from.isFile || NowUs() - from.lastBytesUs > kFileStallUs)) {
            return -1;
        }
        if (waited || waitMs <= 0) {
            return 0;
        }
        waited = true;
        // poll calls a regular file ready at once even at its end, so a file gets a plain sleep; a
        // pipe wakes as soon as bytes come.
        if (from.isFile || n == 0) {
            ::poll(nullptr, 0, waitMs);
        } else {
            pollfd p{from.fd, POLLIN, 0};
            ::poll(&p, 1, waitMs);
        }
    }
}

// Takes what comes within waitMs and all that follows it at once; true when
// the replay grew.
bool Take(int waitMs) {
    // The wait is kept even with nothing left to read, so that a loop around Nap does not spin.
    if (watch.from.read == nullptr || watch.sourceEnded) {
        if (waitMs > 0) {
            ::poll(nullptr, 0, waitMs);
        }
        return false;
    }
    bool grew = false;
    char buffer[65536];
    for (int wait = waitMs;; wait = 0) {
        const long n = watch.from.read(watch.from.context, buffer, sizeof buffer, wait);
        if (n < 0) {
            watch.sourceEnded = true;
            break;
        }
        if (n == 0) {
            break;
        }
        // The call stands left of the || so that it runs for each piece, even when an earlier one
        // already made the replay grow.
        grew = ReplayStreamTake(watch.stream, std::string(buffer, static_cast<size_t>(n))) || grew;
    }
    if (grew && watch.stream.started && PlaybackOn()) {
        PlaybackGrow(watch.stream.replay);
    }
    return grew;
}

bool Pump() { return Take(0); }

void Nap() { Take(kNapMs); }

[[noreturn]] void EndedEarly() {
    throw FatalError(watch.source + ": the stream ended before its match did (" +
                     std::to_string(watch.stream.replay.framesReached) + " frames came)");
}

void StartFrom(WatchSource source, double delaySeconds, std::string name) {
    watch.on = true;
    watch.from = source;
    watch.source = name;
    watch.stream.name = name;
    watch.delayFrames = delaySeconds * kReplayFramesPerSecond;
    while (!watch.stream.started) {
        Nap();
        // One Take can bring both the last bytes of the start and the source's end, so started is
        // looked at before sourceEnded.
        if (watch.stream.started) {
            break;
        }
        if (watch.sourceEnded) {
            throw FatalError(watch.stream.bytes.empty() ? watch.source + ": no match came"
                                                        : watch.source + ": the stream ended inside its start");
        }
    }
    PlaybackStart(watch.stream.replay, watch.source);
}

}  // namespace

// The source keeps a pointer to from, which must stay in place for as long as the source is read.
// The stall time of a file counts from this call until its first bytes come.
WatchSource WatchFdSource(WatchFd& from) {
    struct stat st{};
    from.isFile = ::fstat(from.fd, &st) == 0 && S_ISREG(st.st_mode);
    const int flags = ::fcntl(from.fd, F_GETFL);
    if (flags < 0 || ::fcntl(from.fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        throw FatalError(from.name + ": " + std::strerror(errno));
    }
    from.lastBytesUs = NowUs();
    WatchSource source;
    source.read = ReadFd;
    source.context = &from;
    return source;
}

void WatchStart(const std::string& source, double delaySeconds) {
    WatchReset();
    WatchFd& own = watch.own;
    own.name = source == "-" ? std::string("standard input") : source;
    if (source == "-") {
        own.fd = 0;
    } else {
        // A FIFO opens once the match begins writing into it.
        own.fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        if (own.fd < 0) {
            throw FatalError(source + ": " + std::strerror(errno));
        }
    }
    StartFrom(WatchFdSource(own), delaySeconds, own.name);
}

void WatchStartFrom(WatchSource source, double delaySeconds, std::string name) {
    WatchReset();
    StartFrom(source, delaySeconds, std::move(name));
    // A watcher is none of the match's people: the bars beside the picture
    // name every fighter, not a "you".
    WindowSetWatcher(true);
}

bool WatchOn() { return watch.on; }

void WatchReset() {
    // Standard input, descriptor 0, is left open, and so is a descriptor that came in through
    // WatchStartFrom.
    if (watch.own.fd > 0) {
        ::close(watch.own.fd);
    }
    watch = Watch{};
}

void WatchPump() {
    if (watch.on) {
        Pump();
    }
}

void WatchCatchUp() {
    if (watch.on) {
        watch.pace.jumping = true;
    }
}

void WatchFrameStarts(uint32_t frame) {
    for (;;) {
        Pump();
        const ReplayStream& s = watch.stream;
        const uint32_t live = s.replay.framesReached;
        // With 500 frames come and frame 400 about to start, behind is 100. The comparison comes
        // first because the unsigned difference would wrap.
        watch.behind = s.closed || live <= frame ? 0 : live - frame;
        if (WatchFrameMayStart(frame, live, s.closed, watch.delayFrames)) {
            break;
        }
        // The source's end matters only once a frame is held for want of more: no bytes can come
        // to release it.
        if (watch.sourceEnded) {
            EndedEarly();
        }
        if (BackendQuitRequested() || PlaybackResult().stoppedByViewer) {
            return;
        }
        // The picture has run out of match to show, so a catch-up under way is dropped and the
        // pace starts afresh at normal speed.
        watch.pace = WatchPace{};
        ViewerSetSpeed(1);
        BackendPumpEvents();
        Nap();
    }
    ViewerSetSpeed(WatchSpeed(watch.pace, watch.behind, watch.delayFrames));
}

std::string WatchTitle(uint32_t frame) {
    std::string title = "watching " + watch.source + " - " + ReplayClockText(frame);
    if (watch.stream.closed) {
        title += " - the match has ended";
    } else {
        // Rounded to the nearest second: 100 frames are 5.49 s and show as 5, 101 are 5.55 s and
        // show as 6.
        title += ", " + std::to_string(static_cast<int>(watch.behind / kReplayFramesPerSecond + 0.5)) + " s behind";
    }
    if (watch.pace.jumping || watch.pace.fast) {
        title += " - catching up";
    }
    return title;
}

void WatchKeep(const std::string& folder) {
    if (!watch.on || !PlaybackResult().ended || PlaybackResult().stoppedByViewer) {
        return;
    }
    const int64_t until = NowUs() + kEndWaitUs;
    while (!watch.stream.closed) {
        // Pumping before the tests lets a finished header that arrives together with the source's
        // end still count.
        Pump();
        if (watch.stream.closed) {
            break;
        }
        if (watch.sourceEnded || NowUs() > until) {
            EndedEarly();
        }
        Nap();
    }
    const std::string bytes = ReplayStreamFile(watch.stream);
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        throw FatalError("cannot make the folder " + folder + ": " + std::strerror(errno));
    }
    // Named as the recording side named it, from when the match began.
    const std::time_t began = static_cast<std::time_t>(watch.stream.replay.header.recordedAt);
    std::tm local{};
    ::localtime_r(&began, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    // Written whole beside its place, then linked there: never half a file,
    // never over another.
    const std::string part = folder + "/." + stamp + ".kxr.part";
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool written = fd >= 0;
    for (size_t done = 0; written && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A short write goes round again for the rest; a write that takes nothing counts as a
        // failure, or the loop would not end.
        written = n > 0;
        done += written ? static_cast<size_t>(n) : 0;
    }
    // The bytes are flushed to disk before the file gets its final name. The close below runs even
    // after a failed write, and its own failure counts too.
    written = written && ::fsync(fd) == 0;
    if (fd >= 0) {
        written = ::close(fd) == 0 && written;
    }
    std::string path;
    // link fails with EEXIST when the name is taken, so the second try adds -2, the third -3, up
    // to -999. Another error ends the loop at once. path is emptied after each failure, so an
    // empty path below means that nothing was kept.
    for (int n = 1; written && n < 1000; ++n) {
        path = folder + "/" + stamp + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".kxr";
        if (::link(part.c_str(), path.c_str()) == 0) {
            break;
        }
        written = errno == EEXIST;
        path.clear();
    }
    // Read before unlink, which may change errno. Removing the .part name leaves a linked file
    // whole under its final name.
    const std::string why = std::strerror(errno);
    ::unlink(part.c_str());
    if (path.empty()) {
        throw FatalError("cannot keep the replay in " + folder + ": " + why);
    }
    std::fprintf(stderr, "kx: watched to the end; the match's replay is %s\n", path.c_str());
    // Only a warning, because the kept file holds the bytes that came and not what was played
    // here.
    if (PlaybackResult().firstDifferentCheck != 0) {
        Warn("the match played here went astray from the recorded one at frame " +
             std::to_string(PlaybackResult().firstDifferentCheck));
    }
}

}  // namespace kx
