#include "link/link_trail.h"

#include <algorithm>
#include <vector>

#include "core/linked_pacing.h"
#include "state/errors.h"

namespace kx {

namespace {

// A wait that ends the frame this much past its time costs the match its
// pace: a shorter one is a wake-up or a busy moment, not the network.
constexpr int64_t kGrowAfterUs = 8000;
// Five seconds of frames: how many comparisons the trail looks back on,
// and how long it stays put after a change before it may shrink.
constexpr size_t kWindowFrames = 91;
// How early every line of the window must have come before one frame less
// of trail is tried: room for a little more jitter than was seen.
constexpr int64_t kShrinkRoomUs = 10000;

void Remember(std::deque<int64_t>& recent, int64_t value) {
    recent.push_back(value);
    if (recent.size() > kWindowFrames) {
        recent.pop_front();
    }
}

// Compares our frames with the other side's as soon as both are known.
void Compare(LinkTrail& t) {
    while (!t.ours.empty() && !t.theirs.empty()) {
        const TrailFrame ours = t.ours.front();
        const int64_t whole = t.theirs.front();
        t.ours.pop_front();
        t.theirs.pop_front();
        ++t.compared;
        Remember(t.recentLateUs, whole - ours.dueUs);
        Remember(t.recentLagUs, whole - ours.sentUs);
    }
    if (t.recentLagUs.empty()) {
        return;
    }
    // The median: one late packet does not make the link look slower.
    std::vector<int64_t> lags(t.recentLagUs.begin(), t.recentLagUs.end());
    std::nth_element(lags.begin(), lags.begin() + static_cast<std::ptrdiff_t>(lags.size() / 2), lags.end());
    t.roundTripMs = std::max<int64_t>(0, (lags[lags.size() / 2] + 500) / 1000);
}

}  // namespace

TrailSetting ParseTrailSetting(const std::string& text) {
    TrailSetting setting;
    if (text.empty()) {
        return setting;
    }
    setting.given = true;
    if (text == "auto") {
        setting.automatic = true;
        return setting;
    }
    if (text.size() == 1 && text[0] >= '0' && text[0] - '0' <= kMaxLinkTrail) {
        setting.trail = text[0] - '0';
        return setting;
    }
    throw FatalError("KX_LINK_TRAIL is \"" + text.substr(0, 16) + "\": it takes 0.." +
                     std::to_string(kMaxLinkTrail) + " frames or auto");
}

void StartTrail(LinkTrail& trail, const TrailSetting& setting, bool network) {
    trail = LinkTrail{};
    trail.network = network;
    trail.automatic = setting.given ? setting.automatic : network;
    trail.trail = setting.automatic ? 0 : setting.trail;
}

void TrailFrameSent(LinkTrail& trail, int64_t sentUs, int64_t dueUs) {
    trail.ours.push_back({sentUs, dueUs});
    Compare(trail);
}

void TrailFrameWhole(LinkTrail& trail, int64_t nowUs) {
    trail.theirs.push_back(nowUs);
    Compare(trail);
}

void TrailAdjust(LinkTrail& t, int64_t waitedUs) {
    // The first exchange waits for the other side to start its match, not
    // for the network.
    if (!t.automatic || t.frame == 0) {
        return;
    }
    if (waitedUs > kGrowAfterUs) {
        // Rounded up, less the wait that would not have grown it.
        const int64_t frames = std::max<int64_t>(1, (waitedUs + kTickMicroseconds - kGrowAfterUs) / kTickMicroseconds);
        t.trail = static_cast<int>(std::min<int64_t>(kMaxLinkTrail, t.trail + frames));
        t.lastChange = t.frame;
        return;
    }
    if (t.trail == 0 || t.frame - t.lastChange < static_cast<int64_t>(kWindowFrames) ||
        t.recentLateUs.size() < kWindowFrames) {
        return;
    }
    // With one frame less, the other side's frame m is needed when our
    // frame m + trail - 1 ends.
    const int64_t latest = *std::max_element(t.recentLateUs.begin(), t.recentLateUs.end());
    if (latest <= (t.trail - 1) * kTickMicroseconds - kShrinkRoomUs) {
        --t.trail;
        t.lastChange = t.frame;
    }
}

std::string TrailNote(const LinkTrail& trail) {
    if (!trail.network) {
        return {};
    }
    std::string note = "link";
    if (trail.roundTripMs >= 0) {
        note += " " + std::to_string(trail.roundTripMs) + " ms";
    }
    note += trail.roundTripMs >= 0 ? ", " : " ";
    note += std::to_string(trail.trail) + (trail.trail == 1 ? " frame" : " frames");
    return note;
}

}  // namespace kx
