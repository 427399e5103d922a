// Replays: scripted matches on the demo data recorded with the in-memory
// platform and played back through the game; damaged and foreign files; the
// guard set of recorded matches in tests/replays.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "core/startup.h"
#include "input/scan_codes.h"
#include "kx_tool/replay_gif.h"
#include "kx_tool/replay_play.h"
#include "kx_tool/tool_common.h"
#include "platform/display.h"
#include "platform/memory/memory_backend.h"
#include "platform/replay.h"
#include "platform/replay/replay_file.h"
#include "platform/replay/viewer.h"
#include "platform/sound.h"
#include "platform/serial.h"
#include "state/errors.h"
#include "support/clock_peer.h"
#include "tool_programs.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;

// One change of a key at a clock tick, handed to MemScheduleKey as it is.
struct Key {
    int64_t tick;
    int code;
    bool down;
};

// A match as a test plays it: which of the demo set's files is KX.DAT, how
// long it lasts, and what the person does when.
struct Script {
    std::string name;
    std::string config = "KX.DAT";
    int seconds = 20;
    std::vector<Key> keys;
    int64_t closeAtTick = -1;
    // A linked match against a scripted other side on the game's clock,
    // with KX_LINK_TRAIL when it is not empty.
    std::optional<ClockPeerScript> peer;
    std::string trail;
};

// Holds a key from one tick to another.
void Hold(std::vector<Key>& keys, int code, int64_t from, int64_t to) {
    // Holds may be added in any order and may overlap, since the events are sorted by tick when
    // they are delivered.
    keys.push_back({from, code, true});
    keys.push_back({to, code, false});
}

Script SinglePc() {
    Script s;
    s.name = "single_pc_keys";
    Hold(s.keys, scan::kLeft, 5, 40);
    Hold(s.keys, scan::kSpace, 12, 14);
    Hold(s.keys, scan::kUp, 41, 70);
    Hold(s.keys, scan::kSpace, 50, 90);
    Hold(s.keys, scan::kRight, 80, 140);
    Hold(s.keys, scan::kCtrl, 150, 151);
    Hold(s.keys, scan::kDown, 160, 230);
    return s;
}

Script Paused() {
    Script s = SinglePc();
    s.name = "single_pc_pause";
    // A long pause, and keys that go down while it holds.
    Hold(s.keys, scan::kP, 100, 102);
    // Keys of SinglePc fall into the pause as well: Right is let go at 140 and Ctrl is tapped at
    // 150, both before P is pressed again at 160.
    Hold(s.keys, scan::kLeft, 110, 115);
    Hold(s.keys, scan::kP, 160, 161);
    return s;
}

Script Cheats() {
    Script s = SinglePc();
    s.name = "single_pc_cheats";
    // Both prefix keys are down from tick 31 to 60, and each of the three letters below is pressed
    // and let go within that time.
    Hold(s.keys, scan::kCheatPrefixFirst, 30, 60);
    Hold(s.keys, scan::kCheatPrefixSecond, 31, 60);
    Hold(s.keys, scan::kI, 33, 34);  // protection
    Hold(s.keys, scan::kF, 40, 41);  // four-way fire
    Hold(s.keys, scan::kX, 50, 51);
    return s;
}

Script HotSeat() {
    Script s = SinglePc();
    s.name = "hot_seat";
    // These settings put a second person at the same keyboard. D, Tab and W below are that
    // person's keys, while the ones from SinglePc go on steering the first.
    s.config = "KX-HOTSEAT.DAT";
    Hold(s.keys, scan::kD, 3, 60);
    Hold(s.keys, scan::kTab, 20, 80);
    Hold(s.keys, scan::kW, 61, 120);
    Hold(s.keys, scan::kF, 130, 132);
    return s;
}

Script EndedByEsc() {
    Script s = SinglePc();
    s.name = "ended_by_esc";
    // Esc comes while Down is still held, from 160 to 230, so the match ends with a key down.
    Hold(s.keys, scan::kEsc, 200, 201);
    return s;
}

Script EndedByClose() {
    Script s = SinglePc();
    s.name = "ended_by_close";
    s.closeAtTick = 170;
    return s;
}

std::vector<Script> Scripts() { return {SinglePc(), Paused(), Cheats(), HotSeat(), EndedByEsc(), EndedByClose()}; }

// The demo set in ./data, with the script's settings in KX.DAT.
void WriteData(const Script& s) {
    WriteDemoData("data");
    std::string config = ReadFile("data/" + s.config);
    const std::string time = "{TIME=180}";
    // With 4 seconds the text becomes "{TIME=4}". The settings must contain "{TIME=180}" as
    // written: if they don't, find returns npos and replace throws.
    config.replace(config.find(time), time.size(), "{TIME=" + std::to_string(s.seconds) + "}");
    // Written last, over the KX.DAT that WriteDemoData made. The chosen settings have been read by
    // then, so this also works when they come from KX.DAT itself.
    WriteFile("data/KX.DAT", config);
}

// Covers the colour numbers of the page on display, not the colours they stand for.
uint64_t DisplayHash() { return HashBytes(DisplayPixels().data(), DisplayPixels().size()); }

struct Played {
    std::string scores;  // KX2.DAT
    uint64_t display = 0;
    size_t sounds = 0;
    int status = -1;
    std::string fatal;   // the line a fatal error stopped the run with
    std::string replay;  // path, when recorded
};

std::string NewestReplay(const std::string& folder) {
    std::string newest;
    if (fs::is_directory(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            // Paths are compared as text, not by file time: 2020-01-01_00-01-00 comes after
            // 2020-01-01_00-00-59. A folder that is missing or empty gives an empty string.
            newest = std::max(newest, entry.path().string());
        }
    }
    return newest;
}

// Plays the script in ./data; recorded into data/replays when asked.
Played PlayScript(const Script& s, bool record) {
    MemReset();
    for (const Key& k : s.keys) {
        MemScheduleKey(k.tick, k.code, k.down);
    }
    if (s.closeAtTick >= 0) {
        MemScheduleQuit(s.closeAtTick);
    }
    fs::current_path("data");
    fs::remove("KX2.DAT");
    if (record) {
        ReplayRecordInto("replays");
    }
    if (s.peer) {
        SerialOfferChannel(MakeClockPeer(*s.peer));
    }
    if (!s.trail.empty()) {
        ::setenv("KX_LINK_TRAIL", s.trail.c_str(), 1);
    }
    Played p;
    GameState game;
    try {
        p.status = StartUp(game);
    } catch (const FatalError& error) {
        p.fatal = error.what();
    }
    ::unsetenv("KX_LINK_TRAIL");
    SerialOfferChannel(nullptr);
    p.scores = ReadFile("KX2.DAT");
    p.display = DisplayHash();
    p.sounds = MemSounds().size();
    const std::string replay = record ? NewestReplay("replays") : "";
    p.replay = replay.empty() ? "" : fs::absolute(replay).string();
    ResetReplay();
    fs::current_path("..");
    return p;
}

