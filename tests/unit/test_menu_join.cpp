// The joining side against hostile hosts over loopback, what it keeps of
// what arrives, and the one result of a linked match.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "config/asset_files.h"
#include "menu/data_set.h"
#include "menu/link_call.h"
#include "menu/link_talk.h"
#include "menu/match_folder.h"
#include "support/fixture.h"

namespace kx::menu {
namespace {

// ANNA and CARL share F1.SPR, and only DORA uses F4.SPR. A match of fighters 1, 2 and 3 therefore
// reads T.SPR, F1.SPR and F2.SPR, and F4.SPR stands for a real file of the set that the match has
// no use for.
const std::string kConfig =
    "{MAXPLAYERS=04}{PLAYERONE=1}{TIME=90}{TILESET=T.SPR}{MAP=A.MAP}\r\n"
    "[PLAYER.ANNA=1][ANNA.SPRITEFILE=F1.SPR]\r\n"
    "[PLAYER.BERT=2][BERT.SPRITEFILE=F2.SPR]\r\n"
    "[PLAYER.CARL=3][CARL.SPRITEFILE=F1.SPR]\r\n"
    "[PLAYER.DORA=4][DORA.SPRITEFILE=F4.SPR]\r\n";

// A data folder `dir` of four fighters; the arenas are named by the caller.
void WriteDataSet(const std::string& dir, const std::vector<std::string>& arenas) {
    ::mkdir(dir.c_str(), 0755);
    // Each arena is encoded from this one untouched state, so A.MAP, B.MAP and C.MAP differ in
    // name only. The banks get a different number each but the same one in every folder, so host
    // and joining side hold equal banks until a test overwrites one.
    GameState game;
    test::WriteFile(dir + "/KX.DAT", kConfig);
    test::WriteFile(dir + "/T.SPR", test::MarkedBankFile(1));
    test::WriteFile(dir + "/F1.SPR", test::MarkedBankFile(2));
    test::WriteFile(dir + "/F2.SPR", test::MarkedBankFile(3));
    test::WriteFile(dir + "/F4.SPR", test::MarkedBankFile(4));
    for (const std::string& arena : arenas) {
        test::WriteFile(dir + "/" + arena, EncodeMap(game));
    }
}

// Fighter 4 is left out on purpose: the tests count on a match of three that does not read DORA's
// picture.
MatchSettings HostSettings(const std::string& arena) {
    MatchSettings s;
    s.mode = MatchMode::Host;
    s.fighters = {1, 2, 3};
    s.playerOne = 1;
    s.playerTwo = 2;
    s.mapFile = arena;
    s.matchSeconds = 60;
    return s;
}

// The match the host in "host" offers on the given arena.
HostedMatch HostsMatch(const std::string& arena) {
    // The folder names are relative, so a ScopedTempDir and WriteDataSet("host", ...) have to come
    // first. The match is prepared before it is described, since HostedMatchOf is given the match
    // folder. The code has to be the one JoinHost calls with.
    const DataSet set = ReadDataSet("host");
    const MatchSettings settings = HostSettings(arena);
    EXPECT_TRUE(PrepareMatch(set, settings).empty());
    return HostedMatchOf(set, settings, MatchFolderOf(set), 7778, "123456");
}

// Size and hash are taken from the bytes themselves, so an added file is consistent in all but its
// name, and a refusal can't be put down to damaged content.
void AddFile(HostedMatch& match, const std::string& name, const std::string& bytes) {
    match.offer.files.push_back({name, static_cast<long>(bytes.size()), FileHash(bytes)});
    match.bytes[name] = bytes;
}

// The joining side in "join" calls a host serving `match` on loopback;
// `heard` gets every line the host told.
JoinAnswer JoinHost(HostedMatch match, const StopCheck& stop = {}, std::vector<std::string>* heard = nullptr) {
    // Port 0 lets the system choose a free port, which is read back from listener.port for the
    // call below.
    HostListener listener;
    HostListen(listener, "127.0.0.1", 0);
    std::atomic<bool> done{false};
    // The host needs its own thread because CallHost blocks until the exchange ends. The 20 ms
    // turns let the loop notice `done` soon after. `heard` is written here without a lock, so
    // callers read it only after JoinHost has returned and the thread is joined.
    std::thread host([&] {
        while (!done) {
            const HostCall call = TakeCall(listener, match, 20);
            if (heard != nullptr && call.result != CallResult::None) {
                heard->push_back(call.line);
            }
        }
    });
    JoinAnswer answer = CallHost(ReadDataSet("join"), "127.0.0.1:" + std::to_string(listener.port), "123456", stop);
    // Set before the join: the host's loop has no other way to end, and join() would wait forever.
    done = true;
    host.join();
    return answer;
}

// Uses lstat, so a symbolic link to one of the player's own files is not counted, only a file that
// really lies in `dir`. Just the names listed here are looked for; a file of another name, such as
// MINE.MAP, needs its own check.
std::set<std::string> RegularFiles(const std::string& dir) {
    std::set<std::string> names;
    for (const char* name : {"A.MAP", "B.MAP", "C.MAP", "T.SPR", "F1.SPR", "F2.SPR", "F4.SPR", "KX.DAT"}) {
        struct stat info {};
        if (::lstat((dir + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            names.insert(name);
        }
    }
    return names;
}

// Describes a link itself, not its target. The type bits are included, so callers mask with 07777
// to compare permissions. When the path is missing, the expectation fails and the mode returned is
// 0.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode;
}

TEST(JoinHostile, AHostIsRefusedFilesItsMatchDoesNotReadOrTheFrontEndsOwnNames) {
    test::ScopedTempDir dir;
    WriteDataSet("host", {"A.MAP"});
    WriteDataSet("join", {});
    const struct {
        const char* name;
        const char* why;
    } cases[] = {
        {"replays", "keeps for itself"},       // no joined match could record again
        {"kx-menu.cfg", "keeps for itself"},
        {"kx-results.csv", "keeps for itself"},
        {"KX2.DAT", "keeps for itself"},
        {"kx-keys.cfg", "keeps for itself"},
        {"F4.SPR", "which its match does not read"},  // a fighter's that does not play
        {"B.MAP", "which its match does not read"},
        {"run.sh", "which its match does not read"},
    };
    // Every case starts from a fresh, valid match with one file added, so that file alone is the
    // cause of the refusal. The reason must name the file, and nothing may have been written under
    // its name.
    for (const auto& c : cases) {
        HostedMatch match = HostsMatch("A.MAP");
        AddFile(match, c.name, "#!/bin/sh\n");
        const JoinAnswer answer = JoinHost(match);
        EXPECT_FALSE(answer.joined) << c.name;
        EXPECT_NE(answer.why.find(c.why), std::string::npos) << c.name << ": " << answer.why;
        EXPECT_NE(answer.why.find(c.name), std::string::npos) << answer.why;
        EXPECT_FALSE(FileExists(std::string("join/kx-joined/") + c.name)) << c.name;
    }
}

// A host's KX.DAT may name the files the joining side reads (the tile set,
// the fighters' pictures): any name that is no plain name of the folder is
// refused, and the host hears only that its offer was, not a word of what
// this PC has.
TEST(JoinHostile, AHostsDataNamesNoFileOutsideTheFolderAndHearsNothingOfThisPc) {
    test::ScopedTempDir dir;
    WriteDataSet("host", {"A.MAP"});
    WriteDataSet("join", {"A.MAP"});
    // This file exists and is a proper bank, so the line using its full path is refused for the
    // form of the name, not because the file can't be read.
    const std::string realBank = dir.path() + "/join/F2.SPR";
    const std::string lines[] = {
        "{TILESET=/etc/hostname}",
        "{TILESET=../x}",
        "[ANNA.SPRITEFILE=/dev/zero]",
        "[BERT.SPRITEFILE=" + realBank + "]",
        "[CARL.SPRITEFILE=../join/F1.SPR]",
    };
    for (const std::string& line : lines) {
        HostedMatch match = HostsMatch("A.MAP");
        // Set after the host's own: the game takes the last.
        match.offer.configText += line + "\r\n";
        std::vector<std::string> heard;
        const JoinAnswer answer = JoinHost(match, {}, &heard);
        EXPECT_FALSE(answer.joined) << line;
        EXPECT_NE(answer.why.find("no plain file name"), std::string::npos) << line << ": " << answer.why;
        ASSERT_EQ(heard.size(), 1u) << line;
        // Compares everything after the caller's address with the exact text, so any detail of the
        // refusal, such as a path, would fail here. The search is for a colon and a space, which
        // skips the colon before the port.
        EXPECT_EQ(heard[0].substr(heard[0].find(": ")), ": it refused the offer") << heard[0];
        EXPECT_FALSE(FileExists("join/kx-joined/KX.DAT")) << line;
    }
}

TEST(JoinHostile, TheJoinFolderKeepsOnlyWhatTheCurrentMatchReads) {
    test::ScopedTempDir dir;
    WriteDataSet("host", {"A.MAP", "B.MAP", "C.MAP"});
    WriteDataSet("join", {});
    test::WriteFile("host/F2.SPR", test::MarkedBankFile(9));  // the host's BERT differs
    // All three matches join into the same folder. After B.MAP the set must no longer hold A.MAP,
    // and after C.MAP neither of the others. F2.SPR is there each time because the two sides'
    // copies differ; T.SPR and F1.SPR are equal on both and so never appear as received files.
    for (const std::string arena : {"A.MAP", "B.MAP", "C.MAP"}) {
        const JoinAnswer answer = JoinHost(HostsMatch(arena));
        ASSERT_TRUE(answer.joined) << answer.why;
        EXPECT_EQ(RegularFiles("join/kx-joined"), (std::set<std::string>{arena, "F2.SPR", "KX.DAT"})) << arena;
    }
    // What the game and the person keep there stays.
    ::mkdir("join/kx-joined/replays", 0755);
    test::WriteFile("join/kx-joined/replays/one.kxr", "r");
    test::WriteFile("join/kx-joined/kx-0001.png", "p");
    // A file the player put there, under a name a host could send, is
    // the player's: only what the front-end received goes.
    test::WriteFile("join/kx-joined/MINE.MAP", "m");
    // One more match, back on A.MAP, makes the folder be tidied again, now with the player's
    // things in it. C.MAP, received last time, has to go while MINE.MAP stays.
    ASSERT_TRUE(JoinHost(HostsMatch("A.MAP")).joined);
    EXPECT_EQ(RegularFiles("join/kx-joined"), (std::set<std::string>{"A.MAP", "F2.SPR", "KX.DAT"}));
    EXPECT_TRUE(FileExists("join/kx-joined/replays/one.kxr"));
    EXPECT_TRUE(FileExists("join/kx-joined/kx-0001.png"));
    EXPECT_EQ(test::ReadFile("join/kx-joined/MINE.MAP"), "m");
    EXPECT_TRUE(FileExists("join/F2.SPR"));
}

TEST(JoinHostile, AReceivedFileIsPlainDataWhateverItReplaces) {
    test::ScopedTempDir dir;
    WriteDataSet("host", {"A.MAP"});
    WriteDataSet("join", {"A.MAP"});
    test::WriteFile("host/F2.SPR", test::MarkedBankFile(9));
    // The joining side's own BERT is set-uid and executable; the match
    // folder links to it until the host's comes.
    ASSERT_EQ(::chmod("join/F2.SPR", 04755), 0);
    // Kept to show at the end that the bytes went into a new file and not through the link into
    // the player's own.
    const std::string own = test::ReadFile("join/F2.SPR");
    const std::string target = dir.path() + "/join/F2.SPR";
    ::mkdir("join/kx-joined", 0755);
    for (const mode_t mask : {022, 077, 002}) {
        ::unlink("join/kx-joined/F2.SPR");
        // The link is made anew for each mask, because the round before left a regular file in its
        // place. In the first round there is nothing to unlink, and that failure doesn't matter.
        ASSERT_EQ(::symlink(target.c_str(), "join/kx-joined/F2.SPR"), 0);
        // The umask belongs to the whole process, host thread included. It is put back before the
        // first assertion, which could leave the test early and pass the mask on to later ones.
        const mode_t before = ::umask(mask);
        const JoinAnswer answer = JoinHost(HostsMatch("A.MAP"));
        ::umask(before);
        ASSERT_TRUE(answer.joined) << answer.why;
        const mode_t mode = ModeOf("join/kx-joined/F2.SPR");
        EXPECT_TRUE(S_ISREG(mode));
        // Mask 022 gives 0644, 077 gives 0600 and 002 gives 0644. The set-uid and execute bits of
        // the replaced file, 04755, must not carry over.
        EXPECT_EQ(mode & 07777, 0644 & ~mask) << std::oct << mask;
        EXPECT_EQ(test::ReadFile("join/kx-joined/F2.SPR"), test::MarkedBankFile(9));
        EXPECT_EQ(ModeOf("join/F2.SPR") & 07777, 04755u);
        EXPECT_EQ(test::ReadFile("join/F2.SPR"), own);
    }
}

// The whole call has one end, files included: a host that sends each of
// its files a while after the last, each well within a step, reaches it
// however many files it has.
TEST(JoinHostile, FilesSentSlowlyOneByOneEndTheCallAtItsOneDeadline) {
    test::ScopedTempDir dir;
    WriteDataSet("host", {"A.MAP"});
    WriteDataSet("join", {});
    // Bank 7 differs from the host's banks 1, 2 and 3, so the joining side has to ask for all
    // three, and for A.MAP, which it lacks. That makes four files to wait for.
    for (const char* bank : {"T.SPR", "F1.SPR", "F2.SPR"}) {
        test::WriteFile(std::string("join/") + bank, test::MarkedBankFile(7));
    }
    const HostedMatch match = HostsMatch("A.MAP");
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    // A hand-written host on a socket pair, since the real one would send its files without a
    // pause. It follows the exchange from the offer onward; hello and proof of the code are left
    // out because TakeMatch is called directly.
    std::thread host([&] {
        Connection c(ends[0], "the joining side");
        std::string why;
        const MatchOffer& o = match.offer;
        // The config's byte count goes ahead of its text because the text has line breaks of its
        // own, so the receiver can't find its end by lines.
        std::string offer = MatchLine(o) + "\n" + ArenaLine(o.settings.mapFile) + "\nCONFIG " +
                            std::to_string(o.configText.size()) + "\n" + o.configText;
        for (const OfferedFile& f : o.files) {
            offer += FileLine(f) + "\n";
        }
        Send(c, offer + "END\n", why);
        std::vector<std::string> wanted;
        // Collects the names asked for until END; substr(5) cuts off the five characters before
        // each name.
        for (std::string line; ReadLine(c, line, why) && line != "END";) {
            wanted.push_back(line.substr(5));
        }
        for (const std::string& name : wanted) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            const std::string& bytes = match.bytes.at(name);
            // Once the joining side has closed its end the send fails, and the thread stops here
            // rather than sleep through the remaining files.
            if (!Send(c, "DATA " + std::to_string(bytes.size()) + " " + name + "\n" + bytes, why)) {
                return;
            }
        }
        Send(c, "GO 0123456789abcdef0123456789abcdef\n", why);
        std::string line;
        ReadLine(c, line, why);
    });
    Connection c(ends[1], "the host");
    // One deadline for the whole connection. Four files 150 ms apart need 600 ms, so 300 ms runs
    // out midway, although no single wait comes near it.
    c.endMs = NowMs() + 300;
    JoinAnswer answer;
    int gamePort = 0;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(TakeMatch(c, ReadDataSet("join"), answer, gamePort));
    const auto took = std::chrono::steady_clock::now() - started;
    // Closed before the join, so that the host's next send or read fails and its thread ends.
    c.Close();
    host.join();
    EXPECT_NE(answer.why.find("more than its time"), std::string::npos) << answer.why;
    // Below the 600 ms all files would take: a deadline that began again with each file would fail
    // here.
    EXPECT_LT(took, std::chrono::milliseconds(500));
}

TEST(JoinHostile, TheCallStopsAtOnceWhenThePersonSaysSo) {
    test::ScopedTempDir dir;
    WriteDataSet("join", {});
    // A host that takes the connection and says nothing.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and the system picks one; getsockname reads it back for the call.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), size), 0);
    // Listening is enough: the system completes the connection from the backlog without an accept,
    // and the caller then waits for a hello that never comes.
    ASSERT_EQ(::listen(silent, 1), 0);
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size);
    int asked = 0;
    const auto started = std::chrono::steady_clock::now();
    // The stop check says no twice and yes the third time. The count of exactly 3 below shows that
    // it is asked repeatedly during the wait and not again after a yes.
    const JoinAnswer answer = CallHost(ReadDataSet("join"), "127.0.0.1:" + std::to_string(ntohs(address.sin_port)),
                                       "123456", [&asked] { return ++asked >= 3; });
    const auto took = std::chrono::steady_clock::now() - started;
    ::close(silent);
    EXPECT_FALSE(answer.joined);
    EXPECT_TRUE(answer.stopped);
    EXPECT_EQ(answer.why, "the call was stopped");
    EXPECT_EQ(asked, 3);
    EXPECT_LT(took, std::chrono::milliseconds(1000));
}

TEST(JoinedFiles, ARunOfTheCallCutShortLeavesNothingHalfWritten) {
    test::ScopedTempDir dir;
    ::mkdir("kx-joined", 0755);
    test::WriteFile("kx-joined/.received-Ab12Cd", "half");
    test::WriteFile("kx-joined/A.MAP.tmp-x1y2z3", "half");
    test::WriteFile("kx-joined/A.MAP", "kept");
    // The one file listed is A.MAP with its true size, 4 bytes, and hash, so it stays. The two
    // leftovers, a hidden temporary name and a suffixed one, are in no list and go.
    PruneJoinFolder("kx-joined", {{"A.MAP", 4, FileHash("kept")}});
    EXPECT_FALSE(FileExists("kx-joined/.received-Ab12Cd"));
    EXPECT_FALSE(FileExists("kx-joined/A.MAP.tmp-x1y2z3"));
    EXPECT_TRUE(FileExists("kx-joined/A.MAP"));
}

// Both front-ends' ends of one connection, each settling the match.
struct Settled {
    // Keeps its default value when the host hangs up, so such cases look at `join` alone.
    SettledMatch host;
    SettledMatch join;
};

// Leaves name and place unset; the joining side's result gets them when the match is settled.
Standing At(int fighter, int score) {
    Standing s;
    s.fighter = static_cast<int16_t>(fighter);
    s.score = static_cast<int16_t>(score);
    return s;
}

// The score at index k belongs to fighter k + 1, in fighter order and unranked: {-2, 1, 0} gives
// ANNA -2, BERT 1 and CARL 0. An empty list means that no match was played.
MatchOutcome Counted(std::vector<int> scores) {
    MatchOutcome o;
    o.played = !scores.empty();
    for (size_t k = 0; k < scores.size(); ++k) {
        o.standings.push_back(At(static_cast<int>(k) + 1, scores[k]));
    }
    return o;
}

// The two ends talk to each other, so the host's runs on a thread while the joining side's runs
// here. Each writes its own member of `settled`, which is returned only after the thread is
// joined.
Settled Settle(const MatchOutcome& host, const MatchOutcome& join, bool hostHangsUp = false) {
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    Connection hostEnd(ends[0], "the joining side");
    Connection joinEnd(ends[1], "the host");
    Settled settled;
    std::thread hostSide([&] {
        if (hostHangsUp) {
            hostEnd.Close();
        } else {
            settled.host = SettleLinkedMatch(hostEnd, true, host, "host/kx-match", 5000);
        }
    });
    settled.join = SettleLinkedMatch(joinEnd, false, join, "join/kx-joined", 5000);
    hostSide.join();
    return settled;
}

// Undoes the ranking so that scores can be compared whatever the order: BERT 1, CARL 0, ANNA -2
// becomes {-2, 1, 0}. Fighters must be numbered 1 to the count of standings; at() throws for any
// other number, 0 included.
std::vector<int> ScoresByFighter(const std::vector<Standing>& standings) {
    std::vector<int> scores(standings.size());
    for (const Standing& s : standings) {
        scores.at(static_cast<size_t>(s.fighter) - 1) = s.score;
    }
    return scores;
}

// Each test starts after a real join, so join/kx-joined holds the match whose three fighters the
// settling names. `dir` is built before SetUp runs, which puts the relative folders inside the
// temporary one.
class OneResult : public ::testing::Test {
protected:
    void SetUp() override {
        WriteDataSet("host", {"A.MAP"});
        WriteDataSet("join", {});
        ASSERT_TRUE(JoinHost(HostsMatch("A.MAP")).joined);
    }
    test::ScopedTempDir dir;
};

TEST_F(OneResult, TheJoiningSideKeepsTheHostsCountAndSaysItSawOtherwise) {
    // The sides disagree on ANNA, -2 against -10, and on BERT, 1 against 0. Only the host's
    // numbers put BERT alone in first place, so the ranking shows whose count was used.
    const Settled s = Settle(Counted({-2, 1, 0}), Counted({-10, 0, 0}));
    EXPECT_TRUE(s.join.outcome.played);
    EXPECT_EQ(ScoresByFighter(s.join.outcome.standings), (std::vector<int>{-2, 1, 0}));
    // Ranked afresh on the host's count, named as the match names them.
    EXPECT_EQ(s.join.outcome.standings[0].name, "BERT");
    EXPECT_EQ(s.join.outcome.standings[0].place, 1);
    EXPECT_EQ(s.join.outcome.standings[2].name, "ANNA");
    EXPECT_NE(s.join.note.find("saw the match differently"), std::string::npos) << s.join.note;
    EXPECT_EQ(ScoresByFighter(s.join.joinerView), (std::vector<int>{-10, 0, 0}));
    // The host keeps its own and is told the two differ, and how.
    EXPECT_EQ(ScoresByFighter(s.host.outcome.standings), (std::vector<int>{-2, 1, 0}));
    EXPECT_NE(s.host.note.find("saw the match differently"), std::string::npos) << s.host.note;
    EXPECT_EQ(ScoresByFighter(s.host.joinerView), (std::vector<int>{-10, 0, 0}));
}

TEST_F(OneResult, TwoPcsThatSawTheSameSayNothingMore) {
    // With equal counts joinerView stays empty on both ends, so a filled one is itself the sign of
    // a difference.
    const Settled s = Settle(Counted({3, 1, 2}), Counted({3, 1, 2}));
    EXPECT_EQ(ScoresByFighter(s.join.outcome.standings), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(s.join.note, "");
    EXPECT_TRUE(s.join.joinerView.empty());
    EXPECT_TRUE(s.host.joinerView.empty());
    EXPECT_EQ(s.host.note, "");
}

// Three ways to lack a usable count: the host played nothing, closes before sending, or counts two
// fighters where the joined match has three. In each the joining side's own {5, 0, 1} must
// survive, with the cause in the note.
TEST_F(OneResult, WithoutTheHostsCountTheJoiningSideKeepsItsOwnAndSaysWhy) {
    const struct {
        MatchOutcome host;
        bool hangsUp;
        const char* why;
    } cases[] = {
        {Counted({}), false, "the host has no result of this match"},
        {Counted({1, 2, 3}), true, "hung up"},
        {Counted({1, 2}), false, "names 2 fighters, this match 3"},
    };
    for (const auto& c : cases) {
        const Settled s = Settle(c.host, Counted({5, 0, 1}), c.hangsUp);
        EXPECT_EQ(ScoresByFighter(s.join.outcome.standings), (std::vector<int>{5, 0, 1})) << c.why;
        EXPECT_NE(s.join.note.find(c.why), std::string::npos) << s.join.note;
        EXPECT_NE(s.join.note.find("this PC's own count is kept"), std::string::npos) << s.join.note;
    }
}

TEST_F(OneResult, AJoiningSideThatPlayedNoMatchStillKeepsTheHostsCount) {
    // The joining side's own outcome has played false, yet the settled one must say true, because
    // it is taken from the host. The two scores of 4 also check that equal scores share a place.
    const Settled s = Settle(Counted({4, 4, -1}), Counted({}));
    EXPECT_TRUE(s.join.outcome.played);
    EXPECT_EQ(ScoresByFighter(s.join.outcome.standings), (std::vector<int>{4, 4, -1}));
    EXPECT_EQ(s.join.outcome.standings[1].place, 1);  // a shared first place
}

}  // namespace
}  // namespace kx::menu
