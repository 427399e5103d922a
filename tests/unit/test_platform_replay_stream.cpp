// Watching a match live: the replay as the recording side streams it, read
// back as it grows (a block at a time, its finished header last); a whole
// watch played from a pipe on the in-memory platform; when a watcher plays
// a frame and how fast.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/startup.h"
#include "demo_data/data_set.h"
#include "input/scan_codes.h"
#include "platform/memory/memory_backend.h"
#include "platform/replay.h"
#include "platform/replay/playback.h"
#include "platform/replay/replay_file.h"
#include "platform/replay/replay_stream.h"
#include "platform/replay/watch.h"
#include "platform/replay/watch_pace.h"
#include "platform/replay/watch_unseal.h"
#include "state/errors.h"
#include "support/fixture.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;

// Three byte strings from one recording, read off the disk before its files are removed or reused.
// In the tests the file is the reference: they feed, cut, damage or seal a copy of the stream and
// compare what comes out with the file. Where a test names another sink, it looks only at the file
// and the scores.
struct Recorded {
    std::string file;    // the replay the recording side kept
    std::string stream;  // what it streamed beside it
    std::string scores;  // its KX2.DAT
};

// A short single-PC match on the demo set in ./data, recorded with its
// stream going where `sink` says.
Recorded RecordMatch(const std::string& sink = "../stream.kxs") {
    // The demo data is written afresh for each recording, because the edit below works only on the
    // original text: once KX.DAT says {TIME=8}, find would give npos and replace would throw.
    demo::WriteDemoData("data");
    std::string config = ReadFile("data/KX.DAT");
    const std::string time = "{TIME=180}";
    config.replace(config.find(time), time.size(), "{TIME=8}");
    WriteFile("data/KX.DAT", config);
    // The same keys on the same schedule in each recording let a second match be compared byte for
    // byte with the first.
    MemReset();
    MemScheduleKey(5, scan::kLeft, true);
    MemScheduleKey(40, scan::kLeft, false);
    MemScheduleKey(12, scan::kSpace, true);
    MemScheduleKey(60, scan::kSpace, false);
    // The sink and the replays folder are relative to data from here on, so the default sink lands
    // beside data, where it is read after the step back up.
    fs::current_path("data");
    ::setenv("KX_REPLAY_STREAM", sink.c_str(), 1);
    ReplayRecordInto("replays");
    GameState game;
    StartUp(game);
    ::unsetenv("KX_REPLAY_STREAM");
    // ReplayRecordInto was handed no object, so the recording lives outside the game state and has
    // to be reset before this process records or watches again.
    ResetReplay();
    Recorded r;
    r.scores = ReadFile("KX2.DAT");
    // Each entry overwrites the one before, so the folder must hold just one replay. A caller that
    // records a second time empties data/replays first.
    for (const auto& entry : fs::directory_iterator("replays")) {
        r.file = ReadFile(entry.path().string());
    }
    fs::current_path("..");
    r.stream = ReadFile("stream.kxs");
    // Without this a later recording with another sink would pick up the stream of an earlier one.
    // Removing a file that is not there is no error.
    fs::remove("stream.kxs");
    return r;
}

// The match is recorded once and shared by the whole suite, so a test must change only copies of
// its strings. The folders data and watcher are shared as well.
class ReplayStreamTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new ScopedTempDir;
        match = new Recorded(RecordMatch());
    }
    static void TearDownTestSuite() {
        delete match;
        delete dir;
    }
    static ScopedTempDir* dir;
    static Recorded* match;
};

ScopedTempDir* ReplayStreamTest::dir = nullptr;
Recorded* ReplayStreamTest::match = nullptr;