std::string ScoresText(const std::vector<int16_t>& scores) {
    std::string text;
    for (const int16_t s : scores) {
        // The layout of KX2.DAT, one number on each line ended by CR and LF, so that the scores in
        // a replay's header can be compared with the file as text.
        text += std::to_string(s) + "\r\n";
    }
    return text;
}

class ReplayRoundTrip : public testing::TestWithParam<Script> {
protected:
    ScopedTempDir dir;
};

TEST_P(ReplayRoundTrip, PlaysBackToTheSameScoresAndPictures) {
    const Script& s = GetParam();
    WriteData(s);
    const Played recorded = PlayScript(s, true);
    ASSERT_FALSE(recorded.replay.empty());
    // Playback starts the game anew from the recorded file and the same data folder; its report is
    // then held against the header, against the scores file and against the first match.
    const tool::HeadlessRun run = tool::PlayHeadless(recorded.replay, "data");
    EXPECT_TRUE(run.replay.header.finished);
    EXPECT_EQ(ScoresText(run.replay.header.scores), recorded.scores);
    EXPECT_TRUE(run.report.ended);
    EXPECT_EQ(run.report.scoresText, recorded.scores);
    // A first different check of 0 means that none differed, which would also be so if none had
    // been compared; this rules that out.
    EXPECT_GE(run.report.checksCompared, 3u);
    EXPECT_EQ(run.report.firstDifferentCheck, 0u);
    // Reads the picture that playback left on the display, so nothing else may draw between the
    // two.
    EXPECT_EQ(DisplayHash(), recorded.display) << "the last picture shown";
    EXPECT_EQ(run.report.frames, run.replay.header.frames);
    // The recorded match has left its own KX2.DAT here, so a file may exist; it only must not have
    // been replaced by other scores.
    EXPECT_FALSE(fs::exists("data/KX2.DAT") && ReadFile("data/KX2.DAT") != recorded.scores)
        << "playback writes no KX2.DAT";
}

TEST_P(ReplayRoundTrip, RecordingChangesNothingOfTheMatch) {
    const Script& s = GetParam();
    WriteData(s);
    // Both matches run in the same folder from the same settings, and PlayScript resets the
    // platform and removes the old scores each time, so the recording is the one difference
    // between them.
    const Played without = PlayScript(s, false);
    const Played with = PlayScript(s, true);
    EXPECT_EQ(with.scores, without.scores);
    EXPECT_EQ(with.display, without.display);
    EXPECT_EQ(with.sounds, without.sounds);
    EXPECT_EQ(with.status, without.status);
}

INSTANTIATE_TEST_SUITE_P(Replay, ReplayRoundTrip, testing::ValuesIn(Scripts()),
                         [](const testing::TestParamInfo<Script>& p) { return p.param.name; });

// Hundredths of a second from the start of a clip to where page k is due.
long PageDue(size_t k) {
    // Each time is rounded from the start of the clip, so rounding errors don't add up. At about
    // 18.2 pages a second, pages 0 to 3 are due at 0, 5, 11 and 16 hundredths: delays of 5 and 6
    // take turns.
    return std::lround(static_cast<double>(k) * 100.0 / kReplayFramesPerSecond);
}

// Reads the GIF back the way a viewer shows it: each frame drawn over the
// picture so far, its transparent pixels leaving what was there. Every page
// must be the picture on show for the whole of its time. Counts the frames
// after the first that mark no pixel transparent.
void ExpectGifShowsPages(const std::string& path, size_t count, const std::function<const ScreenPage&(size_t)>& page,
                         const ColourTable& colours, int scale, size_t& opaqueFrames) {
    // Set before the first ASSERT: a failing ASSERT leaves only this function, and the caller
    // still goes on to read the count.
    opaqueFrames = 0;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    // Reads all frames into memory with their extension blocks; ImageCount and SavedImages below
    // are filled by this call.
    ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    const int width = kScreenWidth * scale;
    const int height = kScreenHeight * scale;
    EXPECT_EQ(gif->SWidth, width);
    EXPECT_EQ(gif->SHeight, height);
    ASSERT_NE(gif->SColorMap, nullptr);
    // With the full 256 entries a colour number of the game is also its index in the GIF. The map
    // is checked here once, so the frames below can be compared by number alone.
    ASSERT_EQ(gif->SColorMap->ColorCount, 256);
    for (size_t c = 0; c < 256; ++c) {
        const GifColorType& g = gif->SColorMap->Colors[c];
        EXPECT_EQ(g.Red, tool::EightBit(colours[c].red)) << "colour " << c;
        EXPECT_EQ(g.Green, tool::EightBit(colours[c].green)) << "colour " << c;
        EXPECT_EQ(g.Blue, tool::EightBit(colours[c].blue)) << "colour " << c;
    }
    std::vector<uint8_t> canvas(static_cast<size_t>(width * height), 0);
    std::vector<uint8_t> expected(canvas.size());
    long shown = 0;
    size_t next = 0;  // the first page not yet seen whole on the canvas
    for (int f = 0; f < gif->ImageCount; ++f) {
        const SavedImage& frame = gif->SavedImages[f];
        GraphicsControlBlock control{};
        // Fails when a frame has no graphics control block, so each frame must state its delay and
        // its disposal.
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, f, &control), GIF_OK);
        EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT) << "frame " << f;
        if (f == 0) {
            EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR) << "nothing is below the first frame";
        } else {
            // Adds 1 for a frame without a transparent number, otherwise 0.
            opaqueFrames += control.TransparentColor == NO_TRANSPARENT_COLOR;
        }
        // Viewers show a delay under 2 hundredths as a long one.
        EXPECT_GE(control.DelayTime, 5) << "frame " << f;
        // A frame with a map of its own would give its numbers other colours than the shared map
        // checked above.
        EXPECT_EQ(frame.ImageDesc.ColorMap, nullptr) << "frame " << f;
        const GifImageDesc& d = frame.ImageDesc;
        ASSERT_FALSE(d.Interlace);
        // Also keeps the drawing loop below inside the canvas.
        ASSERT_TRUE(d.Left >= 0 && d.Top >= 0 && d.Left + d.Width <= width && d.Top + d.Height <= height)
            << "frame " << f;
        if (f == 0) {
            ASSERT_TRUE(d.Width == width && d.Height == height) << "the first frame is the whole picture";
        }
        for (int y = 0; y < d.Height; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                const uint8_t c = frame.RasterBits[y * d.Width + x];
                // NO_TRANSPARENT_COLOR is -1, which no byte equals, so a frame without a
                // transparent number is drawn whole.
                if (c != control.TransparentColor) {
                    canvas[static_cast<size_t>((d.Top + y) * width + d.Left + x)] = c;
                }
            }
        }
        const long until = shown + control.DelayTime;
        ASSERT_LE(until, PageDue(count)) << "frame " << f << " is shown after the last page's time";
        // Every page whose time falls in this frame's is this frame's picture.
        const ScreenPage* checked = nullptr;  // this frame's canvas is that page
        // Starts at the first page not finished yet and takes each page whose time begins before
        // this frame ends. A page that lasts longer than the frame is compared again with the next
        // one, since it must stay on show for its whole time.
        for (size_t k = next; k < count && PageDue(k) < until; ++k) {
            const ScreenPage& want = page(k);
            // Compares addresses, not contents: a page function that returns the same object again
            // and again costs one comparison per frame.
            if (&want != checked) {
                for (size_t i = 0; i < expected.size(); ++i) {
                    // Maps a canvas pixel back to its game pixel. At scale 2 and width 640, i =
                    // 645 is column 5 of row 1 and so shows game pixel x 2, y 0.
                    const size_t x = i % static_cast<size_t>(width) / static_cast<size_t>(scale);
                    const size_t y = i / static_cast<size_t>(width) / static_cast<size_t>(scale);
                    expected[i] = want[y * kScreenWidth + x];
                }
                ASSERT_TRUE(canvas == expected)
                    << "frame " << f << " (to " << until << " hundredths) shows another picture than page " << k;
                checked = &want;
            }
            // The page is done only when its end, the time the next one is due, lies within this
            // frame.
            if (PageDue(k + 1) <= until) {
                next = k + 1;
            }
        }
        shown = until;
    }
    EXPECT_EQ(shown, PageDue(count)) << "the GIF lasts as long as its pages";
    // Catches a page that was skipped or not shown to its end.
    EXPECT_EQ(next, count);
    DGifCloseFile(gif, &error);
}

