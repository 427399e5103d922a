#include <gtest/gtest.h>

#include <string>

#include "menu/league.h"
#include "support/fixture.h"

namespace kx::menu {
namespace {

LeagueLine Line(const std::string& when, const std::string& fighter, bool person, int score, int place) {
    return {when, "hotseat", "ARENA.MAP", 60, fighter, person, score, place, -1, "m" + when};
}

TEST(League, AppendsMatchAfterMatchUnderOneHeading) {
    test::ScopedTempDir dir;
    AppendToLeague(kLeagueFile, {Line("2026-12-14 20:00:00", "ACE", true, 3, 1), Line("2026-12-14 20:00:00", "BOB", false, -1, 2)});
    const std::string first = test::ReadFile(kLeagueFile);
    AppendToLeague(kLeagueFile, {Line("2026-12-14 20:05:00", "ACE", true, 0, 2), Line("2026-12-14 20:05:00", "BOB", false, 2, 1)});
    const std::string both = test::ReadFile(kLeagueFile);
    EXPECT_EQ(both.substr(0, first.size()), first);
    EXPECT_EQ(both.substr(0, both.find('\n')), "date,mode,arena,seconds,fighter,steered by,score,place,played,match");
    EXPECT_EQ(first.substr(first.find('\n') + 1),
              "2026-12-14 20:00:00,hotseat,ARENA.MAP,60,ACE,person,3,1,60,m2026-12-14 20:00:00\n"
              "2026-12-14 20:00:00,hotseat,ARENA.MAP,60,BOB,computer,-1,2,60,m2026-12-14 20:00:00\n");
    EXPECT_EQ(ReadLeague(kLeagueFile).size(), 4u);
    EXPECT_EQ(MatchCount(ReadLeague(kLeagueFile)), 2);
}

TEST(League, ADamagedLastLineDoesNotStopTheNextAppend) {
    test::ScopedTempDir dir;
    AppendToLeague(kLeagueFile, {Line("2026-12-14 20:00:00", "ACE", true, 3, 1)});
    test::WriteFile(kLeagueFile, test::ReadFile(kLeagueFile) + "2026-12-14 20:05:00,hotseat,ARE");
    AppendToLeague(kLeagueFile, {Line("2026-12-14 20:10:00", "ACE", true, 5, 1)});
    const auto lines = ReadLeague(kLeagueFile);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].score, 5);
    EXPECT_NE(test::ReadFile(kLeagueFile).find("ARE\n2026-12-14 20:10:00"), std::string::npos);
}

TEST(League, NamesWithCommasAndQuotesComeBackWhole) {
    LeagueLine l = Line("2026-12-14 20:00:00", "A,\"B\"", false, -32768, 11);
    l.arena = "MY ARENA, 2.MAP";
    LeagueLine back;
    ASSERT_TRUE(ParseLeagueRow(LeagueRow(l), back));
    EXPECT_EQ(back.fighter, l.fighter);
    EXPECT_EQ(back.arena, l.arena);
    EXPECT_EQ(back.score, -32768);
    EXPECT_EQ(back.place, 11);
    EXPECT_FALSE(back.person);
}

TEST(League, DamagedRowsAreRefused) {
    LeagueLine back;
    for (const char* row : {"", "date,mode,arena,seconds,fighter,steered by,score,place",
                            "2026-12-14 20:00:00,hotseat,ARENA.MAP,60,ACE,person,3",
                            "2026-12-14 20:00:00,hotseat,ARENA.MAP,60,ACE,someone,3,1",
                            "2026-12-14 20:00:00,hotseat,ARENA.MAP,60,ACE,person,x,1",
                            "2026-12-14 20:00:00,hotseat,\"ARENA.MAP,60,ACE,person,3,1"}) {
        SCOPED_TRACE(row);
        EXPECT_FALSE(ParseLeagueRow(row, back));
    }
}

TEST(League, TotalsCountMatchesWinsAndScores) {
    const auto totals = LeagueTotals({
        Line("1", "ACE", true, 3, 1), Line("1", "BOB", false, 3, 1), Line("1", "CAT", false, 0, 3),
        Line("2", "ACE", true, 1, 2), Line("2", "BOB", false, 4, 1), Line("2", "CAT", false, 0, 3),
    });
    ASSERT_EQ(totals.size(), 3u);
    EXPECT_EQ(totals[0].fighter, "BOB");
    EXPECT_EQ(totals[0].wins, 2);
    EXPECT_EQ(totals[0].totalScore, 7);
    EXPECT_DOUBLE_EQ(totals[0].averageScore, 3.5);
    EXPECT_EQ(totals[1].fighter, "ACE");
    EXPECT_EQ(totals[1].matches, 2);
    EXPECT_EQ(totals[1].wins, 1);
    EXPECT_EQ(totals[2].wins, 0);
}

TEST(League, ClearingRemovesTheFile) {
    test::ScopedTempDir dir;
    AppendToLeague(kLeagueFile, {Line("1", "ACE", true, 3, 1)});
    ClearLeague(kLeagueFile);
    EXPECT_TRUE(ReadLeague(kLeagueFile).empty());
    ClearLeague(kLeagueFile);
}

}  // namespace
}  // namespace kx::menu
