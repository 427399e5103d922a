/*
 * Runs EndMatch and compares the KX2.DAT it leaves behind byte for byte. Each test opens with a
 * ScopedTempDir, because the file is named without a directory.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/startup.h"
#include "support/fixture.h"

namespace kx {
namespace {

TEST(EndMatch, WritesEachScoreWithCrLfAndNothingElse) {
    test::ScopedTempDir dir;
    auto game = test::NewGame(3);
    game->players[1].score = 4;
    game->players[2].score = -1;
    game->players[3].score = 0;
    EndMatch(*game);
    EXPECT_EQ(test::ReadFile("KX2.DAT"), std::string("4\r\n-1\r\n0\r\n"));
}

TEST(EndMatch, ExtremeScoresAndNoFighters) {
    test::ScopedTempDir dir;
    auto game = test::NewGame(2);
    game->players[1].score = -32768;
    game->players[2].score = 32767;
    EndMatch(*game);
    EXPECT_EQ(test::ReadFile("KX2.DAT"), std::string("-32768\r\n32767\r\n"));

    auto none = test::NewGame(0);
    EndMatch(*none);
    struct stat st {};
    // A match without fighters still leaves a file, of zero bytes. Asking for the file's status
    // tells an empty file from a missing one.
    ASSERT_EQ(stat("KX2.DAT", &st), 0);
    EXPECT_EQ(st.st_size, 0);
}

TEST(EndMatch, ReplacesAnOldScoreFile) {
    test::ScopedTempDir dir;
    // The old text is longer than the new, so a write that did not cut the file first would leave
    // its tail behind.
    test::WriteFile("KX2.DAT", "old scores that are much longer than the new ones\r\n");
    auto game = test::NewGame(1);
    game->players[1].score = 7;
    EndMatch(*game);
    EXPECT_EQ(test::ReadFile("KX2.DAT"), std::string("7\r\n"));
}

TEST(EndMatch, PendingKillsDoNotCount) {
    test::ScopedTempDir dir;
    auto game = test::NewGame(2);
    // Fighter 1 has a kill of fighter 2 waiting, but only the score field is written, so both
    // lines stay 0.
    PendingKill(*game, 2, 1) = 1;
    EndMatch(*game);
    EXPECT_EQ(test::ReadFile("KX2.DAT"), std::string("0\r\n0\r\n"));
}

}  // namespace
}  // namespace kx