TEST(ReplayGif, ReadBackFramesAreTheDisplayPagesInTheGamesColoursAndTime) {
    const ScopedTempDir dir;
    Script s = SinglePc();
    s.seconds = 4;
    WriteData(s);
    const Played p = PlayScript(s, true);
    std::vector<ScreenPage> pages;
    ColourTable colours{};
    tool::PlayHeadless(p.replay, "data", [&](const GameState&, uint32_t) {
        // Copied, because the display goes on to the next frame. The colour table is overwritten
        // each time, so the clip is written with that of the last frame.
        pages.push_back(DisplayPixels());
        colours = CurrentColourTable();
    });
    // Four seconds at about 18.2 pages a second make some 72 pages; the limit makes sure that a
    // real match is compared.
    ASSERT_GE(pages.size(), 60u);
    const tool::GifSummary summary = tool::WriteReplayGif("match.gif", pages, colours, 2);
    EXPECT_EQ(summary.pages, pages.size());
    size_t opaque = 0;
    ExpectGifShowsPages(
        "match.gif", pages.size(), [&](size_t k) -> const ScreenPage& { return pages[k]; }, colours, 2, opaque);
    EXPECT_EQ(opaque, 0u) << "every frame leaves its unchanged pixels transparent";
}

// Small clips of made-up pages: a base picture of the colour numbers
// 0..top-1 and some pixels of row 7 changed on top.
struct GifClipCase {
    std::string name;
    // The base uses the numbers below this one, so with 200 the numbers 200 to 255 appear only
    // where a change puts them.
    int top;
    std::vector<std::vector<int>> changes;  // per page: x, colour, x, colour...
    // Pages in a row that are equal share one frame. The nine still pages of the first case make
    // four: three untouched, four with one change, one with two changes, and the base again.
    size_t frames;
    size_t opaqueFrames;  // after the first
};

TEST(ReplayGif, ClipsOfMadeUpPages) {
    std::vector<int> everyNumber;  // on a base of 0..199, each pixel a new number
    for (int x = 0; x < 256; ++x) {
        // Pixel x gets the number x + 1, the last one 0, so 256 changed pixels use all 256 numbers
        // and none is left to mean transparent. That frame is the one opaque frame of the last
        // case; the page after it goes back to numbers below 200 and has free ones again.
        everyNumber.insert(everyNumber.end(), {x, (x + 1) % 256});
    }
    const std::vector<GifClipCase> cases = {
        // Pages like the one before make no frame of their own.
        {"still pages", 200, {{}, {}, {}, {3, 250}, {3, 250}, {3, 250}, {3, 250}, {3, 250, 9, 251}, {}}, 4, 0},
        // The transparent number is never one a changed pixel takes.
        {"changes to the highest numbers", 200, {{}, {5, 255}, {5, 255, 6, 254}, {5, 0}}, 4, 0},
        {"every number on the page", 256, {{}, {5, 3}, {5, 3}, {5, 4, 100, 9}}, 3, 0},
        {"changes take every number", 200, {{}, everyNumber, {}}, 3, 1},
    };
    for (const GifClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedTempDir dir;
        ColourTable colours{};
        for (size_t i = 0; i < colours.size(); ++i) {
            colours[i] = ColourEntry{static_cast<uint8_t>(i % 64), static_cast<uint8_t>(i / 4),
                                     static_cast<uint8_t>(63 - i % 64)};
        }
        ScreenPage base{};
        for (size_t i = 0; i < base.size(); ++i) {
            base[i] = static_cast<uint8_t>(i % static_cast<size_t>(c.top));
        }
        std::vector<ScreenPage> pages;
        for (const std::vector<int>& change : c.changes) {
            ScreenPage page = base;
            // Takes the list in pairs of x and colour; an empty list leaves the page equal to the
            // base.
            for (size_t i = 0; i + 1 < change.size(); i += 2) {
                page[static_cast<size_t>(7 * kScreenWidth + change[i])] = static_cast<uint8_t>(change[i + 1]);
            }
            pages.push_back(page);
        }
        const tool::GifSummary summary = tool::WriteReplayGif("clip.gif", pages, colours, 3);
        EXPECT_EQ(summary.pages, pages.size());
        EXPECT_EQ(summary.frames, c.frames);
        size_t opaque = 0;
        ExpectGifShowsPages(
            "clip.gif", pages.size(), [&](size_t k) -> const ScreenPage& { return pages[k]; }, colours, 3, opaque);
        EXPECT_EQ(opaque, c.opaqueFrames);
    }
}

