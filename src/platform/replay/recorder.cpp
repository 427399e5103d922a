#include "platform/replay/recorder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <sstream>
#include <vector>

#include "platform/display.h"
#include "platform/random.h"
#include "platform/replay.h"
#include "platform/replay/match_point.h"
#include "platform/replay/replay_file.h"
#include "platform/replay/stream_sink.h"
#include "platform/replay/watcher_count.h"
#include "platform/serial.h"
#include "platform/warnings.h"

#ifndef KX_GAME_VERSION
#define KX_GAME_VERSION "unknown"
#endif

namespace kx {

namespace {

// About a second of play between writes: a crash loses no more.
constexpr uint32_t kFlushEveryFrames = 18;

struct Recorder {
    bool on = false;
    bool started = false;  // the file exists
    bool held = false;     // no file until let go
    std::string folder;
    std::string path;
    int fd = -1;
    ReplayHeader header;
    ReplayData data;
    MatchPoint point;
    std::string payload;
    uint32_t previousFrame = 0;
    uint32_t framesAtFlush = 0;
    // The link bytes read at consecutive steps, written as one record.
    ReplayRecord linkRun;
    uint32_t linkBytes = 0;  // read in the match so far
    int trail = 0;           // the link's trail as last recorded
    bool ending = false;  // an end record was written
    bool otherSideGone = false;
};

Recorder rec;

// Reads errno, so it must be called before anything else can change it.
std::string Reason() { return std::strerror(errno); }

void GiveUp(const std::string& why) {
    Warn("replay: " + why + "; the match goes on unrecorded");
    if (rec.fd >= 0) {
        ::close(rec.fd);
    }
    StreamSinkDrop();
    WatcherCountClose();
    rec = Recorder{};
}

// A write may take only part of the bytes, so the loop goes on from where it stopped and repeats
// an interrupted call. A result of 0 counts as failure, since retrying it could loop for ever.
bool WriteAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(rec.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool IsReplayName(const std::string& name) {
    // 2026-12-14_01-55-12.kxr, or with -2, -3 ... when two matches began in
    // the same second.
    static const char kShape[] = "dddd-dd-dd_dd-dd-dd";
    const size_t n = sizeof kShape - 1;
    // The length test comes first: it keeps both the compare of the last four characters and the
    // walk over the 19 of the stamp inside the name.
    if (name.size() < n + 4 || name.compare(name.size() - 4, 4, ".kxr") != 0) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (kShape[i] == 'd' ? !digit : name[i] != kShape[i]) {
            return false;
        }
    }
    // The game numbers a second match of the same second from 2 to 999;
    // any other suffix is a name someone else gave, left alone.
    const std::string rest = name.substr(n, name.size() - 4 - n);
    // So -2 and -999 pass, while -02, -1000 and a lone dash do not. KeepNewest deletes by this
    // test, so widening it puts more files at risk.
    return rest.empty() || (rest.size() >= 2 && rest.size() <= 4 && rest[0] == '-' && rest[1] != '0' &&
                            rest.find_first_not_of("0123456789", 1) == std::string::npos);
}

// Newest last: the names sort as the times they were made (the suffix of a
// second match in the same second sorts after the first).
std::vector<std::string> ReplayNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened counts as one without replays.
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (IsReplayName(entry->d_name)) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string sa = a.substr(0, 19);
        const std::string sb = b.substr(0, 19);
        if (sa != sb) {
            return sa < sb;
        }
        const auto suffix = [](const std::string& s) {
            // The stamp takes 19 characters, the dash 1 and the extension 4: a name ending in
            // -12.kxr has 26, and substr(20, 2) gives 12. Suffixes are compared as numbers because
            // -10 would sort before -2 as text. IsReplayName has let through at most three digits,
            // so stoi cannot throw.
            return s.size() > 23 ? std::stoi(s.substr(20, s.size() - 24)) : 1;
        };
        return suffix(a) < suffix(b);
    });
    return names;
}

void KeepNewest(const std::string& folder) {
    const std::vector<std::string> names = ReplayNames(folder);
    if (names.size() <= static_cast<size_t>(kReplaysKept)) {
        return;
    }
    // With 103 names i runs from 0 to 2, which removes the three oldest.
    for (size_t i = 0; i + kReplaysKept < names.size(); ++i) {
        ::unlink((folder + "/" + names[i]).c_str());
    }
}

