#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/game_loop.h"
#include "link/link_lines.h"
#include "link/link_trail.h"
#include "link/serial_link.h"
#include "platform/clock.h"
#include "platform/memory/memory_backend.h"
#include "platform/sound.h"
#include "platform/window/window_status.h"
#include "state/errors.h"
#include "support/fixture.h"
#include "test_link_peer.h"

namespace kx {
namespace {

// What the other side sends in its frame m: its own fighter at x 1000 + m,
// firing every third frame, and (from a MASTER) computer fighter j at
// x 100 * j + m, firing every fourth frame.
int16_t PeerX(int64_t m) { return static_cast<int16_t>(1000 + m); }
bool PeerFires(int64_t m) { return m % 3 == 1; }
int16_t ComputerX(int j, int64_t m) { return static_cast<int16_t>(100 * j + m); }
bool ComputerFires(int64_t m) { return m % 4 == 2; }

// The other side of the link, running its own trail: it sends its lines of
// frame m as soon as its own exchange would, as fast as this side lets it.
// A MASTER sends its line and, once a lock-step one has this side's line of
// that frame, its computer lines; a lock-step SLAVE answers only once it
// has the MASTER's line. A frame of its own ends once it has this side's
// lines of `trail` frames before. It also checks that this side's lines
// come in the order the link requires.
struct TrailingPeer : SerialChannel {
    bool isMaster = false;
    int trail = 0;
    int computerLines = 0;  // in each of its frames, as the MASTER
    int64_t ourPerFrame = 1;  // lines in each of our frames

    int64_t frame = 0;  // its frame under way
    int phase = 0;      // 0: its line to send, 1: its computer lines, 2: its frame to end
    std::string outgoing;
    size_t read = 0;
    int silentReads = 0;
    int64_t ourLines = 0;  // whole lines this side wrote
    std::vector<std::string> ourLineTexts;

    void Write(const char* data, size_t length) override {
        for (size_t k = 0; k < length; ++k) {
            if (ourLineTexts.empty() || ourLineTexts.back().back() == '\r') {
                ourLineTexts.emplace_back();
            }
            ourLineTexts.back() += data[k];
            ourLines += data[k] == '\r' ? 1 : 0;
        }
    }

    // Runs until it sends something (true) or must wait for us (false).
    bool Advance() {
        while (true) {
            if (phase == 0) {
                // A lock-step SLAVE reads the MASTER's line first.
                if (!isMaster && trail == 0 && ourLines < frame * ourPerFrame + 1) {
                    return false;
                }
                outgoing += FormatLinkLine({PeerX(frame), static_cast<int16_t>(frame), 14, 0,
                                            static_cast<int16_t>(PeerFires(frame) ? 1 : 0),
                                            static_cast<int16_t>(frame)});
                phase = 1;
                return true;
            }
            if (phase == 1) {
                phase = 2;
                if (computerLines > 0) {
                    // A lock-step MASTER first reads the SLAVE's line.
                    if (trail == 0 && ourLines < frame + 1) {
                        phase = 1;
                        return false;
                    }
                    for (int j = 1; j <= computerLines; ++j) {
                        outgoing += FormatLinkLine({ComputerX(j, frame), 0, 0, 0,
                                                    static_cast<int16_t>(ComputerFires(frame) ? 1 : 0)});
                    }
                    return true;
                }
            }
            const int64_t need = frame - trail;
            if (need >= 0 && ourLines < (need + 1) * ourPerFrame) {
                return false;
            }
            ++frame;
            phase = 0;
        }
    }

    int ReadByte(int) override {
        if (read == outgoing.size() && !Advance()) {
            // This side waits for a line the peer cannot send yet: a
            // deadlock. End it rather than hang the test.
            return ++silentReads > 1000 ? kPeerGone : kNoByte;
        }
        return outgoing[read++];
    }