// The command as a person runs it, the data in a folder of its own: the
// GIF where it was asked for, and nothing left anywhere for an empty clip.
TEST(ReplayGif, TheCommandWritesTheClipWhereAsked) {
    const ScopedTempDir dir;
    Script s = SinglePc();
    s.seconds = 4;
    WriteData(s);
    const Played p = PlayScript(s, true);
    // The times are in seconds from the start and lie well within the match of 4 seconds.
    const ProgramRun run = RunTool("replay gif " + Quote(p.replay) + " clip.gif --data data --from 1 --to 3");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "clip.gif: ")) << run.out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName("clip.gif", &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_GE(gif->ImageCount, 2);
    DGifCloseFile(gif, &error);

    // The match is over long before 100 s, so no page falls into the range and the command has to
    // fail.
    const ProgramRun empty = RunTool("replay gif " + Quote(p.replay) + " none.gif --data data --from 100 --to 200");
    EXPECT_EQ(empty.status, 1);
    EXPECT_TRUE(Contains(empty.err, "no frame between 100 and 200 s")) << empty.err;
    for (const auto& entry : fs::recursive_directory_iterator(".")) {
        // Tests the start of the name, so a partial file such as "none.gif" with something added
        // would be found as well. The next line catches a temporary file under another name.
        EXPECT_EQ(entry.path().filename().string().rfind("none.gif", 0), std::string::npos) << entry.path();
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

// A picture held longer than one GIF delay can say (655.35 s) goes on in
// frames that change nothing, and the time stays whole.
TEST(ReplayGif, AStillLongerThanOneDelayKeepsItsTime) {
    const ScopedTempDir dir;
    ScreenPage still{};
    ScreenPage moved{};
    // One pixel is enough to make the last page a different picture.
    moved[1234] = 9;
    const size_t count = 12002;  // 659 s still, then one page more
    // Returns one of two objects by reference, so nothing is copied and ExpectGifShowsPages can
    // skip the repeats by their address.
    const auto page = [&](size_t k) -> const ScreenPage& { return k + 1 < count ? still : moved; };
    const ColourTable colours{};
    // This form asks for the pages one at a time; as a list, 12002 pages of 320 by 200 bytes would
    // take about 768 MB.
    const tool::GifSummary summary = tool::WriteReplayGif(
        "still.gif",
        [&](const tool::PageSink& take) {
            for (size_t k = 0; k < count; ++k) {
                take(page(k), colours);
            }
        },
        1);
    EXPECT_EQ(summary.pages, count);
    // The still needs two frames, since 659 s don't fit into one delay of at most 655.35 s, and
    // the moved page is the third.
    EXPECT_EQ(summary.frames, 3u);
    size_t opaque = 0;
    ExpectGifShowsPages("still.gif", count, page, colours, 1, opaque);
}

TEST(ReplayRecording, HowTheMatchEndedIsInTheHeader) {
    const ScopedTempDir dir;
    const std::vector<std::pair<Script, ReplayEnding>> cases = {
        {SinglePc(), ReplayEnding::kMatchTime},
        {EndedByEsc(), ReplayEnding::kEsc},
        {EndedByClose(), ReplayEnding::kWindowClosed},
    };
    for (const auto& [script, ending] : cases) {
        WriteData(script);
        const Played p = PlayScript(script, true);
        const Replay replay = ParseReplay(ReadFile(p.replay), p.replay);
        EXPECT_EQ(replay.header.ending, ending) << script.name;
        // The replay must carry the version this program was built with, and on the next line the
        // settings exactly as they stood in KX.DAT.
        EXPECT_EQ(replay.header.gameVersion, KX_GAME_VERSION);
        EXPECT_EQ(replay.data.config, ReadFile("data/KX.DAT"));
        EXPECT_EQ(replay.data.files.size(), 10u) << "map, tiles, seven fighters' banks, colours";
    }
}

TEST(ReplayRecording, SinglePcMatchCostsAFewKilobytesAMinute) {
    const ScopedTempDir dir;
    Script s = SinglePc();
    s.seconds = 60;
    WriteData(s);
    const Played p = PlayScript(s, true);
    const Replay replay = ParseReplay(ReadFile(p.replay), p.replay);
    // The header and the copy of the data files cost the same however long the match is, so they
    // are taken off and only the recorded minute is measured.
    const size_t headerAndData = kReplayHeaderBytes + EncodeReplayData(replay.data).size();
    EXPECT_LT(fs::file_size(p.replay) - headerAndData, 20u * 1024);
}

TEST(ReplayRecording, AnUnwritableFolderIsOneWarningAndTheMatchPlaysOn) {
    const ScopedTempDir dir;
    const Script s = SinglePc();
    WriteData(s);
    // An ordinary file under the folder's name stops the folder from being made whatever rights
    // the user has, which taking away write permission would not do for root.
    WriteFile("data/replays", "a file where the folder should be");
    testing::internal::CaptureStderr();
    const Played p = PlayScript(s, true);
    const std::string said = testing::internal::GetCapturedStderr();
    // Counting line ends shows that there is one warning for the match and not one for each frame.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("warning: replay: cannot"), std::string::npos) << said;
    EXPECT_FALSE(p.scores.empty());
    EXPECT_EQ(p.status, kExitMatchPlayed);
}

TEST(ReplayRecording, OnlyTheNewestHundredAreKept) {
    const ScopedTempDir dir;
    const Script s = SinglePc();
    WriteData(s);
    fs::create_directory("data/replays");
    // Makes the names 00-00 to 01-43 in minutes and seconds: n = 103 gives 1 and 43.
    for (int n = 0; n < 104; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "data/replays/2020-01-01_00-%02d-%02d.kxr", n / 60, n % 60);
        WriteFile(name, "old");
    }
    WriteFile("data/replays/2020-01-01_00-00-00-2.kxr", "old, second of its second");
    WriteFile("data/replays/notes.txt", "the player's own");
    // With the 104 files above, the -2 file and this new replay there are 106, so the six oldest
    // have to go: 00-00, its -2 companion and 00-01 to 00-04.
    const Played p = PlayScript(s, true);
    size_t kept = 0;
    for (const auto& entry : fs::directory_iterator("data/replays")) {
        kept += entry.path().extension() == ".kxr" ? 1 : 0;
    }
    EXPECT_EQ(kept, 100u);
    EXPECT_TRUE(fs::exists(p.replay));
    EXPECT_TRUE(fs::exists("data/replays/notes.txt"));
    EXPECT_FALSE(fs::exists("data/replays/2020-01-01_00-00-00.kxr"));
    EXPECT_FALSE(fs::exists("data/replays/2020-01-01_00-00-00-2.kxr"));
    EXPECT_TRUE(fs::exists("data/replays/2020-01-01_00-00-06.kxr"));
}

TEST(ReplayRecording, NamesTheGameDidNotWriteAreLeftAloneAndStopNothing) {
    const ScopedTempDir dir;
    const Script s = SinglePc();
    WriteData(s);
    fs::create_directory("data/replays");
    // Each begins like a real replay's name, but what follows the time is not a counter like the
    // -2 in the test above: a number too large for 32 bits, 0, a leading zero, four digits, a
    // minus sign, or nothing.
    const std::vector<std::string> odd = {"2026-01-01_00-00-00-99999999999.kxr", "2026-01-01_00-00-00-0.kxr",
                                          "2026-01-01_00-00-00-02.kxr", "2026-01-01_00-00-00-1000.kxr",
                                          "2026-01-01_00-00-00--5.kxr", "2026-01-01_00-00-00-.kxr"};
    WriteFile("data/replays/2026-01-01_00-00-00.kxr", "old");
    for (const std::string& name : odd) {
        WriteFile("data/replays/" + name, "not the game's");
    }
    const Played p = PlayScript(s, true);
    EXPECT_EQ(p.status, kExitMatchPlayed);
    EXPECT_TRUE(fs::exists(p.replay));
    for (const std::string& name : odd) {
        EXPECT_TRUE(fs::exists("data/replays/" + name)) << name;
    }
}

// Damaged and foreign files: each is one line naming what is wrong, and
// nothing is played.
struct Damage {
    const char* name;
    std::function<void(std::string& bytes)> edit;
    // The text expected right after the file's name and a colon, so a case also checks that the
    // message says which file is meant.
    const char* said;
};

// Rebuilds the whole header instead of patching a byte, so that its check matches again and the
// changed field itself is what the reader sees. The bytes must still be a replay that parses.
void SetHeaderField(std::string& bytes, const std::function<void(ReplayHeader&)>& change) {
    ReplayHeader header = ParseReplay(bytes, "x").header;
    change(header);
    bytes.replace(0, kReplayHeaderBytes, EncodeReplayHeader(header));
}

TEST(ReplayFile, DamagedAndForeignFilesAreOneLineEach) {
    const ScopedTempDir dir;
    const Script s = SinglePc();
    WriteData(s);
    const std::string good = ReadFile(PlayScript(s, true).replay);
    const std::vector<Damage> cases = {
        {"empty", [](std::string& b) { b.clear(); }, "not a kx replay"},
        {"foreign", [](std::string& b) { b = "{MAXPLAYERS=07}\r\n"; }, "not a kx replay"},
        {"cut in the header", [](std::string& b) { b.resize(40); }, "truncated replay (it ends inside its header)"},
        // Older replays mean another match to this game: a trail's stall
        // and a hit between lines play otherwise.
        {"older version", [](std::string& b) { b[8] = 2; },
         "replay of another version (format 2, made by kx " KX_GAME_VERSION "); this kx plays format 3"},
        {"newer version", [](std::string& b) { b[8] = 4; }, "replay of another version (format 4"},
        {"header changed", [](std::string& b) { b[36] ^= 1; }, "damaged replay (its header"},
        {"cut in the data list", [](std::string& b) { b.resize(kReplayHeaderBytes + 30); },
         "truncated replay (it ends inside its list of data files)"},
        {"data list changed", [](std::string& b) { b[kReplayHeaderBytes + 40] ^= 4; },
         "damaged replay (its list of data files does not add up)"},
        {"finished but cut", [](std::string& b) { b.resize(b.size() - 3); }, "truncated replay (it ends at byte"},
        {"a record changed", [](std::string& b) { b[b.size() - 2] ^= 0x40; }, "damaged replay (the block at byte"},
        {"unknown ending", [](std::string& b) { SetHeaderField(b, [](ReplayHeader& h) { h.frames = 1; }); b[45] = 9; },
         "damaged replay (its header"},
        // Forged, checksums and all: a playback would run for hours.
        {"frames no record stands behind",
         [](std::string& b) { SetHeaderField(b, [](ReplayHeader& h) { h.frames = 4294967295u; }); },
         "damaged replay (it tells of 4294967295 frames"},
        {"an end far beyond the records",
         [](std::string& b) {
             uint32_t previous = ParseReplay(b, "x").lastRecordFrame;
             SetHeaderField(b, [](ReplayHeader& h) { h.frames = 4294967000u; });
             ReplayRecord end;
             end.kind = ReplayRecordKind::kEnd;
             end.at.frame = 4294967000u;
             end.ending = ReplayEnding::kMatchTime;
             std::string payload;
             AppendReplayRecord(payload, end, previous);
             b += EncodeReplayBlock(payload, end.at.frame);
         },
         "damaged replay (it tells of 4294967000 frames; no match plays more than"},
        {"a block that goes back",
         [](std::string& b) { b += EncodeReplayBlock("", 3); },
         "damaged replay (the block at byte"},
    };
    for (const Damage& c : cases) {
        std::string bytes = good;
        c.edit(bytes);
        WriteFile("bad.kxr", bytes);
        const std::string said = FatalMessage([] { tool::PlayHeadless("bad.kxr", "data"); });
        EXPECT_NE(said.find(std::string("bad.kxr: ") + c.said), std::string::npos) << c.name << ": " << said;
        EXPECT_EQ(said.find('\n'), std::string::npos) << c.name;
    }
}

// A forged replay: the header and data of a real one, then a trail record
// every 55 frames, the sparsest the reader lets through, up to `frames`.
std::string Sparse(const std::string& real, uint32_t frames, bool finished) {
    const uint32_t dataLength = static_cast<uint8_t>(real[kReplayHeaderBytes]) |
                                static_cast<uint8_t>(real[kReplayHeaderBytes + 1]) << 8 |
                                static_cast<uint8_t>(real[kReplayHeaderBytes + 2]) << 16 |
                                static_cast<uint32_t>(static_cast<uint8_t>(real[kReplayHeaderBytes + 3])) << 24;
    ReplayHeader header = ParseReplay(real, "x").header;
    header.finished = finished;
    header.frames = finished ? frames : 0;
    std::string out = EncodeReplayHeader(header) + real.substr(kReplayHeaderBytes, 8 + dataLength);
    std::string payload;
    uint32_t previous = 0;
    for (uint32_t f = 1;; f += kCheckEveryFrames) {
        ReplayRecord r;
        r.kind = ReplayRecordKind::kTrail;
        r.at.frame = std::min(f, frames);
        r.value = 1;
        AppendReplayRecord(payload, r, previous);
        if (r.at.frame == frames || payload.size() > 4000) {
            out += EncodeReplayBlock(payload, r.at.frame);
            payload.clear();
        }
        if (r.at.frame == frames) {
            return out;
        }
    }
}

uint32_t FramesSaid(const std::string& said) {
    const size_t at = said.find("tells of ");
    return at == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(said.substr(at + 9)));
}

