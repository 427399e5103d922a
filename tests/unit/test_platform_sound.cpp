/*
 * Checks the sounds made in code and the mixer that plays them together. The first tests
 * synthesize each kind and look at its length, its ends, its peak and whether a second call gives
 * the same samples. The mixer tests start sounds with MixerPlay on a Mixer of their own and judge
 * what MixerRender writes, mostly as the left and right totals from Loudness. Rendering moves a
 * mixer on, so two Loudness calls on one mixer hear consecutive stretches, and a comparison needs
 * a separate mixer for each side.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/sound.h"
#include "platform/sound/mixer.h"
#include "platform/sound/synth.h"

namespace kx {
namespace {

// Samples per second, so the bounds kRate / 20 and kRate below mean about 50 ms and one second.
constexpr int kRate = 22050;

// Gives 0 for no samples. The peak is an int because the magnitude of -32768 is 32768, one more
// than int16_t can hold.
int Peak(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (int16_t s : samples) {
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    return peak;
}

// ---- The sounds made in code -------------------------------------------------

TEST(SoundSynth, EverySoundIsShortQuietAtItsEndsAndLeavesRoomToMix) {
    for (int k = 0; k < kSoundKinds; ++k) {
        const std::vector<int16_t> sound = SynthesizeSound(static_cast<SoundKind>(k), kRate);
        // An ASSERT, since front() and back() below are undefined on an empty vector.
        ASSERT_GT(sound.size(), static_cast<size_t>(kRate / 20)) << k;
        EXPECT_LT(sound.size(), static_cast<size_t>(kRate)) << k;
        EXPECT_EQ(sound.front(), 0) << k;
        EXPECT_EQ(sound.back(), 0) << k;
        EXPECT_GT(Peak(sound), 10000) << k;
        // Two peaks below this limit add up to at most 2 * 16383 = 32766, which still fits a
        // 16-bit sample.
        EXPECT_LT(Peak(sound), 16384) << k;
    }
}

TEST(SoundSynth, TheSoundsDifferAndAreTheSameInEveryRun) {
    std::vector<std::vector<int16_t>> sounds;
    for (int k = 0; k < kSoundKinds; ++k) {
        sounds.push_back(SynthesizeSound(static_cast<SoundKind>(k), kRate));
        EXPECT_EQ(SynthesizeSound(static_cast<SoundKind>(k), kRate), sounds.back()) << k;
    }
    for (size_t a = 0; a < sounds.size(); ++a) {
        for (size_t b = a + 1; b < sounds.size(); ++b) {
            EXPECT_NE(sounds[a], sounds[b]) << a << " and " << b;
        }
    }
}

TEST(SoundFiles, EachSoundHasItsOwnFileName) {
    std::vector<std::string> names;
    for (int k = 0; k < kSoundKinds; ++k) {
        names.push_back(SoundFileName(static_cast<SoundKind>(k)));
        EXPECT_TRUE(names.back().ends_with(".WAV")) << names.back();
    }
    // std::unique drops only equal neighbours, so the names are sorted first; it returns end()
    // only when it dropped none.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}

// ---- Mixing ------------------------------------------------------------------

// The left and right sums of the absolute samples of frames of output.
std::pair<long, long> Loudness(Mixer& mixer, int frames) {
    // Frames are interleaved, left at 2 * f and right at 2 * f + 1, hence two samples for each
    // frame.
    std::vector<int16_t> out(static_cast<size_t>(2 * frames));
    MixerRender(mixer, out.data(), frames);
    long left = 0;
    long right = 0;
    for (int f = 0; f < frames; ++f) {
        left += std::abs(out[2 * f]);
        right += std::abs(out[2 * f + 1]);
    }
    return {left, right};
}

// A square wave of ten samples at 8000, then ten at -8000. The clipping test relies on that order
// and on the half length of ten.
const std::vector<int16_t> kTone = [] {
    std::vector<int16_t> tone(4000);
    for (size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<int16_t>(i % 20 < 10 ? 8000 : -8000);
    }
    return tone;
}();

TEST(SoundMixer, WhereOnTheMapDecidesTheSpeaker) {
    struct Case {
        int x;
        int louder;  // -1 left, 0 even, 1 right
    };
    for (const Case c : {Case{0, -1}, Case{60, -1}, Case{159, 0}, Case{260, 1}, Case{319, 1}, Case{-500, -1},
                         Case{9000, 1}}) {
        Mixer mixer;
        MixerPlay(mixer, kTone, 0, c.x);
        const auto [left, right] = Loudness(mixer, 1000);
        if (c.louder == 0) {
            EXPECT_NEAR(static_cast<double>(left) / static_cast<double>(right), 1.0, 0.02) << c.x;
        } else {
            EXPECT_EQ(left > right, c.louder < 0) << c.x;
            EXPECT_GT(std::min(left, right), 0) << "never wholly in one ear: " << c.x;
        }
    }
}

TEST(SoundMixer, ASoundPlaysOnceToItsEnd) {
    Mixer mixer;
    MixerPlay(mixer, kTone, 0, 160);
    EXPECT_GT(Loudness(mixer, 4000).first, 0);
    // The call before rendered 4000 frames, all of kTone, so exact silence is due from here on.
    EXPECT_EQ(Loudness(mixer, 100), (std::pair<long, long>{0, 0}));
}

TEST(SoundMixer, TheSameSoundAtTheSameMomentIsHeardOnce) {
    Mixer once;
    MixerPlay(once, kTone, 0, 160);
    Mixer eleven;
    for (int i = 0; i < 11; ++i) {
        MixerPlay(eleven, kTone, 0, 160);
    }
    EXPECT_EQ(Loudness(once, 200), Loudness(eleven, 200));

    // Another kind, or the same a moment later, plays alongside.
    Mixer two;
    MixerPlay(two, kTone, 0, 160);
    MixerPlay(two, kTone, 1, 160);
    EXPECT_GT(Loudness(two, 200).first, Loudness(once, 200).first);
}

TEST(SoundMixer, ManyLoudSoundsClipInsteadOfWrapping) {
    Mixer mixer;
    // Each start has its own kind number, as equal ones at the same moment would count once; four
    // more are started than there are voices.
    for (int k = 0; k < kMixerVoices + 4; ++k) {
        MixerPlay(mixer, kTone, k, 0);
    }
    std::vector<int16_t> out(2 * 20);
    MixerRender(mixer, out.data(), 20);
    // Frames 0 to 9 are the wave's high half and 10 to 19 its low half. A sum that wrapped would
    // miss these limits.
    for (int f = 0; f < 10; ++f) {
        EXPECT_EQ(out[2 * f], 32767) << f;
    }
    for (int f = 10; f < 20; ++f) {
        EXPECT_EQ(out[2 * f], -32768) << f;
    }
}

TEST(SoundMixer, SilenceStopsEverything) {
    Mixer mixer;
    MixerPlay(mixer, kTone, 0, 100);
    MixerPlay(mixer, kTone, 1, 200);
    MixerSilence(mixer);
    EXPECT_EQ(Loudness(mixer, 100), (std::pair<long, long>{0, 0}));
}

}  // namespace
}  // namespace kx
