#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/game_loop.h"
#include "input/keyboard_driver.h"
#include "input/scan_codes.h"
#include "link/link_lines.h"
#include "link/link_trail.h"
#include "platform/clock.h"
#include "platform/memory/memory_backend.h"
#include "platform/random.h"
#include "platform/replay.h"
#include "platform/replay/playback.h"
#include "platform/replay/replay_file.h"
#include "platform/sound.h"
#include "state/errors.h"
#include "support/fixture.h"

// A match over a network link decides two things by the clock: how many
// frames the other side's lines may trail, and whether taps made while the
// game stood waiting are forgotten. A playback runs at another pace, so it
// must take both decisions from the replay.

namespace kx {
namespace {

namespace fs = std::filesystem;

int16_t PeerX(int64_t m) { return static_cast<int16_t>(20 + m % 250); }
bool PeerFires(int64_t m) { return m % 7 == 3; }

// The other side: its frame m becomes whole at tick m + delay(m) of the
// memory clock; a read that waits finds nothing for a tick. Somewhere in
// its long stall a person on this side taps Right.
struct LatePeer : SerialChannel {
    std::vector<int> delays;
    size_t frameAt = 0;
    size_t byteAt = 0;
    std::string line;
    int stalledReads = 0;

    int DelayOf(size_t m) const { return delays[std::min(m, delays.size() - 1)]; }

    void Write(const char*, size_t) override {}
    int ReadByte(int timeoutMs) override {
        if (byteAt == 0) {
            line = FormatLinkLine({PeerX(static_cast<int64_t>(frameAt)), 50, 14, 0,
                                   static_cast<int16_t>(PeerFires(static_cast<int64_t>(frameAt)) ? 1 : 0), 9});
        }
        if (MemCurrentTick() >= static_cast<int64_t>(frameAt) + DelayOf(frameAt)) {
            const char byte = line[byteAt++];
            if (byteAt == line.size()) {
                ++frameAt;
                byteAt = 0;
            }
            return byte;
        }
        if (timeoutMs > 0) {
            if (DelayOf(frameAt) > 20 && ++stalledReads == 25) {
                MemPressKey(scan::kRight);
                MemReleaseKey(scan::kRight);
            }
            MemAdvanceTicks(1);
        }
        return kNoByte;
    }
    bool HasBaudClock() const override { return false; }
    bool IsNetwork() const override { return true; }
};

std::unique_ptr<GameState> LinkedGame() {
    auto game = test::NewGame(2);
    game->linked = 1;
    game->master = 1;
    game->playerOne = 1;
    game->playerTwo = 2;
    test::PlaceAt(*game, 1, 100, 100);
    test::PlaceAt(*game, 2, 40, 40);
    game->players[1].speed = 2;
    return game;
}

struct Seen {
    std::vector<int16_t> ownX;
    std::vector<int16_t> otherX;
    std::vector<int> trails;
    size_t shots = 0;
};

constexpr int kFrames = 300;

Seen Play(GameState& game) {
    Seen seen;
    MemClearSounds();
    RandomSeed(77);
    StartTrail(game.linkTrail, ParseTrailSetting(""), game.linkChannel->IsNetwork());
    game.linkFrameStartUs = ClockMicroseconds();
    KeyDown(game, -1);
    for (int n = 0; n < kFrames; ++n) {
        try {
            EXPECT_TRUE(RunFrame(game)) << "frame " << n;
        } catch (const MatchOver& over) {
            ADD_FAILURE() << "the match ended at frame " << n << ": " << over.note;
            break;
        }
        seen.ownX.push_back(game.players[1].x);
        seen.otherX.push_back(game.players[2].x);
        seen.trails.push_back(game.linkTrail.trail);
    }
    for (const MemSound& sound : MemSounds()) {
        seen.shots += sound.kind == static_cast<int>(SoundKind::kShot) ? 1 : 0;
    }
    return seen;
}

TEST(LinkReplay, TheTrailAndTheForgottenTapsAreThoseOfTheMatch) {
    const test::ScopedTempDir dir;
    auto recorded = LinkedGame();
    ReplayRecordInto(dir.path() + "/replays");
    auto peer = std::make_unique<LatePeer>();
    // At once, then three ticks late (the trail grows), at once again (it
    // shrinks slowly), then a stall of two seconds.
    peer->delays.assign(10, 0);
    peer->delays.resize(40, 3);
    peer->delays.resize(200, 0);
    peer->delays.push_back(40);
    peer->delays.push_back(0);
    recorded->linkChannel = ReplayWrapChannel(std::move(peer));
    const Seen match = Play(*recorded);
    ASSERT_TRUE(ReplayNoteFileWrite("KX2.DAT", "0\r\n0\r\n"));
    ResetReplay();

    // The match itself went as the test means: the trail moved, and the tap
    // made in the stall did not step the person's fighter.
    EXPECT_GT(*std::max_element(match.trails.begin(), match.trails.end()), 0);
    EXPECT_NE(match.trails.back(), *std::max_element(match.trails.begin(), match.trails.end()));
    EXPECT_TRUE(std::all_of(match.ownX.begin(), match.ownX.end(), [](int16_t x) { return x == 100; }));

    std::string path;
    for (const auto& entry : fs::directory_iterator(dir.path() + "/replays")) {
        path = entry.path().string();
    }
    ASSERT_FALSE(path.empty());
    // Played back at a pace of its own, with no trail setting that could
    // stand in for the recorded one.
    auto replayed = LinkedGame();
    ReplayPlayFrom(path);
    replayed->linkChannel = ReplayPlaybackChannel();
    const Seen again = Play(*replayed);
    const PlaybackReport report = PlaybackResult();
    ResetReplay();

    EXPECT_EQ(again.otherX, match.otherX);
    EXPECT_EQ(again.ownX, match.ownX);
    for (size_t n = 0; n < match.otherX.size(); ++n) {
        if (again.otherX[n] != match.otherX[n] || again.ownX[n] != match.ownX[n]) {
            ADD_FAILURE() << "first difference at " << n << " trail " << match.trails[n];
            break;
        }
    }
    EXPECT_EQ(again.shots, match.shots);
    EXPECT_GT(report.checksCompared, 4u);
    EXPECT_EQ(report.firstDifferentCheck, 0u);
    EXPECT_FALSE(report.wentAstray);
}

// A key that goes down while a link read waits is left for the game's own
// next read of the keys: when a wait comes is the network's doing, and a
// playback, which never waits, could not hand the key over at that moment.
TEST(LinkReplay, KeysThatGoDownInAWaitAreLeftForTheGamesOwnRead) {
    auto game = LinkedGame();
    auto peer = std::make_unique<LatePeer>();
    peer->delays.assign(1, 10);  // each line comes half a second late
    game->linkChannel = std::move(peer);
    StartTrail(game->linkTrail, ParseTrailSetting("0"), true);
    game->linkFrameStartUs = ClockMicroseconds();
    KeyDown(*game, -1);
    MemScheduleKey(MemCurrentTick() + 2, scan::kSpace, true);
    MemScheduleKey(MemCurrentTick() + 3, scan::kUp, true);
    ASSERT_TRUE(RunFrame(*game));
    EXPECT_EQ(game->keyTable[scan::kSpace], 0);
    EXPECT_EQ(game->keyTable[scan::kUp], 0);
    // The next frame reads them.
    ASSERT_TRUE(RunFrame(*game));
    EXPECT_EQ(game->keyTable[scan::kSpace], 1);
    EXPECT_EQ(game->keyTable[scan::kUp], 1);
}

}  // namespace
}  // namespace kx
