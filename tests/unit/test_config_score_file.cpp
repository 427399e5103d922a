/*
 * Checks the score text in both directions: EncodeScores writes one decimal line with CR LF per
 * fighter, in fighter order, and DecodeScores gives the numbers back or stops with a fatal error
 * that names the line.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/score_file.h"
#include "support/fixture.h"

namespace kx {
namespace {

TEST(ScoreFile, ScoresComeBackAsWritten) {
    auto game = test::NewGame(3);
    game->players[1].score = 4;
    game->players[2].score = -32768;
    game->players[3].score = 0;
    const std::string bytes = EncodeScores(*game);
    EXPECT_EQ(bytes, "4\r\n-32768\r\n0\r\n");
    EXPECT_EQ(DecodeScores(bytes), (std::vector<int16_t>{4, -32768, 0}));
    // Empty text is valid and means no fighters, unlike an empty line, which is refused below.
    EXPECT_TRUE(DecodeScores("").empty());
}

TEST(ScoreFile, AnythingElseIsRefusedNamingTheLine) {
    // In order: no CR LF at the end, a bare LF, a plus sign, an empty line, a value above 32767, a
    // blank after the digit, and a sign without digits.
    for (const char* bytes : {"4\r\n5", "4\n", "4\r\n+5\r\n", "4\r\n\r\n", "32768\r\n", "1 \r\n", "-\r\n"}) {
        SCOPED_TRACE(bytes);
        EXPECT_NE(test::FatalMessage([&] { DecodeScores(bytes); }).find("KX2.DAT: line"), std::string::npos);
    }
}

}  // namespace
}  // namespace kx
