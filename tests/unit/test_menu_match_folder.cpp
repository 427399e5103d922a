/*
 * Checks the way from a data folder to a match ready to play, on real files. ReadDataSet reads the
 * folder into a DataSet with its first settings, and PrepareMatch writes the chosen match into a
 * folder beside the data and returns the problems it found, none when the match can start. Other
 * tests cover the folder for watched matches, the search for the game, the remembered settings and
 * the fitting of people to fighters. The tests with files use relative names, so ScopedTempDir has
 * to come first and WriteDataSet before ReadDataSet.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "config/asset_files.h"
#include "config/fighter_entries.h"
#include "config/global_options.h"
#include "menu/data_set.h"
#include "menu/match_folder.h"
#include "menu/remembered.h"
#include "menu/run_match.h"
#include "state/errors.h"
#include "support/fixture.h"

namespace kx::menu {
namespace {

// The tests lean on its details: three fighters, PLAYERONE=2, 90 seconds, and weapons that differ
// in DELAY, EXPLODE and FREEZE. One test compares the file with this text to the byte, line ends
// included.
const std::string kConfig =
    "Three fighters. {MAXPLAYERS=03}{PLAYERONE=2}{TIME=90}{TILESET=T.SPR}{MAP=A.MAP}{DIFFICULTY=02}\r\n"
    "{BLOODGORE=01}{GRASSDIRT=1}{EXPLODETILE=37,40}\r\n"
    "[PLAYER.ANNA=1][ANNA.SPRITEFILE=F.SPR][ANNA.SPEED=2][ANNA.WEAPONDATA=DELAY:3][ANNA.WEAPONDATA=SPEED:5]\r\n"
    "[PLAYER.BERT=2][BERT.SPRITEFILE=F.SPR][BERT.SPEED=5][BERT.WEAPONDATA=EXPLODE:2][BERT.WEAPONDATA=SPEED:5]\r\n"
    "[PLAYER.CARL=3][CARL.SPRITEFILE=F.SPR][CARL.WEAPONDATA=FREEZE:1][CARL.WEAPONDATA=DELAY:40][CARL.WEAPONDATA=SPEED:5]\r\n";

// A data folder of three fighters and two arenas in the current directory.
void WriteDataSet() {
    GameState game;
    test::WriteFile("KX.DAT", kConfig);
    SpriteBank bank{};
    // The first pixel of 7 is what the data set's test looks for in a fighter's picture.
    PutPicture(bank, kPoseDown, PicturePixels{7});
    test::WriteFile("T.SPR", EncodePictureBank(bank));
    test::WriteFile("F.SPR", EncodePictureBank(bank));
    test::WriteFile("A.MAP", EncodeMap(game));
    test::WriteFile("b.map", EncodeMap(game));
    test::WriteFile("GRADIENT.PAL", EncodePalette(ColourTable{}));
}

// Puts a written KX.DAT through the game's own readers, so tests compare the values a game gets
// and not the text. The text has to be in configText first, and the entries come last, after the
// tables made for them.
std::unique_ptr<GameState> ReadMatchFile(const std::string& file) {
    auto game = std::make_unique<GameState>();
    game->configText = test::ReadFile(file);
    ApplyGlobalOptions(*game);
    CreateFighterTables(*game);
    ReadFighterEntries(*game);
    return game;
}

TEST(MatchFolder, TheDataSetReadsAsAPlayerChoosesFromIt) {
    test::ScopedTempDir dir;
    WriteDataSet();
    const DataSet set = ReadDataSet(".");
    ASSERT_EQ(set.fighters.size(), 3u);
    EXPECT_EQ(set.fighters[1].name, "BERT");
    EXPECT_EQ(set.fighters[1].speed, 5);
    // The words come from the WEAPONDATA entries: DELAY:3 reads as rapid fire and DELAY:40 as very
    // slow shots, and BERT, who has no DELAY, counts as rapid too. EXPLODE and FREEZE add their
    // part after a comma, while SPEED:5, which all three have, adds nothing.
    EXPECT_EQ(set.fighters[0].weapon, "rapid fire");
    EXPECT_EQ(set.fighters[1].weapon, "rapid fire, blast of 2 cells");
    EXPECT_EQ(set.fighters[2].weapon, "very slow shots, freezes");
    EXPECT_TRUE(set.fighters[0].pictureLoaded);
    EXPECT_EQ(set.fighters[0].picture[0], 7);
    // Both endings are found, in capitals or not, and the names keep the spelling they have on
    // disk.
    EXPECT_EQ(set.maps, (std::vector<std::string>{"A.MAP", "b.map"}));
    EXPECT_EQ(set.settings.mode, MatchMode::SinglePc);
    EXPECT_EQ(set.settings.playerOne, 2);
    EXPECT_EQ(set.settings.matchSeconds, 90);
    EXPECT_EQ(set.settings.fighters, (std::vector<int>{1, 2, 3}));
}

TEST(MatchFolder, TheMatchIsWrittenBesideTheDataSetWhichStaysAsItWas) {
    test::ScopedTempDir dir;
    WriteDataSet();
    const DataSet set = ReadDataSet(".");
    MatchSettings s = set.settings;
    s.mode = MatchMode::HotSeat;
    s.fighters = {2, 3};
    s.playerOne = 3;
    s.playerTwo = 2;
    s.mapFile = "b.map";
    EXPECT_EQ(PrepareMatch(set, s), std::vector<std::string>{});
    EXPECT_EQ(test::ReadFile("KX.DAT"), kConfig);
    auto game = ReadMatchFile("kx-match/KX.DAT");
    // The fighters taking part are numbered afresh from 1: of slots 2 and 3, BERT becomes 1 and
    // CARL 2. So playerOne, chosen as 3, is written as 2, and playerTwo, chosen as 2, as 1.
    EXPECT_EQ(game->maxPlayers, 2);
    EXPECT_EQ(game->playerOne, 2);
    EXPECT_EQ(game->playerTwo, 1);
    EXPECT_EQ(game->tookGame, 1);
    EXPECT_EQ(game->mapFile, "b.map");
    EXPECT_EQ(game->players[1].speed, 5);
    EXPECT_EQ(test::ReadFile("kx-match/b.map"), test::ReadFile("b.map"));
    // Played twice, the folder is made afresh.
    EXPECT_EQ(PrepareMatch(set, s), std::vector<std::string>{});
}

TEST(MatchFolder, WhatKxWouldRefuseIsToldBeforeTheMatch) {
    test::ScopedTempDir dir;
    WriteDataSet();
    const DataSet set = ReadDataSet(".");
    MatchSettings s = set.settings;
    s.mapFile = "GONE.MAP";
    auto problems = PrepareMatch(set, s);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("GONE.MAP"), std::string::npos) << problems[0];
    // Starts again from the good settings, so the missing map does not count among the problems of
    // this case.
    s = set.settings;
    s.matchSeconds = 0;
    problems = PrepareMatch(set, s);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("time"), std::string::npos) << problems[0];
    ::unlink("F.SPR");
    // The set was read while F.SPR was still there, so PrepareMatch has to look at the disk again.
    // All three fighters use that file, so the number of problems is left open.
    problems = PrepareMatch(set, set.settings);
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems[0].find("F.SPR"), std::string::npos) << problems[0];
}

// A match watched brings its own KX.DAT: the folder it plays in links the
// data files and keeps no KX.DAT of a match before, and neither it nor
// the match folder takes the other in as data.
TEST(MatchFolder, AWatchedMatchPlaysBesideTheDataFilesAlone) {
    test::ScopedTempDir dir;
    WriteDataSet();
    const DataSet set = ReadDataSet(".");
    const std::string watched = PrepareWatchFolder(set);
    EXPECT_EQ(watched, set.dir + "/kx-watched");
    EXPECT_EQ(test::ReadFile("kx-watched/A.MAP"), test::ReadFile("A.MAP"));
    // lstat looks at the entry itself: a link that leads nowhere would be missing to stat but
    // still counts here.
    struct stat info {};
    EXPECT_NE(::lstat("kx-watched/KX.DAT", &info), 0) << "the data set's own KX.DAT is not the match's";
    // Left as a watched match would leave them; preparing the folder again has to clear both away.
    test::WriteFile("kx-watched/KX.DAT", "the last match watched");
    test::WriteFile("kx-watched/KX2.DAT", "1\r\n");
    EXPECT_EQ(PrepareWatchFolder(set), watched);
    EXPECT_NE(::lstat("kx-watched/KX.DAT", &info), 0);
    EXPECT_NE(::lstat("kx-watched/KX2.DAT", &info), 0);
    EXPECT_EQ(PrepareMatch(set, set.settings), std::vector<std::string>{});
    EXPECT_NE(::lstat("kx-match/kx-watched", &info), 0);
    EXPECT_NE(::lstat("kx-watched/kx-match", &info), 0);
}

// A second front-end in the same data folder plays in a folder of its own
// and never links the first one's folders in as data.
TEST(MatchFolder, AFolderInUseByAnotherFrontEndIsLeftToIt) {
    test::ScopedTempDir dir;
    WriteDataSet();
    const DataSet set = ReadDataSet(".");
    ::mkdir("kx-match", 0755);
    // Plays the other front-end. A flock belongs to the open file and not to the process, so this
    // lock also keeps out a second open of the folder made by this same program.
    const int other = ::open("kx-match", O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(PrepareMatch(set, set.settings), std::vector<std::string>{});
    EXPECT_EQ(MatchFolderOf(set), set.dir + "/kx-match-2");
    // ReadFile gives an empty text for a file that is not there, so this tells that no match was
    // written into the locked folder.
    EXPECT_TRUE(test::ReadFile("kx-match/KX.DAT").empty());
    EXPECT_FALSE(test::ReadFile("kx-match-2/KX.DAT").empty());
    struct stat info {};
    EXPECT_NE(::lstat("kx-match-2/kx-match", &info), 0);
    EXPECT_NE(::lstat("kx-match-2/kx-results.csv", &info), 0);
    ::close(other);
    // Kept while this one runs, though the first is free again.
    EXPECT_EQ(MatchFolderOf(set), set.dir + "/kx-match-2");
}

// The game is never a file of the match folder (which links the data
// folder's files, and in a joined match what the host sent).
TEST(FindGame, ABareNameIsLookedForOnThePathsAbsoluteFoldersOnly) {
    test::ScopedTempDir dir;
    ::mkdir("bin", 0755);
    // Two programs of one name, so the path that comes back tells which of them was taken.
    for (const char* file : {"kx", "bin/kx"}) {
        test::WriteFile(file, "#!/bin/sh\n");
        ::chmod(file, 0755);
    }
    const std::string bin = dir.path() + "/bin";
    const char* savedPath = std::getenv("PATH");
    // Copied before the cases run, as setenv may make the pointer from getenv invalid.
    const std::string oldPath = savedPath != nullptr ? savedPath : "";
    struct Case {
        const char* game;
        std::string path;
        std::string found;  // empty: refused
    };
    // In the first case the dot, the relative bin and the empty entry are passed over, and only
    // the absolute folder counts; the second has no such folder and is refused. A name with a
    // slash does not use PATH and is resolved from the current folder.
    const Case cases[] = {
        {"kx", ".:bin::" + bin, bin + "/kx"},
        {"kx", ".:bin:", ""},
        {"./kx", "", dir.path() + "/kx"},
        {"bin/kx", "", bin + "/kx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.game) + " with PATH=" + c.path);
        ::setenv("KX_GAME", c.game, 1);
        ::setenv("PATH", c.path.c_str(), 1);
        if (c.found.empty()) {
            EXPECT_NE(test::FatalMessage([] { FindGame(); }).find("KX_GAME"), std::string::npos);
        } else {
            EXPECT_EQ(FindGame(), c.found);
        }
    }
    ::setenv("PATH", oldPath.c_str(), 1);
    ::unsetenv("KX_GAME");
    // With KX_GAME unset the path must be absolute as well, since a relative one would change its
    // meaning in another folder.
    EXPECT_EQ(FindGame().front(), '/');
}

TEST(Remembered, AFileThatIsNoFileIsToldNotRead) {
    test::ScopedTempDir dir;
    // Each label is also the text the problem must contain. Opening a pipe without a writer would
    // block and /dev/zero has no end, so the kind must be known before any reading. The link is
    // judged by what it leads to, and 17 << 20 bytes is just over the 16 MB limit.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"directory", [] { ::mkdir(kRememberedFile, 0755); }},
        {"named pipe", [] { ::mkfifo(kRememberedFile, 0644); }},
        {"character device", [] { ::symlink("/dev/zero", kRememberedFile); }},
        {"16 MB", [] { ::close(::open(kRememberedFile, O_WRONLY | O_CREAT, 0644)); ::truncate(kRememberedFile, 17 << 20); }},
    };
    for (const auto& [kind, make] : cases) {
        SCOPED_TRACE(kind);
        make();
        std::string problem;
        EXPECT_EQ(ReadRemembered(kRememberedFile, problem), "");
        EXPECT_NE(problem.find(kind), std::string::npos) << problem;
        // Works for all four kinds; on the link rm removes the link itself and not the device.
        std::system(("rm -rf '" + std::string(kRememberedFile) + "'").c_str());
    }
    std::string problem;
    EXPECT_EQ(ReadRemembered(kRememberedFile, problem), "");
    EXPECT_EQ(problem, "") << "no file yet is no problem";
    ::mkdir(kRememberedFile, 0755);
    // WriteRemembered returns the problem as text, and an empty text when the file was written.
    EXPECT_NE(WriteRemembered(kRememberedFile, "time=5\n"), "");
    ::rmdir(kRememberedFile);
    EXPECT_EQ(WriteRemembered(kRememberedFile, "time=5\n"), "");
    EXPECT_EQ(ReadRemembered(kRememberedFile, problem), "time=5\n");
}

TEST(Remembered, TheLastSettingsComeBackWhereTheyStillFit) {
    test::ScopedTempDir dir;
    WriteDataSet();
    const DataSet set = ReadDataSet(".");
    MatchSettings last = set.settings;
    last.mode = MatchMode::HotSeat;
    last.fighters = {1, 3};
    last.playerOne = 3;
    last.playerTwo = 1;
    last.mapFile = "b.map";
    last.matchSeconds = 45;
    last.coop = true;
    MatchSettings back = set.settings;
    std::string address;
    ApplyRemembered(EncodeRemembered(last, "192.0.2.7"), set, back, address);
    // Comparing the encoded texts covers whatever EncodeRemembered writes, the address included.
    EXPECT_EQ(EncodeRemembered(back, address), EncodeRemembered(last, "192.0.2.7"));

    std::string gone = EncodeRemembered(last, "");
    // The 5 and the 12 are the lengths of the texts replaced. No x.map and no fighter 9 exist in
    // this data set.
    gone.replace(gone.find("b.map"), 5, "x.map");
    gone.replace(gone.find("fighters=1,3"), 12, "fighters=1,9");
    back = set.settings;
    ApplyRemembered(gone, set, back, address);
    // A map that is gone leaves the one already in the settings. Fighters are sifted one by one: 9
    // drops out and 1 stays.
    EXPECT_EQ(back.mapFile, "A.MAP");
    EXPECT_EQ(back.fighters, (std::vector<int>{1}));
}

TEST(FitPeople, EachPersonSteersAFighterThatTakesPart) {
    struct Case {
        MatchMode mode;
        std::vector<int> fighters;
        int one, two, wantOne, wantTwo;
    };
    // 0 means that nobody steers. On a single PC player two is cleared and player one may stay 0,
    // but a 1 that takes no part becomes 2, the first who does. In hot seat both need a fighter: 0
    // and 0 become 2 and 3, and when both want 3 the second gets 2. With only fighter 5 there is
    // none left for player two, who gets 0.
    const Case cases[] = {
        {MatchMode::SinglePc, {2, 3}, 3, 2, 3, 0},
        {MatchMode::SinglePc, {2, 3}, 0, 0, 0, 0},
        {MatchMode::SinglePc, {2, 3}, 1, 0, 2, 0},
        {MatchMode::HotSeat, {2, 3}, 0, 0, 2, 3},
        {MatchMode::HotSeat, {2, 3}, 3, 3, 3, 2},
        {MatchMode::Host, {1, 4}, 4, 1, 4, 1},
        {MatchMode::HotSeat, {5}, 5, 1, 5, 0},
    };
    for (const Case& c : cases) {
        MatchSettings s;
        s.mode = c.mode;
        s.fighters = c.fighters;
        s.playerOne = c.one;
        s.playerTwo = c.two;
        FitPeople(s);
        EXPECT_EQ(s.playerOne, c.wantOne);
        EXPECT_EQ(s.playerTwo, c.wantTwo);
    }
}

}  // namespace
}  // namespace kx::menu