// 300 KB that claim 5.5 million frames: the reader refuses them where they
// pass the longest match, and reads no further.
TEST(ReplayFile, AForgedSparseReplayIsRefusedWhereItPassesTheLongestMatch) {
    const ScopedTempDir dir;
    const Script s = SinglePc();
    WriteData(s);
    const std::string real = ReadFile(PlayScript(s, true).replay);
    const uint32_t most = MostReplayFrames(kReplayLongestMatchSeconds, 0);
    const std::string unfinished = Sparse(real, 5500000, false);
    ASSERT_GT(unfinished.size(), 250000u);
    const std::string said = FatalMessage([&] { ParseReplay(unfinished, "forged.kxr"); });
    EXPECT_NE(said.find("forged.kxr: damaged replay (it tells of "), std::string::npos) << said;
    EXPECT_NE(said.find("no match plays more than " + std::to_string(most) + ")"), std::string::npos) << said;
    EXPECT_GT(FramesSaid(said), most);
    EXPECT_LE(FramesSaid(said), most + kCheckEveryFrames);
    // Finished, its header says so before any block is read.
    const std::string finished = FatalMessage([&] { ParseReplay(Sparse(real, 5500000, true), "forged.kxr"); });
    EXPECT_EQ(FramesSaid(finished), 5500000u) << finished;
    // The longest match itself is read.
    EXPECT_EQ(ParseReplay(Sparse(real, most, true), "long.kxr").header.frames, most);
}

