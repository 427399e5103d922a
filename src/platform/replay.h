#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/keyboard.h"
#include "platform/serial.h"

// Recording a match and playing it back. What the game's logic depends on
// from outside is the random seed, the key events at the point where the
// game took them, the link bytes at the point where it read them, and the
// moment the match timer or the window ended the match; the platform sees
// all of them, so recording and playback live here and the game only says
// when a frame begins.

namespace kx {

// Called by the game loop at the start of every frame.
void ReplayFrameStarts();

// Records this run's match into folder (created when missing), in a file
// named by the date and time; only the newest kReplaysKept files of that
// naming are kept. Nothing is written before the first frame, so a match
// that never starts leaves no replay. A folder or a disk that refuses the
// file is one warning line, and the match plays on unrecorded.
void ReplayRecordInto(const std::string& folder);
constexpr int kReplaysKept = 100;

// Plays the replay at path back instead of the person, the clock's seed and
// the link. Throws FatalError, one line, for a file that is no replay of
// ours, of an unknown version, truncated or damaged.
void ReplayPlayFrom(const std::string& path);

// Plays a match live from its replay as it is written: source is a path (a
// FIFO, or a file still growing) or "-" for standard input; the match is
// played delaySeconds behind. Waits for the match's start; throws
// FatalError, one line, for a source that cannot be read or is no replay.
void ReplayWatchFrom(const std::string& source, double delaySeconds);
// The same from any source of the stream's bytes (replay/watch.h), which
// must outlive the watch; name is how the title and messages call it.
struct WatchSource;
void ReplayWatchFromSource(WatchSource source, double delaySeconds, const std::string& name);
// After a watched match: keeps its replay in folder once the stream's end
// has come (FatalError when it never does).
void ReplayWatchKeep(const std::string& folder);

bool ReplayRecording();
bool ReplayPlaying();
// While a replay plays, the seconds left of its match's matchSeconds at the
// frame it shows (the clock runs on through pauses and waits).
int64_t ReplaySecondsLeft(int64_t matchSeconds);

// Neither recording nor playing; an open recording is left as it stands.
void ResetReplay();

// Hooks of the platform's own devices.

// The seed the game gives the random source: noted, or replaced by the
// recorded one.
uint64_t ReplaySeed(uint64_t seed);
// A poll of the key queue: found tells whether the queue had an event.
void ReplayNoteKeyPoll(const KeyEvent* event);
// The next key event of the replay at this point of the match, if any.
bool ReplayNextKey(KeyEvent& event);
// The clock waited: a loop that only waits for time is not counted again.
void ReplayNoteWait();
// A test of the match timer and window; quit and expired are what the
// devices say. In playback the answer comes from the replay.
bool ReplayQuitTest(bool quit);
bool ReplayTimerTest(bool expired);
// Esc read while the link waits for the other side, which ends the match
// there: noted as the end, or in playback the recorded end.
bool ReplayEscInWait(bool pressed);
// What the link decided by the clock, which a playback running at another
// pace would decide otherwise: the trail it keeps in this frame, and
// whether the taps made while it stood still waiting are forgotten once
// the line it waited for has come. Noted, or in playback the recorded
// decision.
int ReplayLinkTrail(int trail);
bool ReplayTapsForgotten(bool forget);
// The match timer was armed for `seconds`. A playback refuses, with one
// line (FatalError), a replay that tells of more frames than a match that
// long can play.
void ReplayMatchTimeIs(int seconds);
// A file read whole: noted with its hash, or in playback checked (KX.DAT
// comes from the replay itself). Throws FatalError on a changed file.
bool ReplayServesFile(const std::string& path, std::string& bytes);
void ReplayNoteFileRead(const std::string& path, const std::string& bytes);
// A file about to be written; false when it must not be (KX2.DAT in
// playback). KX2.DAT closes a recording with the final scores.
bool ReplayNoteFileWrite(const std::string& path, const std::string& bytes);
// The link channel: in playback one that gives the recorded bytes; in
// recording the real one, wrapped so that what it reads is recorded.
std::unique_ptr<SerialChannel> ReplayPlaybackChannel();
std::unique_ptr<SerialChannel> ReplayWrapChannel(std::unique_ptr<SerialChannel> channel);

// The person watching wants the playback to stop: the match ends as the
// window close ends it.
void ReplayStopWatching();

// While a replay plays, the keys are the watcher's (replay/viewer.h): true
// when the key was taken so.
bool ReplayViewerKey(uint8_t code, bool down);
// The game's clock while a replay plays (it runs faster on request), from
// the real one, and back for how long to sleep; the same when not playing.
int64_t ReplayClock(int64_t realUs);
int64_t ReplayRealTime(int64_t clockUs);
// The window's title while a replay plays; empty otherwise.
std::string ReplayTitle();

}  // namespace kx
