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
#include "platform/port/link_admission.h"

namespace kx {
namespace {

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

const sockaddr* Raw(const sockaddr_storage& address) {
    return reinterpret_cast<const sockaddr*>(&address);
}

TEST(AllowList, LetsInTheAddressesAndNetworksItNames) {
    struct Case {
        const char* list;
        const char* caller;
        bool allowed;
    };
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

// Two ends of one connection, each running the proof (or playing a side
// without a key) in its own thread.
struct ProofRun {
    std::string first;
    std::string second;
};

// key empty: that side has no key and plays `plain` instead.
ProofRun RunProof(const std::string& firstKey, const std::string& secondKey,
                  void (*plain)(int fd) = nullptr, int waitMs = 2000) {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    ProofRun run;
    std::thread second([&] {
        if (secondKey.empty()) {
            plain(ends[1]);
        } else {
            run.second = ProveKey(ends[1], secondKey, waitMs);
        }
        close(ends[1]);
    });
    run.first = ProveKey(ends[0], firstKey, waitMs);
    close(ends[0]);
    second.join();
    return run;
}

std::string ReadLine(int fd) {
    std::string line;
    char byte = 0;
    while (read(fd, &byte, 1) == 1 && byte != '\r') {
        line += byte;
    }
    return line;
}

TEST(KeyProof, BothSidesWithTheSameKeyProveItToEachOther) {
    MemReset();
    const ProofRun run = RunProof("table seven", "table seven");
    EXPECT_EQ(run.first, "");
    EXPECT_EQ(run.second, "");
}

TEST(KeyProof, AWrongKeyIsRefusedOnBothSidesAndNeverShown) {
    MemReset();
    const ProofRun run = RunProof("table seven", "table eight");
    EXPECT_EQ(run.first, "it does not know KX_LINK_KEY");
    EXPECT_EQ(run.second, "it does not know KX_LINK_KEY");
}

TEST(KeyProof, ASideWithoutTheKeyIsNamedAsSuch) {
    MemReset();
    struct Case {
        const char* name;
        void (*plain)(int fd);
        const char* said;
        int waitMs;
    };
    const Case cases[] = {
        // A MASTER without a key sends its first line at once.
        {"it sends a game line",
         [](int fd) {
             ASSERT_EQ(write(fd, "1,2,3,4,5,6\r", 12), 12);
             ReadLine(fd);
         },
         "it has no KX_LINK_KEY (it sent \"1,2,3,4,5,6\")", 2000},
        // A SLAVE without a key finds a line it cannot read and hangs up.
        {"it hangs up", [](int fd) { ReadLine(fd); }, "it hung up during the key proof (has it KX_LINK_KEY?)", 2000},
        {"it says nothing", [](int fd) { ReadLine(fd); usleep(400000); },
         "it gave no answer to the key in time (has it KX_LINK_KEY?)", 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunProof("table seven", "", c.plain, c.waitMs).first, c.said);
    }
}

TEST(KeyProof, AChallengeSentBackEarnsNothing) {
    MemReset();
    // A stranger without the key returns this side's own challenge, hoping
    // for an answer it could send back as its own.
    const ProofRun run = RunProof("table seven", "", [](int fd) {
        const std::string challenge = ReadLine(fd) + "\r";
        ASSERT_EQ(write(fd, challenge.data(), challenge.size()), static_cast<ssize_t>(challenge.size()));
        ReadLine(fd);
    });
    EXPECT_EQ(run.first, "it sent this side's own key challenge back");
}

TEST(KeyProof, TheKeyNeverCrossesTheConnection) {
    MemReset();
    const std::string key = "table seven";
    uint8_t ours[kKeyNonceBytes] = {1, 2, 3};
    uint8_t theirs[kKeyNonceBytes] = {4, 5, 6};
    const std::string challenge = KeyChallengeLine(ours);
    const std::string answer = KeyAnswerLine(key, theirs, ours);
    EXPECT_EQ(challenge.find(key), std::string::npos);
    EXPECT_EQ(answer.find(key), std::string::npos);
    // Bound to its direction: the answer to the other challenge differs.
    EXPECT_NE(answer, KeyAnswerLine(key, ours, theirs));
    EXPECT_NE(answer, KeyAnswerLine("table eight", theirs, ours));
    uint8_t read[kKeyNonceBytes] = {};
    ASSERT_TRUE(ReadKeyChallenge(challenge.substr(0, challenge.size() - 1), read));
    EXPECT_EQ(std::memcmp(read, ours, kKeyNonceBytes), 0);
    EXPECT_FALSE(ReadKeyChallenge("KX-KEY 0102", read));
    EXPECT_FALSE(ReadKeyChallenge("1,2,3,4,5,6", read));
}

}  // namespace
}  // namespace kx