// Within the longest match but beyond its own TIME (20 s): the playback
// refuses it once the game has read TIME, before its first frame. The real
// replay of that match plays.
TEST(ReplayFile, AReplayLongerThanItsMatchTimeIsRefusedBeforeItPlays) {
    const ScopedTempDir dir;
    const Script s = SinglePc();
    WriteData(s);
    const std::string realPath = PlayScript(s, true).replay;
    const std::string real = ReadFile(realPath);
    const uint32_t most = MostReplayFrames(s.seconds, 0);
    EXPECT_LE(ParseReplay(real, "real").header.frames, most);
    for (const bool finished : {true, false}) {
        WriteFile("long.kxr", Sparse(real, 50000, finished));
        uint32_t frames = 99;
        const std::string said = FatalMessage([&] {
            frames = tool::PlayHeadless("long.kxr", "data", [](const GameState&, uint32_t) {}).report.frames;
        });
        EXPECT_TRUE(said.ends_with("/long.kxr: damaged replay (it tells of 50000 frames; its match of 20 seconds "
                                   "plays at most " + std::to_string(most) + ")"))
            << said;
        EXPECT_EQ(frames, 99u);
    }
    EXPECT_EQ(tool::PlayHeadless(realPath, "data").report.firstDifferentCheck, 0u);
}

TEST(ReplayPlayback, AWatchEndsThePlaybackAndNoSoundIsKept) {
    const ScopedTempDir dir;
    const Script s = SinglePc();
    WriteData(s);
    const std::string replay = PlayScript(s, true).replay;
    const tool::HeadlessRun run = tool::PlayHeadless(replay, "data", [](const GameState&, uint32_t frame) {
        if (frame == 100) {
            tool::StopPlayback();
        }
    });
    EXPECT_EQ(run.report.frames, 100u);
    EXPECT_TRUE(MemSounds().empty());
}

// The time left beside a replay is the time of the frame shown, as its
// title's clock is: the game's clock runs on while a watcher waits for the
// match or pauses, and would count down ahead of the picture.
TEST(ReplayPlayback, TheTimeLeftIsTheFrameShownsNotTheClocks) {
    struct Case {
        uint32_t frame;
        int64_t left;
    };
    for (const Case c : {Case{0, 20}, Case{18, 20}, Case{19, 19}, Case{55, 17}, Case{364, 1}, Case{365, 0},
                         Case{9000, 0}}) {
        ViewerReset("a match", 400);
        ViewerFrameStarts(c.frame);
        EXPECT_EQ(ViewerSecondsLeft(20), c.left) << "frame " << c.frame;
    }
    ViewerReset("", 0);
}

TEST(ReplayFile, AChangedMapOrBankIsRefused) {
    const ScopedTempDir dir;
    const Script s = SinglePc();
    WriteData(s);
    const std::string replay = PlayScript(s, true).replay;
    for (const std::string file : {"ARENA.MAP", "FIGHTER3.SPR"}) {
        const std::string path = "data/" + file;
        ASSERT_TRUE(fs::exists(path)) << path;
        const std::string before = ReadFile(path);
        std::string changed = before;
        // Flips one bit in the middle and keeps the length, so a comparison of sizes would not
        // notice.
        changed[changed.size() / 2] ^= 1;
        WriteFile(path, changed);
        EXPECT_EQ(FatalMessage([&] { tool::PlayHeadless(replay, "data"); }),
                  file + " has changed since the replay was recorded; it cannot be played back");
        // Put back before the next round, which would otherwise be refused for this file and not
        // for its own.
        WriteFile(path, before);
    }
}

TEST(ReplayFile, AReplayCutShortPlaysToItsLastWholeBlock) {
    const ScopedTempDir dir;
    const Script s = SinglePc();
    WriteData(s);
    std::string bytes = ReadFile(PlayScript(s, true).replay);
    // As a crash leaves it: never finished, the last block half written.
    SetHeaderField(bytes, [](ReplayHeader& h) {
        // A header marked as finished would have the cut file refused as truncated, as in the case
        // "finished but cut" above. Only an unfinished one is played as far as its whole blocks
        // reach.
        h.finished = false;
        h.ending = ReplayEnding::kNotEnded;
        h.scores.clear();
    });
    bytes.resize(bytes.size() - 20);
    WriteFile("cut.kxr", bytes);
    const tool::HeadlessRun run = tool::PlayHeadless("cut.kxr", "data");
    EXPECT_FALSE(run.replay.header.finished);
    // Most of the 20-second match must still be there to play, not just its first moments.
    EXPECT_GT(run.replay.framesReached, 100u);
    EXPECT_EQ(run.report.frames, run.replay.framesReached + 1);
    EXPECT_EQ(run.report.firstDifferentCheck, 0u);
}

// The other side of a linked match over loopback TCP: it sends its lines
// in the order its side of the exchange does, for a number of frames, and
// then hangs up.
class LoopbackPeer {
public:
    LoopbackPeer(int port, bool peerIsMaster, int frames)
        : thread_([=, this] { Run(port, peerIsMaster, frames); }) {}
    // Waits for the thread, so the peer lives until its conversation is over or it has given up
    // connecting.
    ~LoopbackPeer() { thread_.join(); }
    // The thread holds a pointer to this object, so a copy could not take it over.
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

private:
    void Run(int port, bool peerIsMaster, int frames) {
        int fd = -1;
        // The game opens its port only once the match starts, after this thread has begun. With a
        // pause of 10 ms after each failure, 500 tries wait about five seconds; each uses a new
        // socket, because one whose connect has failed can't be relied on for another attempt.
        for (int tries = 0; tries < 500 && fd < 0; ++tries) {
            fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(fd);
                fd = -1;
                ::usleep(10000);
            }
        }
        if (fd < 0) {
            return;
        }
        const auto send = [&](const std::string& line) { (void)!::write(fd, line.data(), line.size()); };
        // Reads up to the CR that ends a line and ignores what it says. It also returns when the
        // connection closes, so the thread can't hang on a game that has gone.
        const auto receive = [&] {
            char c = 0;
            while (::read(fd, &c, 1) == 1 && c != '\r') {
            }
        };
        for (int f = 0; f < frames; ++f) {
            // For frame 0 this makes "60,90,0,0,0,50", for frame 5 "65,90,0,2,1,45". The values
            // depend on the frame number alone, so each run sends the same lines.
            const std::string own = std::to_string(60 + f % 40) + ",90," + std::to_string(f % 80 < 40 ? 0 : 7) +
                                    "," + std::to_string(f % 3) + "," + (f % 30 == 5 ? "1" : "0") + "," +
                                    std::to_string(f < 50 ? 50 - f : 0) + "\r";
            // The master sends its own line, reads one and sends three more; the other side does
            // the reverse. Both ends wait for whole lines, so with the order mixed up each could
            // wait for the other.
            if (peerIsMaster) {
                send(own);
                receive();
                for (int c = 3; c <= 5; ++c) {
                    // For c = 3 in frame 3 the line is "90,23,14,1,1".
                    send(std::to_string(30 * c) + "," + std::to_string(20 + f % 50) + ",14," +
                         std::to_string(f % 2) + "," + (f % 45 == c ? "1" : "0") + "\r");
                }
            } else {
                receive();
                send(own);
                for (int c = 3; c <= 5; ++c) {
                    receive();
                }
            }
        }
        ::close(fd);
    }
    std::thread thread_;
};

