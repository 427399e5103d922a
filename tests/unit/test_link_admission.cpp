#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/memory/memory_backend.h"
#include "platform/port/code_proof.h"
#include "platform/port/link_admission.h"
#include "support/seal_pair.h"

namespace kx {
namespace {

// Tries the text as IPv4 first, then as IPv6. Text that is neither records a test failure and
// yields the zeroed storage, whose family is then AF_UNSPEC, so the calling test carries on.
sockaddr_storage Address(const std::string& text, int port = 4711) {
    sockaddr_storage address{};
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    if (inet_pton(AF_INET, text.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(static_cast<uint16_t>(port));
        std::memcpy(&address, &v4, sizeof v4);
    } else if (inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(static_cast<uint16_t>(port));
        std::memcpy(&address, &v6, sizeof v6);
    } else {
        ADD_FAILURE() << "no address: " << text;
    }
    return address;
}

// The pointer refers into the argument. Raw(Address(...)) works inside one expression because the
// temporary lives to its end; keeping the pointer longer would leave it dangling.
const sockaddr* Raw(const sockaddr_storage& address) {
    return reinterpret_cast<const sockaddr*>(&address);
}

TEST(AllowList, LetsInTheAddressesAndNetworksItNames) {
    struct Case {
        const char* list;
        const char* caller;
        bool allowed;
    };
    // For the /9 rows the first bit of the second byte decides: 127 is 01111111 and matches the 0
    // in the network, 128 is 10000000 and does not. Likewise fe80::/10 compares the top two bits
    // of the second byte, 10 for fe80 against 11 for fec0.
    const Case cases[] = {
        {"192.168.1.0/24", "192.168.1.77", true},
        {"192.168.1.0/24", "192.168.2.77", false},
        {"192.168.1.0/24,::1", "::1", true},
        {"192.168.1.0/24, ::1", "::2", false},
        {"10.0.0.2", "10.0.0.2", true},
        {"10.0.0.2", "10.0.0.3", false},
        {"10.0.0.0/9", "10.127.255.255", true},  // a prefix that ends inside a byte
        {"10.0.0.0/9", "10.128.0.0", false},
        {"0.0.0.0/0", "203.0.113.5", true},
        {"0.0.0.0/0", "2001:db8::1", false},  // every IPv4 address, no IPv6 one
        // A listener on [::] hears an IPv4 caller as ::ffff:a.b.c.d.
        {"127.0.0.1", "::ffff:127.0.0.1", true},
        {"::ffff:10.1.2.3", "10.1.2.3", true},
        {"[fe80::]/10", "fe80::1234", true},
        {"fe80::/10", "fec0::1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " <- " + c.caller);
        std::vector<AllowedNetwork> list;
        std::string bad;
        ASSERT_TRUE(ParseAllowList(c.list, list, bad)) << bad;
        EXPECT_EQ(AddressAllowed(list, Raw(Address(c.caller))), c.allowed);
    }
}

TEST(AllowList, RefusesWhatIsNoAddressNamingTheEntry) {
    struct Case {
        const char* list;
        const char* bad;
    };
    // The trailing comma leaves an empty last entry, so the entry reported is the empty string. A
    // semicolon does not separate entries, which is why that whole text comes back as one.
    const Case cases[] = {
        {"friend.example.org", "friend.example.org"},  // a name could change under us
        {"10.0.0.1,", ""},
        {"10.0.0.1/33", "10.0.0.1/33"},
        {"::1/129", "::1/129"},
        {"10.0.0.0/", "10.0.0.0/"},
        {"10.0.0.0/-1", "10.0.0.0/-1"},
        {"192.168.1.0/24;10.0.0.1", "192.168.1.0/24;10.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        std::vector<AllowedNetwork> list;
        std::string bad = "(none)";
        EXPECT_FALSE(ParseAllowList(c.list, list, bad));
        EXPECT_EQ(bad, c.bad);
    }
}

TEST(AllowList, ShowsTheCallerAsItWouldBeWritten) {
    EXPECT_EQ(ShowPeer(Raw(Address("10.0.0.2", 5000))), "10.0.0.2:5000");
    EXPECT_EQ(ShowPeer(Raw(Address("::ffff:10.0.0.2", 5000))), "10.0.0.2:5000");
    EXPECT_EQ(ShowPeer(Raw(Address("2001:db8::7", 80))), "[2001:db8::7]:80");
    EXPECT_TRUE(IsEveryAddress(Raw(Address("0.0.0.0"))));
    EXPECT_TRUE(IsEveryAddress(Raw(Address("::"))));
    EXPECT_FALSE(IsEveryAddress(Raw(Address("127.0.0.1"))));
    EXPECT_TRUE(IsLoopback(Raw(Address("127.0.0.2"))));
    EXPECT_TRUE(IsLoopback(Raw(Address("::1"))));
    EXPECT_FALSE(IsLoopback(Raw(Address("192.168.1.1"))));
}

// Two ends of one connection: the caller runs the proof in a thread, the
// listener (or a side without a key, or a stranger) on the other end.
struct ProofRun {
    KeyProofEnd caller;
    KeyProofEnd listener;
};

// key empty: that side has no key and plays `plain` instead.
ProofRun RunProof(const std::string& callerKey, const std::string& listenerKey,
                  void (*plain)(int fd) = nullptr, int waitMs = 2000) {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    ProofRun run;
    // Each thread writes its own half of run, so no lock is needed; the join before the return
    // makes the listener's half complete.
    std::thread listener([&] {
        if (listenerKey.empty()) {
            // An empty key needs a plain function, since the default nullptr would be called here.
            plain(ends[1]);
        } else {
            run.listener = ProveKey(ends[1], listenerKey, true, waitMs);
        }
        close(ends[1]);
    });
    if (callerKey.empty()) {
        plain(ends[0]);
    } else {
        run.caller = ProveKey(ends[0], callerKey, false, waitMs);
    }
    // Closed before the join: a listener still waiting in ReadLine, which has no timeout, ends
    // when it sees the end of the stream. The other way round the join could wait for ever.
    close(ends[0]);
    listener.join();
    return run;
}

// Reads byte by byte so that nothing after the '\r' is taken from the socket and the next call
// starts at the next line. The '\r' is dropped; a hang-up or error returns what had arrived so
// far, possibly nothing.
std::string ReadLine(int fd) {
    std::string line;
    char byte = 0;
    while (read(fd, &byte, 1) == 1 && byte != '\r') {
        line += byte;
    }
    return line;
}

// Returns void because ASSERT_EQ leaves the function with a plain return; a failure ends this call
// but not the script that made it.
void WriteLine(int fd, const std::string& line) {
    const std::string text = line + "\r";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

TEST(KeyProof, BothSidesWithTheSameKeyProveItToEachOther) {
    MemReset();
    const ProofRun run = RunProof("table seven", "table seven");
    EXPECT_EQ(run.caller.why, "");
    EXPECT_EQ(run.listener.why, "");
    EXPECT_FALSE(run.caller.guess || run.listener.guess);
    // Each comes away with the seal for the lines after.
    ASSERT_TRUE(run.caller.seal && run.listener.seal);
    ExpectSealsPair(*run.caller.seal, *run.listener.seal);
}

TEST(KeyProof, AWrongKeyIsRefusedOnBothSidesAndCountsAsAGuess) {
    MemReset();
    const ProofRun run = RunProof("table seven", "table eight");
    EXPECT_EQ(run.caller.why, "it does not know KX_LINK_KEY");
    EXPECT_EQ(run.listener.why, "it does not know KX_LINK_KEY");
    EXPECT_TRUE(run.caller.guess);
    EXPECT_TRUE(run.listener.guess);
}

TEST(KeyProof, ASideWithoutTheKeyIsNamedAsSuchAndIsNoGuess) {
    MemReset();
    struct Case {
        const char* name;
        bool listening;  // the side with the key
        void (*plain)(int fd);
        const char* said;
        int waitMs;
    };
    // The silent scripts stay connected for 400 ms against a wait of 150 ms, so the timeout comes
    // first. With a wait longer than the sleep, the same script would be reported as a hang-up.
    // The ReadLine after a sent game line keeps that end open while the other side reads it.
    const Case cases[] = {
        // A MASTER without a key sends its first line at once.
        {"a caller sends a game line", true, [](int fd) { WriteLine(fd, "1,2,3,4,5,6"); ReadLine(fd); },
         "it has no KX_LINK_KEY (it sent \"1,2,3,4,5,6\")", 2000},
        {"a listener sends a game line", false, [](int fd) { WriteLine(fd, "1,2,3,4,5,6"); ReadLine(fd); },
         "it has no KX_LINK_KEY (it sent \"1,2,3,4,5,6\")", 2000},
        // A SLAVE without a key finds a line it cannot read and hangs up.
        {"a listener hangs up", false, [](int fd) { ReadLine(fd); },
         "it hung up during the key proof (has it KX_LINK_KEY?)", 2000},
        {"a listener says nothing", false, [](int fd) { ReadLine(fd); usleep(400000); },
         "it gave no answer to the key in time (has it KX_LINK_KEY?)", 150},
        {"a caller says nothing", true, [](int) { usleep(400000); },
         "it gave no answer to the key in time (has it KX_LINK_KEY?)", 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProofRun run = c.listening ? RunProof("", "table seven", c.plain, c.waitMs)
                                         : RunProof("table seven", "", c.plain, c.waitMs);
        const KeyProofEnd& end = c.listening ? run.listener : run.caller;
        EXPECT_EQ(end.why, c.said);
        EXPECT_FALSE(end.guess);
    }
}

// A stranger that takes the listener's share has had its try, whether it
// answers or hangs up; one that hung up before the share has not.
TEST(KeyProof, AStrangerThatTookTheShareHasHadItsGuess) {
    MemReset();
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    // Opens a genuine proof with the wrong key, takes the listener's answer and leaves without
    // sending a tag. The join below must come before ends is filled again, as the thread uses it
    // by reference.
    std::thread stranger([&] {
        CodeProof proof;
        OpenProof(proof, "table eight", "kx link", FreshDraw());
        WriteLine(ends[0], OpeningLine(proof));
        ReadLine(ends[0]);
        close(ends[0]);
    });
    const KeyProofEnd end = ProveKey(ends[1], "table seven", true, 2000);
    stranger.join();
    close(ends[1]);
    EXPECT_EQ(end.why, "it hung up during the key proof");
    EXPECT_TRUE(end.guess);

    // Gone before this side answered: a call that waited out a pause.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    // The opening line stays readable after the close, but the listener's answer finds nobody. The
    // key is the right one here, which shows that guess depends on the share having been taken and
    // not on the key.
    CodeProof proof;
    OpenProof(proof, "table seven", "kx link", FreshDraw());
    WriteLine(ends[0], OpeningLine(proof));
    close(ends[0]);
    const KeyProofEnd gone = ProveKey(ends[1], "table seven", true, 2000);
    close(ends[1]);
    EXPECT_EQ(gone.why, "it hung up during the key proof");
    EXPECT_FALSE(gone.guess);
}

// Shares that would make the secret one anybody knows: the identity, and
// bytes that are no point at all.
TEST(KeyProof, DegenerateSharesAreRefusedOnBothSides) {
    MemReset();
    // A caller's opening line carries two fields after the word, 32 and 64 characters long, and
    // the share is the last. The listener's line, in the second half, has the share alone and
    // comes after the caller's, so that script reads before it writes.
    const ProofRun byCaller = RunProof("", "table seven", [](int fd) {
        WriteLine(fd, std::string(kProofShareWord) + std::string(32, 'a') + " " + std::string(64, '0'));
        ReadLine(fd);
    });
    EXPECT_EQ(byCaller.listener.why, "its key share is no point of the group");
    EXPECT_FALSE(byCaller.listener.guess);
    const ProofRun byListener = RunProof("table seven", "", [](int fd) {
        ReadLine(fd);
        WriteLine(fd, std::string(kProofShareWord) + std::string(64, 'f'));
        ReadLine(fd);
    });
    EXPECT_EQ(byListener.caller.why, "its key share is no point of the group");
}

// A stranger without the key sends the caller's own share and tag back,
// hoping they pass for the listener's.
TEST(KeyProof, WhatACallerSentEarnsNothingWhenSentBack) {
    MemReset();
    const ProofRun run = RunProof("table seven", "", [](int fd) {
        const std::string opening = ReadLine(fd);
        // Cuts the share out of the caller's opening, after its last space, and wraps it as a
        // listener's line. The next line, the caller's tag, goes back unchanged. It must not pass,
        // so the tags of the two roles have to differ even for equal shares.
        WriteLine(fd, kProofShareWord + opening.substr(opening.rfind(' ') + 1));
        WriteLine(fd, ReadLine(fd));
        ReadLine(fd);
    });
    EXPECT_EQ(run.caller.why, "it does not know KX_LINK_KEY");
    EXPECT_TRUE(run.caller.guess);
}

TEST(KeyProof, ABusyListenerTellsWhenToCallAgain) {
    MemReset();
    const ProofRun run = RunProof("table seven", "", [](int fd) {
        ReadLine(fd);
        // 12500 ms is 12.5 seconds and is announced as 13, so a caller that waits as told does not
        // come back early. No key was tried, hence no guess.
        SendBusy(fd, 12500);
    });
    EXPECT_EQ(run.caller.why, "it takes no key for 13 more seconds after a wrong one");
    EXPECT_EQ(run.caller.busySeconds, 13);
    EXPECT_FALSE(run.caller.guess);
}

}  // namespace
}  // namespace kx
