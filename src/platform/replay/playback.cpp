/*
 * Plays a recorded match back by answering the game's questions about keys, link bytes, link
 * decisions and the end from the replay's records. PlaybackStart sorts the records into queues by
 * kind, each with a cursor that only moves forward. Polls, reads, waits and tests move the shared
 * match point as they did in the recording, and keys and the end fall due by comparing that point
 * with the recorded one. Everything lives in one global, so PlaybackStart comes first and drops
 * the state of the playback before it.
 */
#include "platform/replay/playback.h"

#include <string>
#include <vector>

#include "platform/replay/match_point.h"
#include "platform/replay/recorder.h"
#include "platform/serial.h"
#include "state/errors.h"

namespace kx {

namespace {

// A wait loop that the recording counted more often than the playback
// reaches would hold the end for ever; this many tests at the same point
// mean the point has been passed.
constexpr uint32_t kTestsAtOnePoint = 1000;

// One byte of a link record, which may hold a run of them, with the point worked out for that byte
// alone.
struct LinkByte {
    ReplayPoint at;
    uint8_t value = 0;
    bool tookIn = false;  // a look that does not wait took it in the match
};

// The queues of pointers refer into replay.records, so the records must not be changed or moved
// while they are in use.
struct Playback {
    bool on = false;
    Replay replay;
    std::string name;
    std::vector<const ReplayRecord*> keys;
    std::vector<LinkByte> link;
    std::vector<const ReplayRecord*> checks;
    std::vector<const ReplayRecord*> trails;
    std::vector<const ReplayRecord*> forgotten;
    const ReplayRecord* end = nullptr;
    size_t nextKey = 0;
    size_t nextLink = 0;
    size_t nextCheck = 0;
    size_t nextTrail = 0;
    size_t nextForgotten = 0;
    int trail = 0;
    MatchPoint point;
    bool stop = false;
    PlaybackReport report;
    std::function<void(uint32_t)> watcher;
};

Playback play;

bool AtOrPast(const ReplayPoint& here, const ReplayPoint& there) { return !(here < there); }

// No playback runs past the last frame the replay tells of, whatever its
// end record says.
bool PastTheRecords() { return play.point.at.frame > play.replay.framesReached; }

bool AtEnd() {
    if (PastTheRecords()) {
        return true;
    }
    if (play.end != nullptr) {
        // The second case ends a wait that the recording counted further: with the end at test
        // 1500, a playback in the same frame and step ends at test 1000.
        return AtOrPast(play.point.at, play.end->at) ||
               (play.point.at.frame == play.end->at.frame && play.point.at.step == play.end->at.step &&
                play.point.at.test >= kTestsAtOnePoint);
    }
    // A replay cut short ends after the last frame it tells of.
    return play.point.at.frame > play.replay.framesReached;
}

// The point the next key poll or link read would take.
ReplayPoint NextStep() {
    // The recorder counts an input before it stores the point, so a record is compared with the
    // step to come: at step 4, a key recorded at step 5 is due.
    ReplayPoint next = play.point.at;
    ++next.step;
    next.test = 0;
    return next;
}

// The link's point where the match ended: the read loop must come back to
// its timer test instead of reading on.
bool LinkAtEnd() {
    if (play.stop || PastTheRecords()) {
        return true;
    }
    if (play.end != nullptr) {
        // The test count is left out, since the end's test may still be ahead; a byte given now
        // would carry the step past the end's.
        return play.point.at.frame == play.end->at.frame && play.point.at.step == play.end->at.step;
    }
    return play.point.at.frame > play.replay.framesReached;
}

}  // namespace

void PlaybackStart(Replay replay, const std::string& name) {
    PlaybackReset();
    play.on = true;
    play.replay = std::move(replay);
    play.name = name;
    // The pointers are taken from play.replay, after the move, and not from the parameter, which
    // is gone when this returns.
    for (const ReplayRecord& r : play.replay.records) {
        switch (r.kind) {
            case ReplayRecordKind::kKey:
                play.keys.push_back(&r);
                break;
            case ReplayRecordKind::kLink:
            case ReplayRecordKind::kLinkTakenIn:
                for (size_t i = 0; i < r.bytes.size(); ++i) {
                    LinkByte b;
                    b.at = r.at;
                    // The recorder joins bytes read at consecutive steps: a run of three stored at
                    // step 7 gives steps 7, 8 and 9.
                    b.at.step = static_cast<uint32_t>(r.at.step + i);
                    b.value = static_cast<uint8_t>(r.bytes[i]);
                    b.tookIn = r.kind == ReplayRecordKind::kLinkTakenIn;
                    play.link.push_back(b);
                }
                break;
            case ReplayRecordKind::kCheck:
                play.checks.push_back(&r);
                break;
            case ReplayRecordKind::kEnd:
                // The first end record counts; later ones are ignored.
                if (play.end == nullptr) {
                    play.end = &r;
                }
                break;
            case ReplayRecordKind::kTrail:
                play.trails.push_back(&r);
                break;
            case ReplayRecordKind::kTapsForgotten:
                play.forgotten.push_back(&r);
                break;
        }
    }
}

bool PlaybackOn() { return play.on; }

// This also drops the function given to PlaybackWatchFrames, which therefore has to be set after
// PlaybackStart.
void PlaybackReset() { play = Playback{}; }

uint64_t PlaybackSeed() { return play.replay.header.seed; }

void PlaybackFrameStarts() {
    MatchPointFrameStarts(play.point);
    const uint32_t frame = play.point.at.frame;
    play.report.frames = frame;
    // A checkpoint whose frame has already gone by is passed over without being compared.
    while (play.nextCheck < play.checks.size() && play.checks[play.nextCheck]->at.frame <= frame) {
        const ReplayRecord& check = *play.checks[play.nextCheck++];
        if (check.at.frame != frame) {
            continue;
        }
        ++play.report.checksCompared;
        if (play.report.firstDifferentCheck == 0 && check.hash != ReplayStateHash()) {
            play.report.firstDifferentCheck = frame;
        }
    }
    if (play.watcher) {
        play.watcher(frame);
    }
}

void PlaybackWatchFrames(std::function<void(uint32_t frame)> watcher) { play.watcher = std::move(watcher); }

bool PlaybackNextKey(KeyEvent& event) {
    bool found = false;
    if (play.nextKey < play.keys.size() && AtOrPast(NextStep(), play.keys[play.nextKey]->at)) {
        const ReplayRecord& key = *play.keys[play.nextKey++];
        event = KeyEvent{key.code, key.down};
        found = true;
    }
    // The poll is counted whether or not it found a key, as the recorder does, and only after the
    // comparison, which works from the point before this step.
    MatchPointInput(play.point, found);
    return found;
}

int PlaybackLinkRead(bool poll) {
    if (LinkAtEnd()) {
        MatchPointWait(play.point);
        return SerialChannel::kNoByte;
    }
    // A look that does not wait gets a byte only if such a look took it in the match and its step
    // has come.
    if (poll && (play.nextLink >= play.link.size() || !play.link[play.nextLink].tookIn ||
                 !AtOrPast(NextStep(), play.link[play.nextLink].at))) {
        // It had not arrived yet when the recorded side looked, or it came
        // while a read waited, which is where the game must read it again.
        MatchPointWait(play.point);
        return SerialChannel::kNoByte;
    }
    if (play.nextLink >= play.link.size()) {
        // The game reads more than the other side sent while recording.
        play.report.wentAstray = true;
        // Makes the next PlaybackQuitTest end the match, so the game does not wait for a byte that
        // cannot come.
        play.stop = true;
        MatchPointWait(play.point);
        return SerialChannel::kNoByte;
    }
    // A waiting read takes the next byte in order without comparing its point.
    MatchPointInput(play.point, true);
    const LinkByte& b = play.link[play.nextLink++];
    // The recorder stores a real 0x80 as 0xFF, so this value can only mean that the other side was
    // gone.
    return b.value == kLinkByteGone ? SerialChannel::kPeerGone : b.value;
}

int PlaybackLinkTrail() {
    // Only changes of the trail are recorded, so the last one holds: with 2 noted in frame 10 and
    // 4 in frame 30, frame 20 answers 2. Before the first it is 0, as in the recorder.
    while (play.nextTrail < play.trails.size() && play.trails[play.nextTrail]->at.frame <= play.point.at.frame) {
        play.trail = static_cast<int>(play.trails[play.nextTrail++]->value);
    }
    return play.trail;
}

bool PlaybackTapsForgotten() {
    // These records are matched by the number of link bytes read so far, not by the point. One
    // with value 12 answers true once, when 12 bytes have been read; those for lower counts are
    // skipped.
    const size_t read = play.nextLink;
    while (play.nextForgotten < play.forgotten.size() && play.forgotten[play.nextForgotten]->value < read) {
        ++play.nextForgotten;
    }
    if (play.nextForgotten < play.forgotten.size() && play.forgotten[play.nextForgotten]->value == read) {
        ++play.nextForgotten;
        return true;
    }
    return false;
}

void PlaybackMatchTimeIs(int seconds) {
    const Replay& r = play.replay;
    // The recorder fills in the header's frame count only when the match finishes; a replay cut
    // short is measured by its records.
    const uint32_t frames = r.header.finished ? r.header.frames : r.framesReached;
    const uint32_t most = MostReplayFrames(seconds, r.linkBytes);
    if (frames > most) {
        throw FatalError(play.name + ": damaged replay (it tells of " + std::to_string(frames) +
                         " frames; its match of " + std::to_string(seconds) + " seconds plays at most " +
                         std::to_string(most) + ")");
    }
}

void PlaybackWait() { MatchPointWait(play.point); }

bool PlaybackQuitTest() {
    MatchPointTest(play.point, false);
    // Before the first frame the records have no say, only a stop.
    if (play.point.at.frame == 0) {
        return play.stop;
    }
    const bool end = play.stop || AtEnd();
    if (end) {
        // MatchPointTest was told that the match goes on, because the answer is known only after
        // the test is counted. The mark keeps this last round from passing as an idle one, as
        // RecorderTimerTest does.
        play.point.roundHadInput = true;
    }
    return end;
}

void PlaybackStop() {
    // Nothing is interrupted here: the next PlaybackQuitTest reports the end, and until then link
    // reads give no byte.
    play.stop = true;
    play.report.stoppedByViewer = true;
}

bool PlaybackServesFile(const std::string& path, std::string& bytes) {
    if (path != "KX.DAT") {
        return false;
    }
    bytes = play.replay.data.config;
    return true;
}

void PlaybackCheckFile(const std::string& path, const std::string& bytes) {
    // A file the replay does not list passes unchecked. The hash is worked out only when the sizes
    // agree.
    for (const ReplayDataFile& file : play.replay.data.files) {
        if (file.name == path &&
            (file.size != bytes.size() || file.hash != HashBytes(bytes.data(), bytes.size()))) {
            throw FatalError(path + " has changed since the replay was recorded; it cannot be played back");
        }
    }
}

void PlaybackFinish(const std::string& scoresText) {
    // The scores go into the report, which stays readable until the next PlaybackReset.
    play.report.ended = true;
    play.report.scoresText = scoresText;
}

const PlaybackReport& PlaybackResult() { return play.report; }

const Replay& PlaybackReplay() { return play.replay; }

uint32_t PlaybackFrame() { return play.point.at.frame; }

}  // namespace kx
