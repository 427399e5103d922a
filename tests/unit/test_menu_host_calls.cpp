// The host's side of the front-ends' exchange, met on loopback by callers
// scripted line by line: a friend, strangers with wrong codes, callers that
// trickle, say nothing or hang up. The host is turned as the screen turns
// it, one short TakeCall after another.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <memory>
#include <string>
#include <vector>

#include "menu/host_calls.h"
#include "platform/port/code_proof.h"
#include "platform/port/sealed_channel.h"

namespace kx::menu {
namespace {

const char kCode[] = "482913";

HostedMatch AMatch() {
    HostedMatch match;
    match.code = kCode;
    match.offer.gamePort = 7778;
    match.offer.configFighters = 3;
    match.offer.settings.mode = MatchMode::Host;
    match.offer.settings.fighters = {1, 2, 3};
    match.offer.settings.playerOne = 2;
    match.offer.settings.playerTwo = 3;
    match.offer.settings.mapFile = "ARENA.MAP";
    match.offer.settings.matchSeconds = 60;
    match.offer.configText = "{TILESET=TILES.SPR}\n";
    return match;
}

// A host on a port of the loopback, and everything it has told.
struct Host {
    HostListener listener;
    HostedMatch match = AMatch();
    std::vector<HostCall> told;

    Host() { HostListen(listener, "127.0.0.1", 0); }
    // One turn of the screen.
    void Turn(int waitMs = 5) {
        while (true) {
            HostCall call = TakeCall(listener, match, waitMs);
            if (call.result == CallResult::None) {
                return;
            }
            told.push_back(std::move(call));
            waitMs = 0;
        }
    }
    bool Said(const std::string& part) const {
        for (const HostCall& call : told) {
            if (call.line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

// A caller speaking the exchange a line at a time.
struct Caller {
    int fd = -1;
    std::string ahead;
    std::unique_ptr<SealedChannel> seal;  // once the code is proved
    std::string gameKey;                  // the host's, on its GO line

    explicit Caller(int port) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    }
    Caller(const Caller&) = delete;
    ~Caller() { HangUp(); }
    void HangUp() {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
    void Send(const std::string& plain) {
        std::string text = plain;
        if (seal) {
            text.clear();
            Seal(*seal, plain, text);
        }
        ASSERT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
    }
    // The host's next line, turning the host meanwhile; "" when it hung up
    // or sent nothing in many turns.
    std::string Line(Host& host) {
        for (int turn = 0; turn < 400; ++turn) {
            const size_t end = ahead.find('\n');
            if (end != std::string::npos) {
                const std::string line = ahead.substr(0, end);
                ahead.erase(0, end + 1);
                return line;
            }
            host.Turn();
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 0) == 1) {
                char buffer[4096];
                const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    return "";
                }
                std::string why;
                if (!seal) {
                    ahead.append(buffer, static_cast<size_t>(n));
                } else if (!Unseal(*seal, buffer, static_cast<size_t>(n), ahead, why)) {
                    return "";
                }
            }
        }
        return "";
    }
    // Hello both ways, then the opening of the proof with `code`.
    std::string Open(Host& host, CodeProof& proof, const std::string& code) {
        Send(HelloLine() + "\n");
        EXPECT_EQ(Line(host), HelloLine());
        OpenProof(proof, code, "kx-menu", FreshDraw());
        Send(OpeningLine(proof) + "\n");
        return Line(host);
    }
    // The whole proof with `code`: the host's answer to the caller's tag.
    std::string Prove(Host& host, const std::string& code) {
        CodeProof proof;
        uint8_t share[kProofShareBytes];
        uint8_t tag[kProofTagBytes];
        const std::string answer = Open(host, proof, code);
        if (!ReadShareLine(answer, share)) {
            return answer;
        }
        EXPECT_TRUE(CallerTag(proof, share, tag));
        Send(ConfirmLine(tag) + "\n");
        const std::string verdict = Line(host);
        if (ReadConfirmLine(verdict, tag)) {
            EXPECT_TRUE(CallerChecks(proof, tag));
            // Everything after the host's tag is sealed.
            seal = std::make_unique<SealedChannel>();
            EXPECT_TRUE(StartSeal(*seal, proof));
            std::string early;
            std::string why;
            early.swap(ahead);
            EXPECT_TRUE(Unseal(*seal, early.data(), early.size(), ahead, why)) << why;
        }
        return verdict;
    }
    // A friend: proves the code, wants nothing, is ready.
    bool Join(Host& host, const std::string& code) {
        if (Prove(host, code).compare(0, 11, kProofConfirmWord) != 0) {
            return false;
        }
        std::string line;
        do {
            line = Line(host);
        } while (!line.empty() && line != "END");
        Send("END\n");
        const std::string go = Line(host);
        if (go.compare(0, 3, "GO ") != 0) {
            return false;
        }
        gameKey = go.substr(3);
        Send("READY\n");
        host.Turn();
        return true;
    }
};

bool Joined(const Host& host) {
    return !host.told.empty() && host.told.back().result == CallResult::Joined;
}

TEST(HostCalls, AFriendWithTheCodeJoinsAndTheGameGetsAFreshKeyNeverTheCode) {
    Host host;
    Caller friendly(host.listener.port);
    ASSERT_TRUE(friendly.Join(host, kCode));
    ASSERT_TRUE(Joined(host));
    const HostCall& call = host.told.back();
    EXPECT_EQ(call.line, "127.0.0.1 joined");
    // The key was agreed inside the seal: the friend has it, the path not.
    ASSERT_TRUE(IsGameKey(friendly.gameKey)) << friendly.gameKey;
    const Environment expected = {{"KX_COM1", "tcp-listen:127.0.0.1:7778"},
                                  {"KX_COM1_FROM", "127.0.0.1"},
                                  {"KX_LINK_KEY", friendly.gameKey},
                                  {"KX_LINK_KEY_DRAWN", "1"}};
    EXPECT_EQ(call.game, expected);
    EXPECT_EQ(host.listener.wrongGuesses, 0);
    // Each match its own key.
    Caller next(host.listener.port);
    ASSERT_TRUE(next.Join(host, kCode));
    EXPECT_NE(next.gameKey, friendly.gameKey);
}

// A wrong code is refused, counted and shown with the caller's address;
// the next proof waits out a pause, and a friend calling then is told so.
TEST(HostCalls, AWrongCodeIsRefusedCountedAndPaced) {
    Host host;
    {
        Caller stranger(host.listener.port);
        EXPECT_EQ(stranger.Prove(host, "271828"), "REFUSED wrong match code");
    }
    EXPECT_TRUE(host.Said("refused 127.0.0.1:"));
    EXPECT_TRUE(host.Said(": wrong match code (wrong guess 1; no code is taken for 10 seconds)"));
    EXPECT_EQ(host.listener.wrongGuesses, 1);
    Caller friendly(host.listener.port);
    CodeProof proof;
    int seconds = 0;
    ASSERT_TRUE(ReadBusyLine(friendly.Open(host, proof, kCode), seconds));
    EXPECT_GE(seconds, 9);
    EXPECT_LE(seconds, 10);
    EXPECT_TRUE(host.Said("turned away 127.0.0.1:"));
    EXPECT_EQ(host.listener.wrongGuesses, 1);  // it was told before it could try

    host.listener.quietUntilMs = 0;  // the pause is over
    Caller again(host.listener.port);
    EXPECT_TRUE(again.Join(host, kCode));
    EXPECT_TRUE(Joined(host));
}

// A caller that took the host's share has had its try whatever it does
// next; one that never opened a proof has not.
TEST(HostCalls, WhoHeldTheSharesGuessIsCounted) {
    struct Case {
        const char* name;
        void (*act)(Host& host, Caller& c);
        bool counted;
    };
    const Case cases[] = {
        {"hangs up after the share",
         [](Host& host, Caller& c) {
             CodeProof proof;
             c.Open(host, proof, "271828");
             c.HangUp();
         },
         true},
        {"sends a line that is no tag",
         [](Host& host, Caller& c) {
             CodeProof proof;
             c.Open(host, proof, "271828");
             c.Send("KX-CONFIRM 00\n");
             c.Line(host);
         },
         true},
        {"hangs up after its hello",
         [](Host& host, Caller& c) {
             c.Send(HelloLine() + "\n");
             c.Line(host);
             c.HangUp();
         },
         false},
        {"sends the identity as its share",
         [](Host& host, Caller& c) {
             c.Send(HelloLine() + "\n");
             c.Line(host);
             c.Send(std::string(kProofShareWord) + std::string(32, '0') + " " + std::string(64, '0') + "\n");
             c.Line(host);
         },
         false},
        {"is no kx-menu",
         [](Host& host, Caller& c) {
             c.Send("GET / HTTP/1.1\r\n");
             c.Line(host);
             c.Line(host);
         },
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Host host;
        Caller c(host.listener.port);
        k.act(host, c);
        for (int turn = 0; turn < 50 && host.told.empty(); ++turn) {
            host.Turn();
        }
        ASSERT_EQ(host.told.size(), 1u);
        EXPECT_EQ(host.told[0].line.rfind("dropped 127.0.0.1:", 0), 0u) << host.told[0].line;
        EXPECT_EQ(host.listener.wrongGuesses, k.counted ? 1 : 0) << host.told[0].line;
    }
}

// One guess at a time: while one caller holds the share, another is told
// the host is busy rather than let try.
TEST(HostCalls, OneCallerAtATimeTriesACode) {
    Host host;
    Caller first(host.listener.port);
    CodeProof held;
    uint8_t share[kProofShareBytes];
    ASSERT_TRUE(ReadShareLine(first.Open(host, held, "271828"), share));
    Caller second(host.listener.port);
    CodeProof proof;
    int seconds = 0;
    EXPECT_TRUE(ReadBusyLine(second.Open(host, proof, kCode), seconds));
    EXPECT_TRUE(host.Said("another caller is trying a code"));
}

TEST(HostCalls, AFreshCodeComesAfterEveryFewWrongGuesses) {
    Host host;
    std::vector<std::string> fresh;
    for (int guess = 1; guess <= 2 * kWrongGuessesPerCode; ++guess) {
        host.listener.quietUntilMs = 0;
        Caller stranger(host.listener.port);
        EXPECT_EQ(stranger.Prove(host, "271828"), "REFUSED wrong match code");
        ASSERT_FALSE(host.told.empty());
        if (!host.told.back().freshCode.empty()) {
            fresh.push_back(host.told.back().freshCode);
            EXPECT_EQ(guess % kWrongGuessesPerCode, 0) << guess;
        }
    }
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_EQ(host.match.code, fresh.back());
    EXPECT_TRUE(IsMatchCode(fresh.back()));
    EXPECT_EQ(host.listener.wrongGuesses, 2 * kWrongGuessesPerCode);
    // The pauses keep growing with the fresh code: it starts no count over.
    EXPECT_TRUE(host.Said("wrong guess 6; no code is taken for 60 seconds"));

    host.listener.quietUntilMs = 0;
    {
        Caller late(host.listener.port);
        EXPECT_EQ(late.Prove(host, kCode), "REFUSED wrong match code");
    }
    host.listener.quietUntilMs = 0;
    Caller friendly(host.listener.port);
    EXPECT_TRUE(friendly.Join(host, fresh.back()));
}

// Strangers that say nothing, trickle a byte or hold a half line fill the
// host's places; the friend still gets in, and no turn of the screen waits
// on any of them.
TEST(HostCalls, SilentAndTricklingCallersNeitherHoldTheFriendNorTheScreen) {
    Host host;
    std::vector<std::unique_ptr<Caller>> strangers;
    for (int k = 0; k < 3 * static_cast<int>(kMaxCallers); ++k) {
        strangers.push_back(std::make_unique<Caller>(host.listener.port));
        if (k % 3 == 0) {
            strangers.back()->Send("KX-ME");  // a hello, trickled
        }
        host.Turn(0);
    }
    // Every turn came back at once: a turn that waited for a trickled line
    // would have come back with the trickler dropped for its slowness.
    for (int turn = 0; turn < 20; ++turn) {
        host.Turn(0);
    }
    for (const HostCall& call : host.told) {
        EXPECT_EQ(call.line.find("said nothing"), std::string::npos) << call.line;
        EXPECT_EQ(call.line.find("did not go on"), std::string::npos) << call.line;
    }
    EXPECT_LE(host.listener.callers.size(), kMaxCallers);
    Caller friendly(host.listener.port);
    EXPECT_TRUE(friendly.Join(host, kCode));
    EXPECT_TRUE(Joined(host));
}

// Strangers that talk but never open the proof give way to newer callers,
// the oldest first, and never take the place kept for a caller that has
// opened: a friend, whose opening comes with its first line, keeps its
// place however many come after it.
TEST(HostCalls, CallersThatNeverOpenGiveWayAndAFriendWhoOpenedKeepsItsPlace) {
    Host host;
    std::vector<std::unique_ptr<Caller>> talkers;
    for (size_t k = 0; k + 1 < kMaxCallers; ++k) {
        talkers.push_back(std::make_unique<Caller>(host.listener.port));
        talkers.back()->Send(HelloLine() + "\n" + std::string(kMaxLineBytes - 1, 'x'));
        EXPECT_EQ(talkers.back()->Line(host), HelloLine());
    }
    // One more: the oldest talker is put out and told the host is busy.
    Caller newer(host.listener.port);
    newer.Send(HelloLine() + "\n");
    EXPECT_EQ(newer.Line(host), HelloLine());
    int seconds = 0;
    EXPECT_TRUE(ReadBusyLine(talkers.front()->Line(host), seconds));
    EXPECT_EQ(host.listener.callers.size(), kMaxCallers - 1);

    Caller friendly(host.listener.port);
    CodeProof proof;
    OpenProof(proof, kCode, "kx-menu", FreshDraw());
    friendly.Send(HelloLine() + "\n" + OpeningLine(proof) + "\n");
    host.Turn();
    std::vector<std::unique_ptr<Caller>> later;
    for (size_t k = 0; k < 2 * kMaxCallers; ++k) {
        later.push_back(std::make_unique<Caller>(host.listener.port));
        later.back()->Send(HelloLine() + "\n");
        host.Turn();
    }
    EXPECT_LE(host.listener.callers.size(), kMaxCallers);
    EXPECT_EQ(friendly.Line(host), HelloLine());
    uint8_t share[kProofShareBytes];
    EXPECT_TRUE(ReadShareLine(friendly.Line(host), share));
}

}  // namespace
}  // namespace kx::menu
