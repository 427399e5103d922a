/*
 * Checks the text lines that two linked menus exchange, mostly by round trip and by damage. A line
 * is built by its writer and read back by its parser, which returns false for a line it refuses;
 * broken lines are then given to the same parser. AnOffer supplies the settings that both match
 * line tests start from. File names and match codes are judged by plain yes or no checks.
 */
#include <gtest/gtest.h>

#include <string>

#include "menu/link_offer.h"

namespace kx::menu {
namespace {

// Gives most fields a value that stands out, so a field dropped on the way shows up in the
// comparison. popUps is left at its default, which lets the round trip also prove that an unset
// flag arrives as false.
MatchOffer AnOffer() {
    MatchOffer o;
    o.gamePort = 7778;
    o.configFighters = 7;
    o.settings.mode = MatchMode::Host;
    o.settings.fighters = {1, 3, 6};
    o.settings.playerOne = 3;
    o.settings.playerTwo = 6;
    o.settings.mapFile = "MY_ARENA.MAP";
    o.settings.matchSeconds = 90;
    o.settings.difficulty = 4;
    o.settings.bloodGore = 2;
    o.settings.grassDirt = true;
    o.settings.coop = true;
    return o;
}

TEST(MenuLink, TheMatchLineCarriesEverySetting) {
    const MatchOffer sent = AnOffer();
    MatchOffer got;
    got.settings.mapFile = sent.settings.mapFile;  // comes on the arena line
    std::string why;
    ASSERT_TRUE(ParseMatchLine(MatchLine(sent), got, why)) << why;
    EXPECT_EQ(got.gamePort, 7778);
    EXPECT_EQ(got.configFighters, 7);
    EXPECT_EQ(got.settings.fighters, sent.settings.fighters);
    EXPECT_EQ(got.settings.playerOne, 3);
    EXPECT_EQ(got.settings.playerTwo, 6);
    EXPECT_EQ(got.settings.matchSeconds, 90);
    EXPECT_EQ(got.settings.difficulty, 4);
    EXPECT_EQ(got.settings.bloodGore, 2);
    EXPECT_TRUE(got.settings.grassDirt);
    EXPECT_FALSE(got.settings.popUps);
    EXPECT_TRUE(got.settings.coop);
    EXPECT_EQ(got.settings.mode, MatchMode::Host);
}

TEST(MenuLink, AMatchLineOutOfItsRangesIsRefused) {
    const std::string good = MatchLine(AnOffer());
    // Each pair turns one piece of a good line into a bad one. The left texts must match the
    // spelling and order MatchLine writes, blanks included. The port 70000 lies past 65535, the
    // largest port there is.
    const std::pair<std::string, std::string> damage[] = {
        {"fighters=1,3,6", "fighters=1,8"},       // a slot the host's KX.DAT has not
        {"fighters=1,3,6", "fighters=3,1,6"},     // not rising
        {"fighters=1,3,6", "fighters=3"},         // one fighter cannot be linked
        {"port=7778", "port=70000"},
        {"time=90", "time=0"},
        {"time=90", "time=-5"},
        {"gore=2", "gore=100"},
        {"coop=1", "coop=2"},
        {"MATCH ", "MATCHES "},
        {" one=3", " one=3 one=4"},               // said twice
        {" two=6", ""},                           // missing
    };
    for (const auto& [from, to] : damage) {
        std::string line = good;
        // If a left text is no longer in the line, find gives npos and replace throws, so a
        // changed spelling fails the test instead of trying an undamaged line.
        line.replace(line.find(from), from.size(), to);
        MatchOffer got;
        std::string why;
        EXPECT_FALSE(ParseMatchLine(line, got, why)) << line;
        EXPECT_FALSE(why.empty()) << line;
    }
}

TEST(MenuLink, OnlyPlainNamesOfDataFilesMayBeReceived) {
    // The flag says whether the name is accepted. The last entry shows that a reserved name is
    // compared as a whole: REPLAYS is refused in either case of letters, but REPLAYS.MAP passes.
    const std::pair<const char*, bool> names[] = {
        {"ARENA.MAP", true},    {"MY ARENA.MAP", false}, {"f-1_b.spr", true},
        {"", false},            {".", false},           {"..", false},
        {"../KX.DAT", false},   {"a/b", false},         {"/etc/passwd", false},
        {".hidden", false},     {"a..b", false},        {"KX.DAT", false},
        {"kx2.dat", false},     {"kx-menu.cfg", false}, {"kx-results.csv", false},
        {"a{b", false},         {"a\\b", false},        {"tab\there", false},
        {"replays", false},     {"REPLAYS", false},     {"kx-joined", false},
        {"kx-keys.cfg", false}, {"A.MAP.tmp-x1y2z3", false}, {"REPLAYS.MAP", true},
    };
    for (const auto& [name, ok] : names) {
        EXPECT_EQ(IsReceivableName(name), ok) << name;
    }
    EXPECT_FALSE(IsReceivableName(std::string(101, 'A')));
}

TEST(MenuLink, AFileLineIsHeldToTheReadersLimits) {
    const OfferedFile file{"TILES.SPR", 4169, FileHash("pictures")};
    OfferedFile got;
    std::string why;
    ASSERT_TRUE(ParseFileLine(FileLine(file), got, why)) << why;
    EXPECT_EQ(got.name, "TILES.SPR");
    EXPECT_EQ(got.size, 4169);
    EXPECT_EQ(got.hash, file.hash);
    // One thing is wrong in each: a size one byte over the limit, a path as name, a hash two
    // characters short, a hash of letters that are no hex digits, a negative size, no name.
    const std::string lines[] = {
        "FILE " + std::to_string(kMaxOfferedBytes + 1) + " " + file.hash + " BIG.SPR",
        "FILE 10 " + file.hash + " ../../.bashrc",
        "FILE 10 " + file.hash.substr(2) + " A.SPR",
        "FILE 10 " + std::string(64, 'G') + " A.SPR",
        "FILE -1 " + file.hash + " A.SPR",
        "FILE 10 " + file.hash,
    };
    for (const std::string& line : lines) {
        EXPECT_FALSE(ParseFileLine(line, got, why)) << line;
    }
}

TEST(MenuLink, AResultLineCarriesEveryScoreOrNone) {
    // Both ends of int16_t must survive the trip. Further down, 32768 and -32769 lie one step
    // outside them and are refused.
    const std::vector<int16_t> scores = {-32768, 0, 7, 32767};
    bool played = false;
    std::vector<int16_t> got;
    std::string why;
    ASSERT_TRUE(ParseResultLine(ResultLine(true, scores), played, got, why)) << why;
    EXPECT_TRUE(played);
    EXPECT_EQ(got, scores);
    ASSERT_TRUE(ParseResultLine(ResultLine(false, scores), played, got, why));
    EXPECT_FALSE(played);
    for (const char* line : {"RESULT", "RESULT ", "RESULT 1 x", "RESULT 32768", "RESULT -32769", "RESULT 1  2",
                             "RESULT 1 ", "RESULT --1", "RESULT +1", "RESULTS 1", "RESULT NONE 1"}) {
        EXPECT_FALSE(ParseResultLine(line, played, got, why)) << line;
    }
}

TEST(MenuLink, TheFirstLineNamesTheVersion) {
    int version = 0;
    ASSERT_TRUE(ReadHello(HelloLine(), version));
    EXPECT_EQ(version, kMenuVersion);
    // A line spelt out by hand pins the format: if HelloLine and ReadHello changed together, the
    // round trip above would still pass.
    EXPECT_TRUE(ReadHello("KX-MENU 2", version));
    EXPECT_EQ(version, 2);
    for (const char* line : {"KX-MENU", "KX-MENU x", "SSH-2.0-OpenSSH", "KX-MENU 12345", ""}) {
        EXPECT_FALSE(ReadHello(line, version)) << line;
    }
}

TEST(MenuLink, MatchCodesAreSixFreshDigits) {
    const std::string a = NewMatchCode();
    EXPECT_TRUE(IsMatchCode(a));
    bool differs = false;
    // Two draws may be equal by chance, as six digits give only a million codes. The test
    // therefore fails only if five further codes in a row all equal the first.
    for (int k = 0; k < 5 && !differs; ++k) {
        differs = NewMatchCode() != a;
    }
    EXPECT_TRUE(differs);
    for (const char* code : {"12345", "1234567", "12345a", ""}) {
        EXPECT_FALSE(IsMatchCode(code)) << code;
    }
}

}  // namespace
}  // namespace kx::menu
