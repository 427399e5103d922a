/*
 * Holds the pause, single step and speed of whoever watches, and bends the game's clock to match.
 * ViewerKey sets flags in the shared view; ViewerFrameStarts holds the next frame by them, and
 * ViewerClock turns the speed into extra time. ViewerRealTime undoes that sum from the values the
 * last ViewerClock call left, so the clock must be read before a sleep is worked out.
 */
#include "platform/replay/viewer.h"

#include <algorithm>
#include <cstdio>

#include "platform/backend.h"
#include "platform/replay/playback.h"
#include "platform/replay/replay_file.h"
#include "platform/replay/watch.h"
#include "platform/window/window_status.h"

namespace kx {

namespace {

constexpr uint8_t kEscCode = 1;
constexpr uint8_t kSpaceCode = 57;
constexpr uint8_t kRightCode = 77;
constexpr uint8_t kPeriodCode = 52;
constexpr uint8_t kPCode = 25;
constexpr uint8_t kLCode = 38;
constexpr int64_t kFastFactor = 4;
constexpr int64_t kPausedNapUs = 20000;

struct Viewer {
    std::string name;
    uint32_t frames = 0;
    uint32_t frame = 0;
    bool paused = false;
    bool stepOne = false;
    bool fast = false;
    int64_t speed = 1;  // set by a watcher catching up
    int64_t lastRealUs = 0;
    int64_t warpUs = 0;  // how far the game's clock has run ahead
};

Viewer view;

// The larger speed wins, they do not multiply: Right held during a catch-up at 2 gives 4. It is
// never below 1, so ViewerRealTime can divide by it.
int64_t Factor() { return std::max(view.fast ? kFastFactor : 1, view.speed); }

// The keys a paused viewer has, said alike over the picture and in the title.
const char* PausedKeys() { return WatchOn() ? "P goes on, L catches up" : "Space goes on, . one frame"; }

}  // namespace

// The part second is cut off: at about 18.2 frames a second, frame 1092 is 0:59 and frame 1093 is
// 1:00.
std::string ReplayClockText(uint32_t frame) {
    const int seconds = static_cast<int>(frame / kReplayFramesPerSecond);
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    return text;
}

int64_t ViewerSecondsLeft(int64_t matchSeconds) {
    const auto played = static_cast<int64_t>(view.frame / kReplayFramesPerSecond);
    return std::max<int64_t>(0, matchSeconds - played);
}

void ViewerReset(const std::string& replayName, uint32_t frames) {
    view = Viewer{};
    view.name = replayName;
    view.frames = frames;
}

void ViewerKey(uint8_t code, bool down) {
    if (code == kEscCode && down) {
        PlaybackStop();
    } else if ((code == kSpaceCode || code == kPCode) && down) {
        view.paused = !view.paused;
        // Said over the picture too: a full screen shows no title.
        WindowSetWaitingNote(view.paused ? std::string("paused: ") + PausedKeys() : std::string());
    } else if (code == kLCode && down && WatchOn()) {
        view.paused = false;
        WindowSetWaitingNote("");
        WatchCatchUp();
    } else if (code == kRightCode) {
        view.fast = down;
    } else if (code == kPeriodCode && down && view.paused) {
        view.stepOne = true;
    }
    BackendMarkDisplayDirty();
}

void ViewerFrameStarts(uint32_t frame) {
    view.frame = frame;
    while (view.paused && !view.stepOne && !BackendQuitRequested() && !PlaybackResult().stoppedByViewer) {
        BackendPumpEvents();
        // The match goes on while its watcher pauses.
        WatchPump();
        BackendSleepUntil(BackendMicroseconds() + kPausedNapUs);
    }
    // Spent by the frame it let through; the pause still stands, so the next frame is held again.
    view.stepOne = false;
}

// At 4 times the speed, 10000 real microseconds add 30000 to warpUs and the clock moves on 40000.
// warpUs does not shrink, so the clock does not jump back when the speed drops.
int64_t ViewerClock(int64_t realUs) {
    if (realUs > view.lastRealUs) {
        if (!view.paused) {
            view.warpUs += (realUs - view.lastRealUs) * (Factor() - 1);
        }
        view.lastRealUs = realUs;
    }
    return realUs + view.warpUs;
}

// With lastRealUs 1000000, warpUs 300000 and speed 4, a viewer time of 1340000 is 40000 ahead,
// which takes 10000 real microseconds: 1010000.
int64_t ViewerRealTime(int64_t viewerUs) {
    const int64_t ahead = viewerUs - (view.lastRealUs + view.warpUs);
    return view.lastRealUs + ahead / Factor();
}

void ViewerSetSpeed(int64_t factor) { view.speed = std::max<int64_t>(factor, 1); }

std::string ViewerTitle() {
    if (WatchOn()) {
        return WatchTitle(view.frame) + (view.paused ? std::string(" - paused (") + PausedKeys() + ")" : "");
    }
    std::string title = "replay " + view.name + " - " + ReplayClockText(view.frame) + " of " + ReplayClockText(view.frames);
    if (view.paused) {
        title += std::string(" - paused (") + PausedKeys() + ")";
    } else if (view.fast) {
        title += " - 4x";
    }
    return title;
}

}  // namespace kx