// With a first header A, a body B and a finished header Z, the file is Z B and the stream is A B
// Z. That makes the stream one header longer, and the bytes from file.size() on are Z.
TEST_F(ReplayStreamTest, TheStreamIsTheFileWithItsFinishedHeaderLast) {
    const std::string& file = match->file;
    const std::string& stream = match->stream;
    ASSERT_GT(file.size(), kReplayHeaderBytes);
    ASSERT_EQ(stream.size(), file.size() + kReplayHeaderBytes);
    EXPECT_FALSE(ParseReplayHeader(stream, "s").finished) << "it begins as the file did";
    EXPECT_EQ(stream.substr(kReplayHeaderBytes, file.size() - kReplayHeaderBytes), file.substr(kReplayHeaderBytes));
    EXPECT_EQ(stream.substr(file.size()), file.substr(0, kReplayHeaderBytes));
}

// However the bytes come, the replay grows a whole block at a time and
// ends as the file the recording side kept.
TEST_F(ReplayStreamTest, ReadInPiecesOfAnySizeItEndsAsTheFile) {
    const Replay whole = ParseReplay(match->file, "f");
    // A single byte at a time stops at each possible boundary, 7 and 300 fall out of step with the
    // blocks, and the last takes up to 1048576 bytes at once. substr shortens the final piece
    // where needed.
    for (const size_t piece : {size_t{1}, size_t{7}, size_t{300}, size_t{1} << 20}) {
        ReplayStream s;
        s.name = "stream";
        uint32_t reached = 0;
        size_t records = 0;
        bool started = false;
        for (size_t at = 0; at < match->stream.size(); at += piece) {
            const bool grew = ReplayStreamTake(s, match->stream.substr(at, piece));
            // The return value must be true exactly when a caller could see a difference. The
            // closed flag needs no earlier value to compare with, since it turns true only on the
            // last piece, after which the loop ends.
            const bool changed = s.replay.records.size() != records || s.replay.framesReached != reached ||
                                 s.started != started || s.closed;
            EXPECT_EQ(grew, changed) << "piece " << piece << " at " << at;
            EXPECT_GE(s.replay.framesReached, reached);
            reached = s.replay.framesReached;
            records = s.replay.records.size();
            started = s.started;
            EXPECT_EQ(s.closed, at + piece >= match->stream.size()) << "closed only by its last bytes";
        }
        ASSERT_TRUE(s.closed);
        EXPECT_EQ(ReplayStreamFile(s), match->file);
        EXPECT_EQ(s.replay.header.scores, whole.header.scores);
        EXPECT_EQ(s.replay.records.size(), whole.records.size());
    }
}

TEST_F(ReplayStreamTest, AtTheEndOfWhatCameItWaitsForMore) {
    const std::string& stream = match->stream;
    // The offset where the finished header begins, equal to the size of the file. The last block
    // ends just before it.
    const size_t lastBlock = stream.size() - kReplayHeaderBytes;
    ReplayStream s;
    s.name = "stream";
    // A block half come is not read: the frames it tells of wait for it.
    ReplayStreamTake(s, stream.substr(0, lastBlock - 5));
    const uint32_t before = s.replay.framesReached;
    // An empty piece is allowed: it reports no growth and leaves the half block waiting, so the
    // five bytes that follow complete it.
    EXPECT_FALSE(ReplayStreamTake(s, ""));
    EXPECT_TRUE(ReplayStreamTake(s, stream.substr(lastBlock - 5, 5)));
    EXPECT_GT(s.replay.framesReached, before);
    // All frames can be played before the stream has closed; the finished header adds none.
    EXPECT_EQ(s.replay.framesReached, ParseReplay(match->file, "f").header.frames);
    // Its end record has come, its finished header not yet.
    EXPECT_FALSE(ReplayStreamTake(s, stream.substr(lastBlock, 50)));
    EXPECT_FALSE(s.closed);
    // An empty string stands for a file that is not complete yet, so a caller cannot keep half a
    // replay.
    EXPECT_EQ(ReplayStreamFile(s), "");
    EXPECT_TRUE(ReplayStreamTake(s, stream.substr(lastBlock + 50)));
    EXPECT_TRUE(s.closed);
}