int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0 from the empty initialiser, which asks the system to pick a free one;
    // getsockname then tells which. The socket is closed before the number is returned, so that
    // the game can listen there itself.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

Script LinkedSide(bool master) {
    Script s = SinglePc();
    // The guard set recognises linked scripts by the word these names begin with, and PlayLinked
    // tells the side by the settings file.
    s.name = master ? "linked_master" : "linked_slave";
    s.config = master ? "KX-MASTER.DAT" : "KX-SLAVE.DAT";
    return s;
}

Played PlayLinked(const Script& s, bool record) {
    const int port = FreeLoopbackPort();
    ::setenv("KX_COM1", ("tcp-listen:127.0.0.1:" + std::to_string(port)).c_str(), 1);
    const bool thisIsMaster = s.config == "KX-MASTER.DAT";
    // The peer takes the opposite role and hangs up after 150 frames, about eight seconds. That is
    // less than the 20 seconds of the match, so it ends through the other side and not by time.
    const LoopbackPeer peer(port, !thisIsMaster, 150);
    Played p = PlayScript(s, record);
    ::unsetenv("KX_COM1");
    return p;
}

class LinkedReplay : public testing::TestWithParam<bool> {};

TEST_P(LinkedReplay, EachSidePlaysBackWithoutTheOtherSide) {
    const ScopedTempDir dir;
    const Script s = LinkedSide(GetParam());
    WriteData(s);
    const Played recorded = PlayLinked(s, true);
    ASSERT_FALSE(recorded.replay.empty());
    // By now PlayLinked has waited for the peer to finish and removed KX_COM1, so the other side's
    // lines can come only from the replay.
    const tool::HeadlessRun run = tool::PlayHeadless(recorded.replay, "data");
    EXPECT_EQ(run.replay.header.ending, ReplayEnding::kOtherSide);
    EXPECT_EQ(run.report.scoresText, recorded.scores);
    EXPECT_EQ(run.report.firstDifferentCheck, 0u);
    EXPECT_FALSE(run.report.wentAstray);
    EXPECT_EQ(DisplayHash(), recorded.display);
}

