#pragma once

#include <cstdint>
#include <string>

#include "platform/keyboard.h"
#include "platform/replay/replay_file.h"

namespace kx {

// The recording side of platform/replay.h.

void RecorderStart(const std::string& folder);
bool RecorderOn();
void RecorderReset();

void RecorderNoteSeed(uint64_t seed);
void RecorderNoteFile(const std::string& path, const std::string& bytes);
void RecorderFrameStarts();
void RecorderKeyPoll(const KeyEvent* event);
// A read of the link; tookIn: by a look that does not wait (a timeout of 0).
void RecorderLinkRead(int byte, bool tookIn);
void RecorderWait();
// The link keeps this trail in the current frame.
void RecorderLinkTrail(int trail);
// The link forgot the taps made while it waited, on the byte just read.
void RecorderTapsForgotten();
void RecorderQuitTest(bool quit);
void RecorderEscInWait(bool pressed);
// While held, the replay is kept in memory and no file is made: the match
// may yet turn out never to have begun. Let go, the file is made.
void RecorderHoldFile(bool hold);
void RecorderTimerTest(bool expired);
// KX2.DAT is being written with these scores: the replay is finished.
void RecorderFinish(const std::string& scoresText);

// The path of the replay being written, empty before the first frame.
const std::string& RecorderPath();

// What a checkpoint holds: the display and the random source.
uint64_t ReplayStateHash();

}  // namespace kx