TEST_F(ReplayStreamTest, NothingOfAReplayBeforeItsDataHasCome) {
    ReplayStream s;
    s.name = "stream";
    // The whole first header is here with 20 bytes of the data section, which is not enough to
    // start.
    EXPECT_FALSE(ReplayStreamTake(s, match->stream.substr(0, kReplayHeaderBytes + 20)));
    EXPECT_FALSE(s.started);
}

// The length of the data section's contents, from its first field.
size_t DataLength(const std::string& b) {
    size_t n = 0;
    // The length is stored low byte first: bytes 2C 01 00 00 give 44 + 256 = 300. The cast to
    // uint8_t comes first because a negative char would otherwise fill the higher bits with ones.
    // The string must reach at least four bytes past the header.
    for (size_t i = 0; i < 4; ++i) {
        n |= static_cast<size_t>(static_cast<uint8_t>(b[kReplayHeaderBytes + i])) << (8 * i);
    }
    return n;
}

// One way to spoil a stream. The edit gets a copy of the whole stream and the size of the file,
// which is also where the finished header begins; said is a part of the message expected.
struct StreamDamage {
    const char* name;
    std::function<void(std::string& bytes, size_t fileSize)> edit;
    const char* said;
};

TEST_F(ReplayStreamTest, ADamagedStreamIsRefusedInOneLine) {
    // Flipping a bit changes the byte whatever it held, which writing a fixed value would not
    // ensure.
    const auto flip = [](size_t at) {
        return [at](std::string& b, size_t) { b[at] = static_cast<char>(b[at] ^ 0x10); };
    };
    const std::vector<StreamDamage> cases = {
        {"not a replay", [](std::string& b, size_t) { b[1] = 'Y'; }, "not a kx replay"},
        {"its header", flip(20), "its header does not add up"},
        {"its data", flip(kReplayHeaderBytes + 12), "data files does not add up"},
        {"a block's record",
         [](std::string& b, size_t) {
             // DataLength counts the contents alone, so the section's 8 other bytes are added:
             // with contents of 300 the first block starts 308 bytes after the header.
             const size_t firstBlock = kReplayHeaderBytes + 8 + DataLength(b);
             b[firstBlock + 14] = static_cast<char>(b[firstBlock + 14] ^ 0x01);
         },
         "the block at byte"},
        {"its finished header", [](std::string& b, size_t f) { b[f + 50] = static_cast<char>(b[f + 50] ^ 1); },
         "its header does not add up"},
        {"another replay's end",
         [](std::string& b, size_t f) {
             // The header is parsed, changed and encoded again, so it is sound in itself and only
             // fails to belong to this replay. A plain bit flip would be caught earlier, as a
             // header that does not add up.
             ReplayHeader h = ParseReplayHeader(b.substr(f), "x");
             h.seed ^= 1;
             b.replace(f, kReplayHeaderBytes, EncodeReplayHeader(h));
         },
         "not the end of this replay"},
        {"bytes after its end", [](std::string& b, size_t) { b += "more"; }, "bytes after its end"},
        {"a block no game writes", [](std::string& b, size_t f) { b.insert(f, std::string("\xff\xff\xff\x7f", 4)); },
         "does not add up"},
    };
    for (const StreamDamage& c : cases) {
        std::string bytes = match->stream;
        c.edit(bytes, match->file.size());
        ReplayStream s;
        s.name = "the stream";
        // The stream goes in by pieces of 100 bytes, so the fault may show at any call; what
        // counts is the one message that comes out.
        const std::string said = FatalMessage([&] {
            for (size_t at = 0; at < bytes.size(); at += 100) {
                ReplayStreamTake(s, bytes.substr(at, 100));
            }
        });
        // rfind from position 0 can match only at the very start, so this checks that the message
        // opens with the name given to the stream.
        EXPECT_EQ(said.rfind("the stream: ", 0), 0u) << c.name << ": " << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << c.name << ": " << said;
        EXPECT_EQ(said.find('\n'), std::string::npos) << c.name;
    }
}