INSTANTIATE_TEST_SUITE_P(Replay, LinkedReplay, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Master" : "Slave"; });

// Linked matches whose other side keeps this side waiting: each is a way
// in which the waits, which a playback never makes, once made the playback
// differ from the match.
Script LinkedAgainstClock(const std::string& name, const ClockPeerScript& peer) {
    Script s;
    s.name = name;
    s.config = "KX-MASTER.DAT";
    s.peer = peer;
    s.peer->ourLinesPerFrame = 4;  // the MASTER's fighter and computer fighters 3..5
    return s;
}

// Keys held and tapped all through a lock-step match over a link with a
// round trip of two ticks: most of them go down while a read waits, some
// while the fighter is dying and cannot use them.
Script SlowLockStep() {
    ClockPeerScript peer;
    peer.lagTicks = 2;
    peer.frames = 400;
    Script s = LinkedAgainstClock("linked_slow_lock_step", peer);
    s.seconds = 60;
    s.trail = "0";
    const int arrows[] = {scan::kRight, scan::kUp, scan::kLeft, scan::kDown};
    for (int64_t t = 3; t < 1100; ++t) {
        Hold(s.keys, t % 3 == 0 ? scan::kSpace : scan::kCtrl, t, t);
        if (t % 40 == 0) {
            Hold(s.keys, arrows[(t / 40) % 4], t, t + 25);
        }
    }
    return s;
}

// A stranger holds the first frame for three seconds while the person taps
// keys; the match forgets those taps.
Script TapsOnTrial() {
    ClockPeerScript peer;
    peer.strangerTicks = 55;
    peer.frames = 120;
    Script s = LinkedAgainstClock("linked_taps_on_trial", peer);
    for (int64_t t = 4; t < 58; t += 3) {
        Hold(s.keys, t % 2 == 0 ? scan::kSpace : scan::kRight, t, t);
        Hold(s.keys, scan::kUp, t + 1, t + 1);
    }
    Hold(s.keys, scan::kLeft, 70, 90);
    return s;
}

// The other side falls silent without hanging up; the match time runs out
// while this side waits for its line.
Script TimeRunsOutInAWait() {
    ClockPeerScript peer;
    peer.silentFrom = 60;
    Script s = LinkedAgainstClock("linked_time_in_a_wait", peer);
    s.seconds = 5;
    Hold(s.keys, scan::kRight, 10, 80);
    Hold(s.keys, scan::kSpace, 50, 51);
    return s;
}

// A trail of two frames over a link of one tick, ended by the match time.
Script TrailEndsByTime() {
    ClockPeerScript peer;
    peer.lagTicks = 1;
    Script s = LinkedAgainstClock("linked_trail_ends_by_time", peer);
    s.seconds = 6;
    s.trail = "2";
    Hold(s.keys, scan::kDown, 5, 40);
    Hold(s.keys, scan::kSpace, 20, 22);
    Hold(s.keys, scan::kLeft, 41, 100);
    return s;
}

// The other side stops for 1.6 s after 30 frames while the person here taps
// Right, Space, Right: the match forgets the taps once the line it waited
// for comes, after the frames held up behind it, whatever the trail.
Script StallWithTaps(const std::string& trail) {
    ClockPeerScript peer;
    peer.lagTicks = 1;
    peer.stallFrom = 30;
    peer.stallTicks = 30;
    peer.stallTaps = {scan::kRight, scan::kSpace, scan::kRight};
    Script s = LinkedAgainstClock("linked_trail_" + trail + "_stall_with_taps", peer);
    s.seconds = 8;
    s.trail = trail;
    Hold(s.keys, scan::kDown, 5, 20);
    return s;
}

// The other side pauses for 1.2 s in a match whose trail follows the lines
// (a network link's default): the trail grows in the wait, shrinks after,
// and the person here holds and taps keys all the while.
Script OtherSidePaused() {
    ClockPeerScript peer;
    peer.lagTicks = 2;
    peer.stallFrom = 40;
    peer.stallTicks = 22;
    Script s = LinkedAgainstClock("linked_trail_other_side_paused", peer);
    s.seconds = 12;
    s.trail = "auto";
    for (int64_t t = 10; t < 200; t += 5) {
        Hold(s.keys, t % 10 == 0 ? scan::kSpace : scan::kCtrl, t, t);
    }
    Hold(s.keys, scan::kLeft, 30, 60);
    Hold(s.keys, scan::kUp, 61, 120);
    return s;
}

// A trail of four frames whose match ends inside the other side's stall:
// by the match time, or by Esc tapped after two other keys.
Script StallEnds(bool byEsc) {
    Script s = StallWithTaps("4");
    s.name = byEsc ? "linked_trail_esc_in_a_stall" : "linked_trail_time_in_a_stall";
    s.peer->stallFrom = 60;
    s.peer->stallTicks = 400;
    if (byEsc) {
        s.peer->stallTaps = {scan::kRight, scan::kSpace, scan::kEsc};
        s.seconds = 60;
    } else {
        s.seconds = 6;
    }
    return s;
}

void PrintTo(const Script& s, std::ostream* out) { *out << s.name; }

std::vector<Script> LinkedWaitScripts() {
    return {SlowLockStep(),      TapsOnTrial(),  TimeRunsOutInAWait(), TrailEndsByTime(),
            StallWithTaps("2"), OtherSidePaused(), StallEnds(false),   StallEnds(true)};
}

class LinkedWaits : public testing::TestWithParam<Script> {
protected:
    ScopedTempDir dir;
};

TEST_P(LinkedWaits, PlayBackAsTheMatchWasPlayed) {
    const Script& s = GetParam();
    WriteData(s);
    const Played recorded = PlayScript(s, true);
    ASSERT_EQ(recorded.fatal, "");
    ASSERT_FALSE(recorded.replay.empty());
    const tool::HeadlessRun run = tool::PlayHeadless(recorded.replay, "data");
    EXPECT_FALSE(run.report.wentAstray);
    EXPECT_EQ(run.report.scoresText, recorded.scores);
    EXPECT_EQ(run.report.firstDifferentCheck, 0u);
    EXPECT_GT(run.report.checksCompared, 1u);
    EXPECT_EQ(run.report.frames, run.replay.header.frames);
    EXPECT_EQ(DisplayHash(), recorded.display);
}

INSTANTIATE_TEST_SUITE_P(Replay, LinkedWaits, testing::ValuesIn(LinkedWaitScripts()),
                         [](const testing::TestParamInfo<Script>& p) { return p.param.name; });

// A stall of the other side, taps made in it, for each trail: the taps the
// match forgot are forgotten in the playback too.
class StallOfTheOtherSide : public testing::TestWithParam<std::string> {
protected:
    ScopedTempDir dir;
};

TEST_P(StallOfTheOtherSide, ThePlaybackForgetsTheTapsTheMatchForgot) {
    const Script s = StallWithTaps(GetParam());
    WriteData(s);
    const Played recorded = PlayScript(s, true);
    ASSERT_EQ(recorded.fatal, "");
    const Replay replay = ParseReplay(ReadFile(recorded.replay), "replay");
    const auto forgotten = std::count_if(replay.records.begin(), replay.records.end(), [](const ReplayRecord& r) {
        return r.kind == ReplayRecordKind::kTapsForgotten;
    });
    ASSERT_EQ(forgotten, 1) << "the stall is one wait of more than a second";
    const tool::HeadlessRun run = tool::PlayHeadless(recorded.replay, "data");
    EXPECT_FALSE(run.report.wentAstray);
    EXPECT_EQ(run.report.scoresText, recorded.scores);
    EXPECT_EQ(run.report.firstDifferentCheck, 0u);
    EXPECT_EQ(run.report.frames, run.replay.header.frames);
    EXPECT_EQ(DisplayHash(), recorded.display);
}

INSTANTIATE_TEST_SUITE_P(Trails, StallOfTheOtherSide, testing::Values("0", "1", "2", "4"),
                         [](const testing::TestParamInfo<std::string>& p) { return "Trail" + p.param; });

TEST(LinkedWaits, TheWatchersTrailSettingHasNoSay) {
    const ScopedTempDir dir;
    const Script s = TrailEndsByTime();
    WriteData(s);
    const Played recorded = PlayScript(s, true);
    ::setenv("KX_LINK_TRAIL", "9", 1);
    tool::HeadlessRun run;
    EXPECT_EQ(FatalMessage([&] { run = tool::PlayHeadless(recorded.replay, "data"); }), "no error");
    ::unsetenv("KX_LINK_TRAIL");
    EXPECT_EQ(run.report.scoresText, recorded.scores);
}

TEST(LinkedWaits, TheMatchTimeRunningOutInAWaitIsTheEnd) {
    const ScopedTempDir dir;
    const Script s = TimeRunsOutInAWait();
    WriteData(s);
    const Played recorded = PlayScript(s, true);
    const Replay replay = ParseReplay(ReadFile(recorded.replay), "replay");
    EXPECT_EQ(replay.header.ending, ReplayEnding::kMatchTime);
    // The other side's 61st line never comes: frame 61 waits for it until
    // the time is up.
    EXPECT_EQ(replay.header.frames, 61u);
}

TEST(LinkedWaits, ARunStoppedBeforeTheFirstGoodLineLeavesNoReplay) {
    const ScopedTempDir dir;
    ClockPeerScript peer;
    peer.strangerTicks = 200;
    Script s = LinkedAgainstClock("stopped_on_trial", peer);
    s.closeAtTick = 30;
    WriteData(s);
    const Played p = PlayScript(s, true);
    EXPECT_EQ(p.fatal, "stopped while waiting for the other side");
    EXPECT_EQ(p.replay, "");
}

// The guard set: matches of the demo data recorded once and kept in
// tests/replays. Every build must play them back to the same scores and
// checkpoints; a change that alters the game on purpose records them anew
// (KX_RECORD_GUARD_SET=tests/replays) in the same commit.
std::vector<Script> GuardScripts() {
    std::vector<Script> scripts = {SinglePc(), Paused(), Cheats(), HotSeat(), EndedByEsc()};
    for (Script& s : scripts) {
        s.seconds = 30;
    }
    for (const Script& s : LinkedWaitScripts()) {
        scripts.push_back(s);
    }
    return scripts;
}

TEST(ReplayGuardSet, RecordedMatchesPlayBackIdentically) {
    const char* renew = std::getenv("KX_RECORD_GUARD_SET");
    const std::string folder = renew != nullptr ? renew : KX_SOURCE_DIR "/tests/replays";
    const ScopedTempDir dir;
    if (renew != nullptr) {
        fs::create_directories(folder);
        std::vector<Script> scripts = GuardScripts();
        scripts.push_back(LinkedSide(true));
        scripts.push_back(LinkedSide(false));
        for (const Script& s : scripts) {
            WriteData(s);
            const Played p = s.name.rfind("linked", 0) == 0 && !s.peer ? PlayLinked(s, true) : PlayScript(s, true);
            fs::copy_file(p.replay, folder + "/" + s.name + ".kxr", fs::copy_options::overwrite_existing);
        }
    }
    WriteData(SinglePc());
    size_t played = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".kxr") {
            continue;
        }
        const tool::HeadlessRun run = tool::PlayHeadless(entry.path().string(), "data");
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(run.replay.header.finished) << name;
        EXPECT_EQ(run.report.scoresText, ScoresText(run.replay.header.scores)) << name;
        EXPECT_EQ(run.report.firstDifferentCheck, 0u) << name;
        EXPECT_EQ(run.report.frames, run.replay.header.frames) << name;
        ++played;
    }
    EXPECT_GE(played, 7u);
}

}  // namespace
}  // namespace kx::test
