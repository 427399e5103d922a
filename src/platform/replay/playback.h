#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/keyboard.h"
#include "platform/replay/replay_file.h"

namespace kx {

// The playing side of platform/replay.h.

// name: the file, as a refusal names it.
void PlaybackStart(Replay replay, const std::string& name = "the replay");
bool PlaybackOn();
void PlaybackReset();

uint64_t PlaybackSeed();
void PlaybackFrameStarts();
bool PlaybackNextKey(KeyEvent& event);
// poll: a read that does not wait, which finds only what had arrived by
// this point of the match when it was recorded.
int PlaybackLinkRead(bool poll);
int PlaybackLinkTrail();
// Throws FatalError for a replay longer than a match of `seconds` plays.
void PlaybackMatchTimeIs(int seconds);
bool PlaybackTapsForgotten();
void PlaybackWait();
bool PlaybackQuitTest();
void PlaybackStop();
bool PlaybackServesFile(const std::string& path, std::string& bytes);
void PlaybackCheckFile(const std::string& path, const std::string& bytes);
void PlaybackFinish(const std::string& scoresText);

// What the playback found, for the tools and the viewer.
struct PlaybackReport {
    bool ended = false;             // the game wrote its scores
    std::string scoresText;         // as the game would have written KX2.DAT
    uint32_t frames = 0;            // frames played
    uint32_t checksCompared = 0;
    uint32_t firstDifferentCheck = 0;  // its frame; 0 when all agreed
    bool wentAstray = false;        // the game asked for input the replay does not have
    bool stoppedByViewer = false;
};
const PlaybackReport& PlaybackResult();

// Called at the start of every frame played back, after its checkpoint was
// compared: what a tool looks at the match with.
void PlaybackWatchFrames(std::function<void(uint32_t frame)> watcher);
const Replay& PlaybackReplay();
uint32_t PlaybackFrame();

}  // namespace kx