// A watch as kx --watch runs it, from a pipe that holds the stream: the
// playback grows as the bytes come and keeps the host's file. With a
// secret, the pipe holds the stream sealed and is read unsealed.
std::string WatchFromPipe(const std::string& bytes, const uint8_t (*secret)[kWatchStreamSecretBytes] = nullptr) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    // Nobody reads yet, so all the bytes must fit in the pipe's buffer, or this write would wait
    // forever. The write end is closed next, so that the reader meets the end of the stream after
    // the last byte instead of waiting for more.
    EXPECT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fds[1]);
    MemReset();
    fs::create_directories("watcher");
    // KX2.DAT is left out so that a test can tell whether the watch wrote one. The watcher folder
    // stays from call to call, hence the overwriting.
    for (const auto& entry : fs::directory_iterator("data")) {
        if (entry.is_regular_file() && entry.path().filename() != "KX2.DAT") {
            fs::copy_file(entry.path(), "watcher" / entry.path().filename(), fs::copy_options::overwrite_existing);
        }
    }
    // Replays kept by an earlier watch would spoil the counts and the checks for an empty folder.
    fs::remove_all("watcher/replays");
    fs::current_path("watcher");
    // The pipe end and the unsealer are declared outside the lambda, so they still exist when
    // ResetReplay ends the playback, even after a fatal error.
    WatchFd pipeEnd;
    pipeEnd.fd = fds[0];
    pipeEnd.name = "the pipe";
    WatchUnsealer unsealer;
    const std::string said = FatalMessage([&] {
        // Sealed bytes pass from the pipe through the unsealer to the playback. Plain ones are
        // opened by path, /dev/fd/N being the pipe's read end.
        if (secret != nullptr) {
            StartWatchUnsealer(unsealer, WatchFdSource(pipeEnd), *secret);
            ReplayWatchFromSource(WatchUnsealedSource(unsealer), 3, "the host");
        } else {
            ReplayWatchFrom("/dev/fd/" + std::to_string(fds[0]), 3);
        }
        GameState game;
        StartUp(game);
        // Reached only if the watch ran through without a fatal error, which is why a broken
        // stream leaves no file behind.
        ReplayWatchKeep("replays");
    });
    ResetReplay();
    ::close(fds[0]);
    fs::current_path("..");
    return said;
}

TEST_F(ReplayStreamTest, AWatchKeepsTheHostsReplay) {
    ASSERT_EQ(WatchFromPipe(match->stream), "no error");
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator("watcher/replays")) {
        kept.push_back(entry.path().string());
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFile(kept[0]), match->file);
    EXPECT_FALSE(fs::exists("watcher/KX2.DAT")) << "a watcher writes no KX2.DAT";
}

TEST_F(ReplayStreamTest, AStreamThatStopsBeforeItsEndEndsTheWatchInOneLine) {
    const std::string& stream = match->stream;
    const size_t dataEnd = kReplayHeaderBytes + 8 + DataLength(stream);
    // The first cut drops only the finished header: every block has come, yet the watch still
    // fails. The last leaves a pipe that ends without a byte.
    const std::vector<std::pair<size_t, const char*>> cuts = {
        {stream.size() - kReplayHeaderBytes, "the stream ended before its match did"},
        {(dataEnd + stream.size()) / 2, "the stream ended before its match did"},
        {kReplayHeaderBytes + 20, "the stream ended inside its start"},
        {0, "no match came"},
    };
    for (const auto& [cut, words] : cuts) {
        const std::string said = WatchFromPipe(stream.substr(0, cut));
        EXPECT_NE(said.find(words), std::string::npos) << cut << ": " << said;
        EXPECT_EQ(said.find('\n'), std::string::npos) << said;
        // The folder may be missing or empty. It is looked for first because is_empty throws on a
        // path that does not exist.
        EXPECT_FALSE(fs::exists("watcher/replays") && !fs::is_empty("watcher/replays")) << cut;
    }
}

