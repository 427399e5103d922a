/*
 * Checks the league file: CSV lines, one per fighter and match, that are appended, read back and
 * added up. LeagueRow and ParseLeagueRow turn a line into text and back, AppendToLeague and
 * AddToLeague write the lines of a match, and ReadLeague feeds MatchCount and LeagueTotals.
 * AddToLeague returns what went wrong as text, empty when all went well, while ReadLeague throws
 * unless it is given a place for the problem. The file tests work on the relative kLeagueFile, so
 * they make their ScopedTempDir first.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

#include "menu/league.h"
#include "state/errors.h"
#include "support/fixture.h"

namespace kx::menu {
namespace {

// Lines given the same when get the same match name and so count as one match. The played time of
// -1 is unknown; the full time is written for it, so 60 comes out in the rows.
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
    // The broken row has no line end. The next append has to start a new line first, or its good
    // row would be glued to the remains and lost; the broken one is skipped on reading, which
    // leaves two.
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
    // In order: an empty row, the heading, a row without its place, an unknown steerer, a score
    // that is no number and a quote that never closes.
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
    // BOB has 3 + 4 = 7 in two matches, an average of 3.5, and wins both. ACE shares first place
    // in match 1, which counts as a win for each, and is second in match 2.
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

TEST(League, EveryMatchCountsOnceThoughTwoShareTheirSecondModeAndArena) {
    LeagueLine old;
    // A row of eight fields, without played time and match name, is still read; the gaps show as
    // -1 and an empty name.
    ASSERT_TRUE(ParseLeagueRow("2026-12-14 20:00:00,hotseat,ARENA.MAP,60,ACE,person,3,1", old));
    EXPECT_EQ(old.played, -1);
    EXPECT_TRUE(old.match.empty());
    LeagueLine a = Line("2026-12-14 20:00:00", "ACE", true, 3, 1);
    LeagueLine b = a;
    a.match = "aaaa";
    b.match = "bbbb";
    LeagueLine back;
    ASSERT_TRUE(ParseLeagueRow(LeagueRow(a), back));
    EXPECT_EQ(back.match, "aaaa");
    EXPECT_EQ(back.played, 60);
    // The two nameless lines agree in second, mode and arena and count as one match, the two of
    // aaaa as another. b differs from a in its name alone and makes the third.
    EXPECT_EQ(MatchCount({old, old, a, a, b}), 3);
    EXPECT_NE(NewMatchName(), NewMatchName());
}

TEST(League, AFirstPlaceWinsOnlyWithAScoreAboveNothingInAMatchPlayedHalfItsTime) {
    struct Case {
        const char* what;
        int place, score, played;  // of a 60 s match; played -1: a line of before
        bool wins;
    };
    // Half of 60 s is 30, so 29 played seconds are too few and 30 are just enough. Where the
    // played time is unknown, the place and the score decide.
    const Case cases[] = {
        {"first, 3, the whole time", 1, 3, 60, true},
        {"first, 0", 1, 0, 60, false},
        {"first, -2", 1, -2, 60, false},
        {"second, 5", 2, 5, 60, false},
        {"first, 3, Esc after 29 s", 1, 3, 29, false},
        {"first, 3, Esc after 30 s", 1, 3, 30, true},
        {"first, 3, a line of before", 1, 3, -1, true},
    };
    for (const Case& c : cases) {
        LeagueLine l = Line("1", "ACE", true, c.score, c.place);
        l.played = c.played;
        EXPECT_EQ(IsWin(l), c.wins) << c.what;
        EXPECT_EQ(LeagueTotals({l})[0].wins, c.wins ? 1 : 0) << c.what;
        EXPECT_EQ(LeagueTotals({l})[0].matches, 1) << c.what;
    }
}

// A league that is no file: the match is never swallowed, and what is
// wrong is said in a few words.
TEST(League, AFolderAPipeADeviceOrAHugeFileIsRefusedWithWhy) {
    test::ScopedTempDir dir;
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"directory", [] { ::mkdir(kLeagueFile, 0755); }},
        {"named pipe", [] { ::mkfifo(kLeagueFile, 0644); }},
        {"device", [] { ::symlink("/dev/zero", kLeagueFile); }},
        {"16 MB", [] { ::close(::open(kLeagueFile, O_WRONLY | O_CREAT, 0644)); ::truncate(kLeagueFile, 17 << 20); }},
    };
    for (const auto& [kind, make] : cases) {
        SCOPED_TRACE(kind);
        make();
        // Whatever reads the pipe would see what was written into it.
        const int reader = ::open(kLeagueFile, O_RDONLY | O_NONBLOCK);
        std::string problem;
        EXPECT_TRUE(ReadLeague(kLeagueFile, &problem).empty());
        EXPECT_NE(problem.find(kind), std::string::npos) << problem;
        EXPECT_EQ(problem.find(dir.path()), std::string::npos) << "named as in the folder: " << problem;
        EXPECT_THROW(ReadLeague(kLeagueFile), FatalError);
        if (std::string(kind) != "16 MB") {
            const std::string why = AddToLeague(kLeagueFile, {Line("1", "ACE", true, 3, 1)});
            EXPECT_NE(why.find(kind), std::string::npos) << why;
        }
        char byte = 0;
        if (reader >= 0 && std::string(kind) == "named pipe") {
            // With nothing written and no writer left, the read gives 0 or fails; a 1 would mean a
            // byte of the line had been in the pipe.
            EXPECT_LE(::read(reader, &byte, 1), 0) << "a line went into the pipe";
        }
        if (reader >= 0) {
            ::close(reader);
        }
        // Removes a folder as well as a file or pipe, and of the device case just the link, so the
        // next case finds the name free.
        std::system(("rm -rf '" + std::string(kLeagueFile) + "'").c_str());
    }
}

// A full disk: the match's lines go in whole or not at all.
TEST(League, AWriteCutShortIsTakenBackWhole) {
    test::ScopedTempDir dir;
    AppendToLeague(kLeagueFile, {Line("1", "ACE", true, 3, 1)});
    const std::string before = test::ReadFile(kLeagueFile);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Going over the size limit raises SIGXFSZ, which would end the process; with the signal
    // ignored, the write fails with an error that AddToLeague can handle.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = before.size() + 20;  // room for part of one line
    ::setrlimit(RLIMIT_FSIZE, &small);
    // Of the first new row only "2,hotseat,ARENA.MAP," fits into the 20 bytes.
    const std::string why = AddToLeague(kLeagueFile, {Line("2", "ACE", true, 3, 1), Line("2", "BOB", false, 1, 2)});
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(test::ReadFile(kLeagueFile), before);
    AppendToLeague(kLeagueFile, {Line("3", "ACE", true, 3, 1)});
    EXPECT_EQ(MatchCount(ReadLeague(kLeagueFile)), 2);
}

// Front-ends adding at once: one heading, every line whole, every match there.
TEST(League, FrontEndsAddingAtOnceTakeTurns) {
    test::ScopedTempDir dir;
    constexpr int kWriters = 4;
    constexpr int kMatches = 40;
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        // The child leaves by _exit, so it neither runs the rest of the tests nor removes the
        // folder through the destructor of dir while others still write.
        if (pid == 0) {
            for (int k = 0; k < kMatches; ++k) {
                LeagueLine a = Line("2026-12-14 20:00:00", "ACE " + std::string(200, 'x'), true, 3, 1);
                a.match = NewMatchName();
                LeagueLine b = a;
                b.fighter = "BOB";
                if (!AddToLeague(kLeagueFile, {a, b}).empty()) {
                    ::_exit(1);
                }
            }
            ::_exit(0);
        }
        writers.push_back(pid);
    }
    for (const pid_t pid : writers) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string text = test::ReadFile(kLeagueFile);
    EXPECT_EQ(text.find("date,", 1), std::string::npos) << "the heading twice";
    const auto lines = ReadLeague(kLeagueFile);
    // 4 writers with 40 matches of two lines each make 320 lines and 160 matches, which also needs
    // match names that differ between processes.
    EXPECT_EQ(lines.size(), 2u * kWriters * kMatches);
    EXPECT_EQ(MatchCount(lines), kWriters * kMatches);
}

TEST(League, ClearingRemovesTheFile) {
    test::ScopedTempDir dir;
    AppendToLeague(kLeagueFile, {Line("1", "ACE", true, 3, 1)});
    ClearLeague(kLeagueFile);
    // A missing file reads as an empty league without throwing, and clearing it again is no error.
    EXPECT_TRUE(ReadLeague(kLeagueFile).empty());
    ClearLeague(kLeagueFile);
}

}  // namespace
}  // namespace kx::menu