    bool HasBaudClock() const override { return false; }
};

struct TrailCase {
    int ours;
    int theirs;
    bool weAreMaster;
};

void PrintTo(const TrailCase& c, std::ostream* out) {
    *out << (c.weAreMaster ? "MASTER " : "SLAVE ") << c.ours << " against " << c.theirs;
}

class Trails : public testing::TestWithParam<TrailCase> {};

// Four fighters: the people are 1 (MASTER) and 2 (SLAVE); 3 and 4 are the
// MASTER's computer fighters.
TEST_P(Trails, EveryLineIsAppliedOnceInOrderWithItsShot) {
    const TrailCase& c = GetParam();
    constexpr int kFrames = 12;
    auto game = test::NewGame(4);
    game->linked = 1;
    game->master = static_cast<int16_t>(c.weAreMaster ? 1 : 0);
    game->playerOne = static_cast<int16_t>(c.weAreMaster ? 1 : 2);
    game->playerTwo = static_cast<int16_t>(c.weAreMaster ? 2 : 1);
    for (int f = 1; f <= 4; ++f) {
        test::PlaceAt(*game, f, 7 * f, 9 * f);
        game->players[f].readyToFire = -1;  // every signalled shot is made
    }
    auto owned = std::make_unique<TrailingPeer>();
    TrailingPeer& peer = *owned;
    peer.isMaster = !c.weAreMaster;
    peer.trail = c.theirs;
    peer.computerLines = c.weAreMaster ? 0 : 2;
    peer.ourPerFrame = c.weAreMaster ? 3 : 1;
    game->linkChannel = std::move(owned);
    game->linkTrail.trail = c.ours;
    const int remote = game->playerTwo;
    std::vector<int16_t> remoteShots;
    std::vector<int16_t> computerShots;

    for (int64_t n = 0; n < kFrames; ++n) {
        SCOPED_TRACE(testing::Message() << "frame " << n);
        game->players[game->playerOne].x = static_cast<int16_t>(500 + n);
        c.weAreMaster ? LinkExchangeMaster(*game) : LinkExchangeSlave(*game);

        const int64_t shown = n - c.ours;  // the other side's frame on screen
        if (shown < 0) {
            EXPECT_EQ(game->players[remote].x, 7 * remote);
            EXPECT_EQ(game->shieldTwo, 0);
        } else {
            EXPECT_EQ(game->players[remote].x, PeerX(shown));
            EXPECT_EQ(game->shieldTwo, shown);
            if (PeerFires(shown)) {
                remoteShots.push_back(PeerX(shown));
            }
            if (!c.weAreMaster) {
                EXPECT_EQ(game->players[3].x, ComputerX(1, shown));
                EXPECT_EQ(game->players[4].x, ComputerX(2, shown));
                if (ComputerFires(shown)) {
                    computerShots.push_back(ComputerX(2, shown));
                }
            }
        }
        for (int f = 1; f <= 4; ++f) {
            EXPECT_EQ(game->fireSignal[f], 0) << "fighter " << f;
        }
    }

    std::vector<int16_t> made;
    for (int k = 1; k <= game->projectileCount[remote]; ++k) {
        made.push_back(game->projectiles[remote][k].x);
    }
    EXPECT_EQ(made, remoteShots);
    if (!c.weAreMaster) {
        made.clear();
        for (int k = 1; k <= game->projectileCount[4]; ++k) {
            made.push_back(game->projectiles[4][k].x);
        }
        EXPECT_EQ(made, computerShots);
    }
    // Our lines left in the link's order, one frame after the other.
    const size_t perFrame = c.weAreMaster ? 3 : 1;
    ASSERT_EQ(peer.ourLineTexts.size(), kFrames * perFrame);
    for (size_t k = 0; k < peer.ourLineTexts.size(); ++k) {
        const size_t frame = k / perFrame;
        const bool linkLine = k % perFrame == 0;
        const std::string& text = peer.ourLineTexts[k];
        EXPECT_EQ(std::count(text.begin(), text.end(), ','), linkLine ? 5 : 4) << text;
        if (linkLine) {
            EXPECT_EQ(text.rfind(std::to_string(500 + frame) + ",", 0), 0u) << text;
        }
    }
}

std::vector<TrailCase> AllTrails() {
    std::vector<TrailCase> cases;
    for (bool master : {true, false}) {
        for (int ours = 0; ours <= 3; ++ours) {
            for (int theirs = 0; theirs <= 3; ++theirs) {
                cases.push_back({ours, theirs, master});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, Trails, testing::ValuesIn(AllTrails()),
                         [](const testing::TestParamInfo<TrailCase>& param) {
                             return std::string(param.param.weAreMaster ? "Master" : "Slave") +
                                    std::to_string(param.param.ours) + "Against" +
                                    std::to_string(param.param.theirs);
                         });

// With no trail the exchange reads and writes exactly as the lock-step one
// always has, frame after frame.
TEST(TrailZero, ReadsAndWritesAsTheLockStepExchange) {
    for (bool master : {true, false}) {
        SCOPED_TRACE(master ? "MASTER" : "SLAVE");
        auto game = test::NewGame(3);
        game->linked = 1;
        game->master = static_cast<int16_t>(master ? 1 : 0);
        game->playerOne = static_cast<int16_t>(master ? 1 : 2);
        game->playerTwo = static_cast<int16_t>(master ? 2 : 1);
        for (int f = 1; f <= 3; ++f) {
            test::PlaceAt(*game, f, 10 * f, 20);
        }
        const std::string line = "5,6,14,0,0,50\r";
        const std::string computer = "7,8,0,0,0\r";
        const std::string frame = master ? line : line + computer;
        test::ScriptedPeer& peer = test::AttachPeer(*game, frame + frame + frame);

        for (int n = 0; n < 3; ++n) {
            master ? LinkExchangeMaster(*game) : LinkExchangeSlave(*game);
        }

        std::vector<std::pair<size_t, std::string>> want;
        for (size_t n = 0; n < 3; ++n) {
            if (master) {
                want.emplace_back(n * frame.size(), "10,20,14,0,0,0\r");
                want.emplace_back((n + 1) * frame.size(), "30,20,14,0,0\r");
            } else {
                want.emplace_back(n * frame.size() + line.size(), "20,20,14,0,0,0\r");
            }
        }
        EXPECT_EQ(peer.writes, want);
        EXPECT_EQ(peer.read, 3 * frame.size());
    }
}

// Where the other side's fighter stands in its frame m, on the map.
int16_t OnScreenX(int64_t m) { return static_cast<int16_t>(20 + m % 250); }

// The other side's frame m becomes whole at tick m + delay(m) of the
// memory clock, whatever this side does; a read that finds nothing waits
// one tick.
struct TimedPeer : SerialChannel {
    std::vector<int> delays;  // ticks, one per frame; the last one goes on
    std::vector<std::string> frames;
    size_t frameAt = 0;
    size_t byteAt = 0;

    int DelayOf(size_t m) const { return delays[std::min(m, delays.size() - 1)]; }

    void Write(const char*, size_t) override {}
    int ReadByte(int timeoutMs) override {
        while (frames.size() <= frameAt) {
            const int64_t m = static_cast<int64_t>(frames.size());
            frames.push_back(FormatLinkLine({OnScreenX(m), 50, 14, 0, static_cast<int16_t>(PeerFires(m) ? 1 : 0), 9}));
        }
        if (MemCurrentTick() >= static_cast<int64_t>(frameAt) + DelayOf(frameAt)) {
            const char byte = frames[frameAt][byteAt++];
            if (byteAt == frames[frameAt].size()) {
                ++frameAt;
                byteAt = 0;
            }
            return byte;
        }
        if (timeoutMs > 0) {
            MemAdvanceTicks(1);
        }
        return kNoByte;
    }
    bool HasBaudClock() const override { return false; }
};

TEST(AutomaticTrail, LateLinesGrowItAndAFastLinkShrinksItBack) {
    auto game = test::NewGame(2);
    game->linked = 1;
    game->master = 1;
    game->playerOne = 1;
    game->playerTwo = 2;
    test::PlaceAt(*game, 1, 20, 20);
    test::PlaceAt(*game, 2, 40, 40);
    game->players[2].readyToFire = -1;
    auto owned = std::make_unique<TimedPeer>();
    TimedPeer& peer = *owned;
    // At once, then three ticks late for two seconds, then at once again.
    peer.delays.assign(10, 0);
    peer.delays.resize(46, 3);
    peer.delays.push_back(0);
    game->linkChannel = std::move(owned);
    StartTrail(game->linkTrail, ParseTrailSetting(""), true);
    game->linkFrameStartUs = ClockMicroseconds();

    std::vector<int> trails;
    std::vector<int16_t> shown;
    constexpr int kFrames = 400;
    MemClearSounds();
    for (int n = 0; n < kFrames; ++n) {
        ASSERT_TRUE(RunFrame(*game));
        trails.push_back(game->linkTrail.trail);
        shown.push_back(game->players[2].x);
    }

    EXPECT_EQ(trails[9], 0);
    EXPECT_EQ(trails[10], 2) << "a wait of two ticks past the frame's end grows the trail by two";
    EXPECT_EQ(*std::max_element(trails.begin(), trails.end()), 2);
    EXPECT_EQ(trails.back(), 0);
    // Shrinking is slow: one frame less at a time, five seconds apart.
    const auto firstOne = std::find(trails.begin(), trails.end(), 1) - trails.begin();
    const auto firstZero = std::find(trails.begin() + firstOne, trails.end(), 0) - trails.begin();
    EXPECT_GE(firstOne, 10 + 91);
    EXPECT_GE(firstZero - firstOne, 91);
    // The other side's fighter moves on by one of its frames at a time: it
    // stands still while the trail grows and moves by two where it shrinks.
    int doubleSteps = 0;
    for (size_t k = 1; k < shown.size(); ++k) {
        const int step = (shown[k] - shown[k - 1] + 250) % 250;
        EXPECT_LE(step, 2) << "frame " << k;
        doubleSteps += step == 2 ? 1 : 0;
    }
    EXPECT_EQ(doubleSteps, 2);
    EXPECT_EQ(shown.front(), OnScreenX(0));
    EXPECT_EQ(shown.back(), OnScreenX(kFrames - 1));
    // One shot for every line that signalled one, in order.
    std::vector<int> want;
    for (int m = 0; m < kFrames; ++m) {
        if (PeerFires(m)) {
            want.push_back(OnScreenX(m) + 5);
        }
    }
    std::vector<int> made;
    for (const MemSound& sound : MemSounds()) {
        if (sound.kind == static_cast<int>(SoundKind::kShot)) {
            made.push_back(sound.x);
        }
    }
    EXPECT_EQ(made, want);
    EXPECT_EQ(WindowLinkNote().rfind("link ", 0), 0u) << WindowLinkNote();
}

TEST(AutomaticTrail, LinesInTimeKeepItLockStep) {
    auto game = test::NewGame(2);
    game->linked = 1;
    game->master = 1;
    game->playerOne = 1;
    game->playerTwo = 2;
    auto owned = std::make_unique<TimedPeer>();
    owned->delays = {0};
    game->linkChannel = std::move(owned);
    StartTrail(game->linkTrail, ParseTrailSetting("auto"), false);
    game->linkFrameStartUs = ClockMicroseconds();

    for (int n = 0; n < 200; ++n) {
        ASSERT_TRUE(RunFrame(*game));
        ASSERT_EQ(game->linkTrail.trail, 0) << "frame " << n;
    }
    EXPECT_EQ(game->players[2].x, OnScreenX(199));
}

TEST(TrailSetting, NetworkLinksFollowTheRoundTripOthersStayLockStep) {
    struct Case {
        const char* text;
        bool network;
        bool automatic;
        int trail;
    };
    const Case cases[] = {
        {"", true, true, 0}, {"", false, false, 0},  {"auto", false, true, 0},
        {"0", true, false, 0}, {"8", true, false, 8}, {"3", false, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.text << "\" network " << c.network);
        LinkTrail trail;
        trail.frame = 5;
        StartTrail(trail, ParseTrailSetting(c.text), c.network);
        EXPECT_EQ(trail.automatic, c.automatic);
        EXPECT_EQ(trail.trail, c.trail);
        EXPECT_EQ(trail.frame, 0);
    }
    for (const char* bad : {"9", "-1", "03", "AUTO", "2 "}) {
        EXPECT_EQ(test::FatalMessage([&] { ParseTrailSetting(bad); }).rfind("KX_LINK_TRAIL is \"", 0), 0u)
            << bad;
    }
}

TEST(TrailNote, ShowsTheRoundTripAndTheTrailOfANetworkLink) {
    LinkTrail trail;
    trail.network = true;
    trail.trail = 3;
    EXPECT_EQ(TrailNote(trail), "link 3 frames");
    trail.roundTripMs = 140;
    EXPECT_EQ(TrailNote(trail), "link 140 ms, 3 frames");
    trail.trail = 1;
    EXPECT_EQ(TrailNote(trail), "link 140 ms, 1 frame");
    trail.network = false;
    EXPECT_EQ(TrailNote(trail), "");
}

}  // namespace
}  // namespace kx