// The host's stream sealed under its room's secret, in messages of any
// size, as a server would carry it.
std::string Sealed(const std::string& stream, const uint8_t (&secret)[kWatchStreamSecretBytes]) {
    WatchSealer sealer;
    StartWatchSealer(sealer, secret);
    std::string wire;
    // The steps run 1, 4, 13, 40 and so on, at offsets 0, 1, 5 and 18. The offset must move by the
    // old step before the step grows, or bytes would be skipped; min trims the last message.
    for (size_t at = 0, step = 1; at < stream.size(); at += step, step = step * 3 + 1) {
        const size_t n = std::min(step, stream.size() - at);
        WatchSeal(sealer, stream.data() + at, n, wire);
    }
    return wire;
}

TEST_F(ReplayStreamTest, ASealedStreamIsWatchedUnsealedAndKeepsTheHostsReplay) {
    uint8_t secret[kWatchStreamSecretBytes];
    for (size_t i = 0; i < sizeof secret; ++i) {
        secret[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    ASSERT_EQ(WatchFromPipe(Sealed(match->stream, secret), &secret), "no error");
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator("watcher/replays")) {
        kept.push_back(entry.path().string());
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFile(kept[0]), match->file);
}

TEST_F(ReplayStreamTest, ASealedStreamThatDoesNotOpenEndsTheWatchInOneLineAndKeepsNothing) {
    // The bytes not listed are zero, so the two secrets differ in their third byte alone.
    uint8_t secret[kWatchStreamSecretBytes] = {1, 2, 3};
    uint8_t other[kWatchStreamSecretBytes] = {1, 2, 4};
    const std::string sealed = Sealed(match->stream, secret);
    std::string early = sealed, late = sealed;
    early[kSealHeaderBytes + 40] ^= 0x10;
    // This damage sits near the very end, so nearly all of the stream is intact before it, and
    // still nothing may be kept.
    late[sealed.size() - 3] ^= 0x01;
    struct Case {
        const char* name;
        std::string bytes;
        const uint8_t (*secret)[kWatchStreamSecretBytes];
    };
    const Case cases[] = {
        {"another room's secret", sealed, &other},
        {"a byte flipped in its start", early, &secret},
        {"a byte flipped in its last message", late, &secret},
        {"cut inside a message", sealed.substr(0, sealed.size() - 5), &secret},
    };
    for (const Case& c : cases) {
        fs::remove_all("watcher/replays");
        const std::string said = WatchFromPipe(c.bytes, c.secret);
        // The whole text must match, whichever way the seal fails. Even a cut gives these words,
        // not the ones a plain stream gives when it ends early.
        EXPECT_EQ(said, kWatchStreamDamaged) << c.name;
        EXPECT_FALSE(fs::exists("watcher/replays") && !fs::is_empty("watcher/replays")) << c.name;
    }
}

// Whatever becomes of the stream, the match and its file are as without it.
TEST_F(ReplayStreamTest, AStreamNobodyTakesIsOneWarningAndTheMatchPlaysOn) {
    int closedPipe[2];
    ASSERT_EQ(::pipe(closedPipe), 0);
    ::close(closedPipe[0]);
    // Opening a FIFO for writing normally waits for a reader, and none ever comes here, so the
    // match can finish only if the recording side does not wait.
    ASSERT_EQ(::mkfifo("unread.fifo", 0600), 0);
    const std::vector<std::pair<std::string, const char*>> sinks = {
        {"../unread.fifo", "nobody reads the FIFO"},
        {"fd:" + std::to_string(closedPipe[1]), "cannot write"},
        {"fd:999", "names no open file descriptor"},
        {"../no/such/folder/s.kxs", "cannot open"},
    };
    for (const auto& [sink, words] : sinks) {
        // Leaves the new replay as the only one for RecordMatch to find.
        fs::remove_all("data/replays");
        testing::internal::CaptureStderr();
        const Recorded r = RecordMatch(sink);
        const std::string err = testing::internal::GetCapturedStderr();
        // Only when it began may differ.
        EXPECT_EQ(r.file.substr(kReplayHeaderBytes), match->file.substr(kReplayHeaderBytes)) << sink;
        EXPECT_EQ(ParseReplayHeader(r.file, "r").scores, ParseReplayHeader(match->file, "m").scores) << sink;
        EXPECT_EQ(r.scores, match->scores) << sink;
        EXPECT_NE(err.find(words), std::string::npos) << sink << ": " << err;
        // One newline means one warning for the whole match, not one for each block that could not
        // be sent.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << sink << ": " << err;
    }
    ::close(closedPipe[1]);
}

struct StartCase {
    uint32_t frame;
    uint32_t live;
    bool closed;
    double delay;
    bool mayStart;
};

TEST(WatchPace, AFrameStartsOnceALaterOneIsKnownAndTheDelayIsKept) {
    // At 18.2 frames a second this is 54.6 frames, so 55 is the smallest whole distance that
    // satisfies it.
    const double threeSeconds = 3 * 18.2;
    const std::vector<StartCase> cases = {
        {1, 0, false, threeSeconds, false},    // nothing has come
        {1, 18, false, threeSeconds, false},   // the first block: not yet 3 s
        {1, 56, false, threeSeconds, true},    // 55 frames behind: 3 s
        {100, 100, false, 0, false},           // its last block may say more of it
        {100, 101, false, 0, true},
        {100, 100, true, threeSeconds, true},  // the stream has closed: play on
        {500, 100, true, 0, true},
    };
    // The rows follow one rule: a closed stream lets any frame start; otherwise the live frame
    // must be later than this one and ahead by at least the delay. That is why 100 of 100 waits
    // even with no delay.
    for (const StartCase& c : cases) {
        EXPECT_EQ(WatchFrameMayStart(c.frame, c.live, c.closed, c.delay), c.mayStart)
            << "frame " << c.frame << " of " << c.live << (c.closed ? ", closed" : "");
    }
}

TEST(WatchPace, ALateWatcherCatchesUpUntilItIsWithinABlockOfTheDelay) {
    const double delay = 55;
    // The pace remembers between calls whether it is catching up, so the order of the calls below
    // matters.
    WatchPace pace;
    // Behind by the delay and up to two blocks more, it keeps the pace.
    EXPECT_EQ(WatchSpeed(pace, 55, delay), 1);
    EXPECT_EQ(WatchSpeed(pace, 55 + 36, delay), 1);
    // Joined a minute late.
    EXPECT_EQ(WatchSpeed(pace, 55 + 1092, delay), kWatchCatchUpFactor);
    // Still fast between the thresholds, so that a block's coming does not
    // switch it back and forth.
    EXPECT_EQ(WatchSpeed(pace, 55 + 30, delay), kWatchCatchUpFactor);
    // 73 frames behind is the delay plus one block of 18, which ends the catching up. The 85 that
    // was fast a moment ago then gives normal speed in the next call.
    EXPECT_EQ(WatchSpeed(pace, 55 + 18, delay), 1);
    EXPECT_EQ(WatchSpeed(pace, 55 + 30, delay), 1);
}

TEST(WatchPace, AskedToCatchUpItGoesAsFastAsItCanUntilItHas) {
    const double delay = 55;
    WatchPace pace;
    // The caller sets this flag and WatchSpeed clears it. While it is set, 85 frames behind is
    // still played at the jump speed; 65 is within a block of the delay and ends the jump.
    pace.jumping = true;
    EXPECT_EQ(WatchSpeed(pace, 55 + 500, delay), kWatchJumpFactor);
    EXPECT_EQ(WatchSpeed(pace, 55 + 30, delay), kWatchJumpFactor);
    EXPECT_EQ(WatchSpeed(pace, 55 + 10, delay), 1);
    EXPECT_FALSE(pace.jumping) << "caught up, it is done";
    EXPECT_EQ(WatchSpeed(pace, 55 + 30, delay), 1);
}

}  // namespace
}  // namespace kx::test