bool OpenFile() {
    if (::mkdir(rec.folder.c_str(), 0777) != 0 && errno != EEXIST) {
        GiveUp("cannot make the folder " + rec.folder + ": " + Reason());
        return false;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    for (int n = 1; n < 1000; ++n) {
        rec.path = rec.folder + "/" + stamp + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".kxr";
        rec.fd = ::open(rec.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (rec.fd >= 0 || errno != EEXIST) {
            break;
        }
    }
    if (rec.fd < 0) {
        GiveUp("cannot write " + rec.path + ": " + Reason());
        return false;
    }
    rec.header.gameVersion = KX_GAME_VERSION;
    rec.header.recordedAt = static_cast<int64_t>(now);
    const std::string start = EncodeReplayHeader(rec.header) + EncodeReplayData(rec.data);
    if (!WriteAll(start)) {
        GiveUp("cannot write " + rec.path + ": " + Reason());
        return false;
    }
    // Someone watching gets the file's bytes as they are written.
    StreamSinkOpen();
    StreamSinkSend(start);
    WatcherCountOpen();
    rec.started = true;
    KeepNewest(rec.folder);
    return true;
}

// Moves the pending link bytes into the payload. This must happen before another record is
// appended, or the records would leave the order of the match.
void CloseLinkRun() {
    if (!rec.linkRun.bytes.empty()) {
        AppendReplayRecord(rec.payload, rec.linkRun, rec.previousFrame);
        rec.linkRun.bytes.clear();
    }
}

void Append(const ReplayRecord& record) {
    CloseLinkRun();
    AppendReplayRecord(rec.payload, record, rec.previousFrame);
}

void Flush() {
    CloseLinkRun();
    if (!rec.started) {
        return;
    }
    const std::string block = EncodeReplayBlock(rec.payload, rec.point.at.frame);
    if (!WriteAll(block)) {
        GiveUp("cannot write " + rec.path + ": " + Reason());
        return;
    }
    StreamSinkSend(block);
    rec.payload.clear();
    rec.framesAtFlush = rec.point.at.frame;
}

// Reads numbers parted by white space and stops at the first thing that is none: "12 7 x 3" gives
// 12 and 7.
std::vector<int16_t> ScoresOf(const std::string& text) {
    std::vector<int16_t> scores;
    std::istringstream in(text);
    long value = 0;
    while (in >> value) {
        scores.push_back(static_cast<int16_t>(value));
    }
    return scores;
}

}  // namespace

// Covers the picture and the random state, so a playback that looks right but would draw other
// numbers is noticed too. Recorder and playback both take it at the start of a frame, and it must
// stay the same moment for both.
uint64_t ReplayStateHash() {
    const ScreenPage& page = DisplayPixels();
    uint64_t parts[2] = {HashBytes(page.data(), page.size()), RandomStateHash()};
    return HashBytes(parts, sizeof parts);
}

void RecorderStart(const std::string& folder) {
    RecorderReset();
    rec.on = true;
    rec.folder = folder;
}

bool RecorderOn() { return rec.on; }

void RecorderReset() {
    if (rec.fd >= 0) {
        ::close(rec.fd);
    }
    StreamSinkDrop();
    WatcherCountClose();
    rec = Recorder{};
}

const std::string& RecorderPath() { return rec.path; }

void RecorderNoteSeed(uint64_t seed) { rec.header.seed = seed; }

void RecorderNoteFile(const std::string& path, const std::string& bytes) {
    // The file data is written when the first frame opens the replay, so later reads would come
    // too late for it.
    if (rec.point.at.frame != 0) {
        return;
    }
    if (path == "KX.DAT") {
        rec.data.config = bytes;
        return;
    }
    const ReplayDataFile file{path, static_cast<uint32_t>(bytes.size()), HashBytes(bytes.data(), bytes.size())};
    // A file read again replaces its entry, which keeps one entry for each name.
    for (ReplayDataFile& known : rec.data.files) {
        if (known.name == path) {
            known = file;
            return;
        }
    }
    rec.data.files.push_back(file);
}

void RecorderFrameStarts() {
    if (!rec.started && !rec.held && !OpenFile()) {
        return;
    }
    MatchPointFrameStarts(rec.point);
    const uint32_t frame = rec.point.at.frame;
    if ((frame - 1) % kCheckEveryFrames == 0) {
        ReplayRecord check;
        check.kind = ReplayRecordKind::kCheck;
        check.at = rec.point.at;
        check.hash = ReplayStateHash();
        Append(check);
    }
    if (frame - rec.framesAtFlush >= kFlushEveryFrames) {
        Flush();
    }
    StreamSinkPush();
    WatcherCountPoll();
}

void RecorderKeyPoll(const KeyEvent* event) {
    if (rec.point.at.frame == 0) {
        return;
    }
    // Empty polls are counted too, and the key is stamped only afterwards; the playback relies on
    // both.
    MatchPointInput(rec.point, event != nullptr);
    if (event != nullptr) {
        ReplayRecord key;
        key.kind = ReplayRecordKind::kKey;
        key.at = rec.point.at;
        key.code = event->code;
        key.down = event->down;
        Append(key);
    }
}

void RecorderLinkRead(int byte, bool tookIn) {
    if (rec.point.at.frame == 0) {
        return;
    }
    if (byte == SerialChannel::kNoByte) {
        MatchPointWait(rec.point);
        return;
    }
    MatchPointInput(rec.point, true);
    ++rec.linkBytes;
    // A byte of 128 or more is kept as it came: it ends the match as a
    // corrupted line, and must do so in the playback too. Only 0x80 itself
    // stands for the other side gone; as a byte it is kept as 0xFF, which
    // ends the match the same way.
    const uint8_t stored = byte < 0                ? kLinkByteGone
                           : byte == kLinkByteGone ? uint8_t{0xFF}
                                                   : static_cast<uint8_t>(byte);
    rec.otherSideGone = rec.otherSideGone || byte < 0;
    // Whether a look that does not wait took the byte is kept with it: a
    // byte that came while a read waited is at the same point of the match
    // as the look just before that read found nothing, and a playback's look
    // must not take it there.
    const ReplayRecordKind kind = tookIn ? ReplayRecordKind::kLinkTakenIn : ReplayRecordKind::kLink;
    ReplayRecord& run = rec.linkRun;
    const bool follows = !run.bytes.empty() && run.kind == kind && run.at.frame == rec.point.at.frame &&
                         run.at.step + run.bytes.size() == rec.point.at.step;
    if (!follows) {
        CloseLinkRun();
        run.kind = kind;
        run.at = rec.point.at;
    }
    run.bytes += static_cast<char>(stored);
}

void RecorderWait() {
    if (rec.point.at.frame != 0) {
        MatchPointWait(rec.point);
    }
}

void RecorderLinkTrail(int trail) {
    // Only changes are written. Both sides begin with a trail of 0, so an unchanged 0 needs no
    // record.
    if (rec.point.at.frame == 0 || trail == rec.trail) {
        return;
    }
    rec.trail = trail;
    ReplayRecord record;
    record.kind = ReplayRecordKind::kTrail;
    record.at = rec.point.at;
    record.value = static_cast<uint32_t>(trail);
    Append(record);
}

void RecorderTapsForgotten() {
    if (rec.point.at.frame == 0) {
        return;
    }
    ReplayRecord record;
    record.kind = ReplayRecordKind::kTapsForgotten;
    record.at = rec.point.at;
    // The playback finds the decision by this count and not by the record's point.
    record.value = rec.linkBytes;
    Append(record);
}

static void RecordEnd(ReplayEnding ending) {
    // The first ending stands; later quit or timer reports do not change it.
    if (rec.ending) {
        return;
    }
    rec.ending = true;
    rec.header.ending = ending;
    ReplayRecord end;
    end.kind = ReplayRecordKind::kEnd;
    end.at = rec.point.at;
    end.ending = ending;
    Append(end);
}

void RecorderQuitTest(bool quit) {
    if (rec.point.at.frame == 0) {
        return;
    }
    // The test is counted before the end is stamped, and the playback counts in the same order.
    MatchPointTest(rec.point, quit);
    if (quit) {
        RecordEnd(ReplayEnding::kWindowClosed);
    }
}

void RecorderEscInWait(bool pressed) {
    if (rec.point.at.frame == 0) {
        return;
    }
    MatchPointTest(rec.point, pressed);
    if (pressed) {
        RecordEnd(ReplayEnding::kEsc);
    }
}

void RecorderHoldFile(bool hold) {
    rec.held = hold;
    if (!hold && rec.on && !rec.started && rec.point.at.frame != 0) {
        OpenFile();
    }
}

void RecorderTimerTest(bool expired) {
    if (expired && rec.point.at.frame != 0) {
        // An unexpired timer leaves no trace, as only quit tests are counted on either side.
        // Setting this flag keeps the next wait from taking the round for an idle one and moving
        // the point back.
        rec.point.roundHadInput = true;
        RecordEnd(ReplayEnding::kMatchTime);
    }
}

void RecorderFinish(const std::string& scoresText) {
    if (!rec.started) {
        rec.on = false;
        return;
    }
    if (!rec.ending) {
        rec.header.ending = rec.otherSideGone ? ReplayEnding::kOtherSide : ReplayEnding::kEsc;
    }
    Flush();
    if (!rec.started) {
        return;
    }
    rec.header.finished = true;
    rec.header.frames = rec.point.at.frame;
    rec.header.scores = ScoresOf(scoresText);
    const std::string header = EncodeReplayHeader(rec.header);
    if (::pwrite(rec.fd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) {
        Warn("replay: cannot finish " + rec.path + ": " + Reason());
    }
    // A stream cannot go back to its start: the finished header follows
    // the last block, and the watcher puts it in its place.
    StreamSinkSend(header);
    StreamSinkClose();
    ::close(rec.fd);
    rec.fd = -1;
    rec.on = false;
    rec.started = false;
}

}  // namespace kx
