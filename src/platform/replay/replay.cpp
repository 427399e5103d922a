/*
 * Stands between the game and the replay code, and sends calls to playback, to the recorder or
 * straight through. Where both could answer, playback is asked first, then the recorder; with
 * neither on, the game's own value comes back unchanged. While recording, a real value is noted
 * and still returned; while playing, the recorded answer takes its place. Link bytes take the same
 * route through two channel types, one fed from the replay and one wrapped around the real link.
 * The only state held here is what a wrapped channel keeps of a caller on trial.
 */
#include "platform/replay.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/replay/playback.h"
#include "platform/replay/recorder.h"
#include "platform/replay/replay_file.h"
#include "platform/replay/viewer.h"
#include "platform/replay/watch.h"

namespace kx {

namespace {

// The recorded side's link, read back: what the other side sent comes from
// the replay, and what this side sends goes nowhere.
struct PlaybackChannel : SerialChannel {
    PlaybackChannel() { name = "the replay"; }
    void Write(const char*, size_t) override {}
    int ReadByte(int timeoutMs) override { return PlaybackLinkRead(timeoutMs == 0); }
    std::string GoneReason() const override { return "it hung up"; }
    // Played back as fast as the game's clock allows.
    bool HasBaudClock() const override { return false; }
};

// The real link, with every byte read noted.
struct RecordingChannel : SerialChannel {
    // The channel must not be null, as its name and trial state are read at once;
    // ReplayWrapChannel hands a null one back before it gets here.
    explicit RecordingChannel(std::unique_ptr<SerialChannel> real) : inner(std::move(real)) {
        // The parameter has been moved from by now, so the name has to come from inner.
        name = inner->name;
        // Until the caller has sent a good line no match has begun: a run
        // stopped before it leaves no replay.
        if (inner->OnTrial()) {
            RecorderHoldFile(true);
        }
    }
    void Write(const char* data, size_t length) override { inner->Write(data, length); }
    // The caller gets the byte unchanged on every path. Only its noting differs: none with the
    // recorder off, onTrial during a trial, and the recorder directly after that.
    int ReadByte(int timeoutMs) override {
        const int byte = inner->ReadByte(timeoutMs);
        if (!RecorderOn()) {
            return byte;
        }
        // A caller on trial is no part of the match until its first good
        // line: strangers dropped before it leave nothing in the replay, and
        // the good line is noted once it is trusted, as if it had come first.
        if (inner->OnTrial()) {
            // A restart drops what was held so far, and the marker itself is not held.
            if (byte == kStartAgain) {
                onTrial.clear();
            } else if (byte >= 0) {
                // Negative results are not bytes, so they are not held.
                onTrial.emplace_back(byte, timeoutMs == 0);
            }
            return byte;
        }
        // Off trial the result is passed on whatever it is, negative ones included.
        RecorderLinkRead(byte, timeoutMs == 0);
        return byte;
    }
    std::string GoneReason() const override { return inner->GoneReason(); }
    bool HasBaudClock() const override { return inner->HasBaudClock(); }
    bool IsNetwork() const override { return inner->IsNetwork(); }
    bool OnTrial() const override { return inner->OnTrial(); }
    // The held bytes go first, so that a later Trust cannot note a refused caller's bytes as part
    // of the match.
    void Refuse(const std::string& why, const std::string& received) override {
        onTrial.clear();
        inner->Refuse(why, received);
    }
    // The held bytes reach the recorder in the order they came, each with its own flag. They are
    // then cleared, so a second call cannot note them twice, and the file is let go only after
    // they are in.
    void Trust() override {
        inner->Trust();
        if (RecorderOn()) {
            for (const auto& [byte, tookIn] : onTrial) {
                RecorderLinkRead(byte, tookIn);
            }
        }
        onTrial.clear();
        RecorderHoldFile(false);
    }
    std::unique_ptr<SerialChannel> inner;
    // What the connection on trial sent since its last restart, and whether
    // a look that does not wait took each byte.
    std::vector<std::pair<int, bool>> onTrial;
};

}  // namespace

// The watch and the viewer are told before PlaybackFrameStarts runs, so they get the number of the
// coming frame: with PlaybackFrame() at 41 they are given 42.
void ReplayFrameStarts() {
    if (PlaybackOn()) {
        if (WatchOn()) {
            WatchFrameStarts(PlaybackFrame() + 1);
        }
        ViewerFrameStarts(PlaybackFrame() + 1);
        PlaybackFrameStarts();
    } else if (RecorderOn()) {
        RecorderFrameStarts();
    }
}

// A playback left on would be asked before the recorder by the functions below, so it is ended
// first.
void ReplayRecordInto(const std::string& folder) {
    WatchReset();
    PlaybackReset();
    RecorderStart(folder);
}

void ReplayPlayFrom(const std::string& path) {
    WatchReset();
    RecorderReset();
    // ParseReplay throws on a damaged file before PlaybackStart is entered; the watch and the
    // recorder have been reset by then.
    PlaybackStart(ParseReplay(ReadWholeFile(path), path), path);
    const Replay& replay = PlaybackReplay();
    // The viewer gets the part after the last slash: "a/b" gives "b", and a path without a slash
    // is used whole.
    const size_t slash = path.find_last_of('/');
    // An unfinished replay has no final count in its header, so the frames its blocks reached are
    // used.
    ViewerReset(slash == std::string::npos ? path : path.substr(slash + 1),
                replay.header.finished ? replay.header.frames : replay.framesReached);
}

void ReplayWatchFrom(const std::string& source, double delaySeconds) {
    RecorderReset();
    WatchStart(source, delaySeconds);
    // No length is known when a watch starts, so 0 is passed for it.
    ViewerReset(source, 0);
}

void ReplayWatchFromSource(WatchSource source, double delaySeconds, const std::string& name) {
    RecorderReset();
    WatchStartFrom(source, delaySeconds, name);
    ViewerReset(name, 0);
}

void ReplayWatchKeep(const std::string& folder) { WatchKeep(folder); }

bool ReplayRecording() { return RecorderOn(); }

bool ReplayPlaying() { return PlaybackOn(); }

int64_t ReplaySecondsLeft(int64_t matchSeconds) { return ViewerSecondsLeft(matchSeconds); }

void ResetReplay() {
    WatchReset();
    RecorderReset();
    PlaybackReset();
}

uint64_t ReplaySeed(uint64_t seed) {
    if (PlaybackOn()) {
        return PlaybackSeed();
    }
    if (RecorderOn()) {
        RecorderNoteSeed(seed);
    }
    return seed;
}

void ReplayNoteKeyPoll(const KeyEvent* event) {
    if (RecorderOn()) {
        RecorderKeyPoll(event);
    }
}

bool ReplayNextKey(KeyEvent& event) { return PlaybackNextKey(event); }

void ReplayNoteWait() {
    if (PlaybackOn()) {
        PlaybackWait();
    } else if (RecorderOn()) {
        RecorderWait();
    }
}

// During playback the real quit only stops the playback; the value returned still comes from
// PlaybackQuitTest.
bool ReplayQuitTest(bool quit) {
    if (PlaybackOn()) {
        // The person watching closed the window.
        if (quit) {
            PlaybackStop();
        }
        return PlaybackQuitTest();
    }
    if (RecorderOn()) {
        RecorderQuitTest(quit);
    }
    return quit;
}

bool ReplayEscInWait(bool pressed) {
    if (PlaybackOn()) {
        return PlaybackQuitTest();
    }
    if (RecorderOn()) {
        RecorderEscInWait(pressed);
    }
    return pressed;
}

// Playback ignores the real timer and answers false, so a match played back does not end through
// this test.
bool ReplayTimerTest(bool expired) {
    if (PlaybackOn()) {
        return false;
    }
    if (RecorderOn()) {
        RecorderTimerTest(expired);
    }
    return expired;
}

int ReplayLinkTrail(int trail) {
    if (PlaybackOn()) {
        return PlaybackLinkTrail();
    }
    if (RecorderOn()) {
        RecorderLinkTrail(trail);
    }
    return trail;
}

// Only a true answer is noted while recording; a false one leaves no record.
bool ReplayTapsForgotten(bool forget) {
    if (PlaybackOn()) {
        return PlaybackTapsForgotten();
    }
    if (RecorderOn() && forget) {
        RecorderTapsForgotten();
    }
    return forget;
}

void ReplayMatchTimeIs(int seconds) {
    if (PlaybackOn()) {
        PlaybackMatchTimeIs(seconds);
    }
}

bool ReplayServesFile(const std::string& path, std::string& bytes) {
    return PlaybackOn() && PlaybackServesFile(path, bytes);
}

void ReplayNoteFileRead(const std::string& path, const std::string& bytes) {
    if (PlaybackOn()) {
        PlaybackCheckFile(path, bytes);
    } else if (RecorderOn()) {
        RecorderNoteFile(path, bytes);
    }
}

// Only the exact name "KX2.DAT" counts; with a folder in front it returns true and nothing is
// noted. False comes back only for that file during playback.
bool ReplayNoteFileWrite(const std::string& path, const std::string& bytes) {
    if (path != "KX2.DAT") {
        return true;
    }
    if (PlaybackOn()) {
        PlaybackFinish(bytes);
        return false;
    }
    if (RecorderOn()) {
        RecorderFinish(bytes);
    }
    return true;
}

std::unique_ptr<SerialChannel> ReplayPlaybackChannel() {
    if (!PlaybackOn()) {
        return nullptr;
    }
    return std::make_unique<PlaybackChannel>();
}

// Ownership passes through: the caller gets back either the same channel or a wrapper that owns
// it.
std::unique_ptr<SerialChannel> ReplayWrapChannel(std::unique_ptr<SerialChannel> channel) {
    if (!RecorderOn() || channel == nullptr) {
        return channel;
    }
    return std::make_unique<RecordingChannel>(std::move(channel));
}

void ReplayStopWatching() {
    if (PlaybackOn()) {
        PlaybackStop();
    }
}

bool ReplayViewerKey(uint8_t code, bool down) {
    if (!PlaybackOn()) {
        return false;
    }
    ViewerKey(code, down);
    return true;
}

int64_t ReplayClock(int64_t realUs) { return PlaybackOn() ? ViewerClock(realUs) : realUs; }

int64_t ReplayRealTime(int64_t clockUs) { return PlaybackOn() ? ViewerRealTime(clockUs) : clockUs; }

std::string ReplayTitle() { return PlaybackOn() ? ViewerTitle() : std::string(); }

}  // namespace kx
