#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/port/code_proof.h"

namespace kx {
namespace {

const char kContext[] = "kx-menu test";

std::string SixDigits(int n) {
    std::string code = std::to_string(n);
    return std::string(6 - code.size(), '0') + code;
}

// One whole exchange between a caller with one code and a host with
// another, as the lines would carry it.
struct Exchange {
    CodeProof caller;
    CodeProof host;
    bool answered = false;
    bool callerTagged = false;
    uint8_t callerTag[kProofTagBytes] = {};
    bool hostAccepted = false;
    uint8_t hostTag[kProofTagBytes] = {};
    bool callerAccepted = false;
};

void Exchanged(Exchange& e, const std::string& callerCode, const std::string& hostCode,
         const ProofDraw& callerDraw = FreshDraw(), const ProofDraw& hostDraw = FreshDraw()) {
    OpenProof(e.caller, callerCode, kContext, callerDraw);
    e.answered = AnswerProof(e.host, hostCode, kContext, e.caller.callId, e.caller.callerShare, hostDraw);
    e.callerTagged = e.answered && CallerTag(e.caller, e.host.hostShare, e.callerTag);
    e.hostAccepted = e.callerTagged && HostChecks(e.host, e.callerTag, e.hostTag);
    e.callerAccepted = e.hostAccepted && CallerChecks(e.caller, e.hostTag);
}

bool AllZero(const uint8_t* bytes, size_t size) {
    for (size_t k = 0; k < size; ++k) {
        if (bytes[k] != 0) {
            return false;
        }
    }
    return true;
}

TEST(CodeProof, TheSameCodeIsProvedBothWaysAndAnotherOnNeither) {
    ASSERT_TRUE(CodeProofReady());
    Exchange same;
    Exchanged(same, "482913", "482913");
    EXPECT_TRUE(same.callerAccepted);
    Exchange other;
    Exchanged(other, "482913", "482914");
    EXPECT_TRUE(other.callerTagged);
    EXPECT_FALSE(other.hostAccepted);
    // The host has nothing keyed to send a caller it has not believed.
    EXPECT_TRUE(AllZero(other.hostTag, kProofTagBytes));
}

// The same code opening something else (kx's link, kx-menu) is another
// secret: nothing of one exchange passes in the other.
TEST(CodeProof, WhatTheCodeOpensIsPartOfTheProof) {
    ASSERT_TRUE(CodeProofReady());
    CodeProof caller;
    CodeProof host;
    OpenProof(caller, "482913", "kx link", FreshDraw());
    ASSERT_TRUE(AnswerProof(host, "482913", "kx-menu 2", caller.callId, caller.callerShare, FreshDraw()));
    uint8_t tag[kProofTagBytes];
    uint8_t hostTag[kProofTagBytes];
    ASSERT_TRUE(CallerTag(caller, host.hostShare, tag));
    EXPECT_FALSE(HostChecks(host, tag, hostTag));
}

// A fake host has the caller's share and tag, and its own secret draw.
// Whatever code it tries offline, the tag confirms at most the one code
// it built its share on: one exchange, one guess. The old proof, a keyed
// hash of the challenges, confirmed the right code among a million here.
TEST(CodeProof, AFakeHostCanTestNoCodeOfflineButItsOneGuess) {
    ASSERT_TRUE(CodeProofReady());
    const std::string code = "482913";
    for (const bool guessedRight : {false, true}) {
        SCOPED_TRACE(guessedRight ? "the fake host guessed right" : "the fake host guessed wrong");
        const ProofDraw fakeDraw = FreshDraw();
        Exchange e;
        Exchanged(e, code, guessedRight ? code : "100000", FreshDraw(), fakeDraw);
        ASSERT_TRUE(e.callerTagged);
        // Every code near the right one, and the fake host's own guess.
        int confirmed = 0;
        std::string which;
        for (int n = 482413; n <= 483413; ++n) {
            const std::string candidate = n == 482413 ? "100000" : SixDigits(n);
            CodeProof again;
            uint8_t hostTag[kProofTagBytes];
            if (AnswerProof(again, candidate, kContext, e.caller.callId, e.caller.callerShare, fakeDraw) &&
                HostChecks(again, e.callerTag, hostTag)) {
                ++confirmed;
                which = candidate;
            }
        }
        EXPECT_EQ(confirmed, guessedRight ? 1 : 0);
        if (guessedRight) {
            EXPECT_EQ(which, code);
        }
    }
}

// A stranger calling with a wrong code gets the host's share, a random
// point, and a refusal: two hosts with different codes and the same draws
// answer alike in everything but that point, and nothing keyed comes. The
// exchange it had is spent: trying every candidate code with its own secret
// draw against the share it holds, it finds none that even the host it met
// would take, not the right one either. Each guess needs an exchange of its
// own, which the host counts.
TEST(CodeProof, AStrangersExchangeConfirmsNoCode) {
    ASSERT_TRUE(CodeProofReady());
    const ProofDraw strangerDraw = FreshDraw();
    const ProofDraw hostDraw = FreshDraw();
    Exchange one;
    Exchange two;
    Exchanged(one, "271828", "482913", strangerDraw, hostDraw);
    Exchanged(two, "271828", "482914", strangerDraw, hostDraw);
    EXPECT_FALSE(one.hostAccepted);
    EXPECT_FALSE(two.hostAccepted);
    EXPECT_NE(std::memcmp(one.host.hostShare, two.host.hostShare, kProofShareBytes), 0);
    EXPECT_TRUE(AllZero(one.hostTag, kProofTagBytes));
    EXPECT_TRUE(AllZero(two.hostTag, kProofTagBytes));
    int confirmed = 0;
    for (int n = 482413; n <= 483413; ++n) {
        CodeProof guess;
        uint8_t tag[kProofTagBytes];
        uint8_t hostTag[kProofTagBytes];
        OpenProof(guess, SixDigits(n), kContext, strangerDraw);
        // The stranger's best stand-in for the host: itself with the
        // candidate code, against the share it was sent.
        if (CallerTag(guess, one.host.hostShare, tag) && HostChecks(one.host, tag, hostTag)) {
            ++confirmed;
        }
    }
    EXPECT_EQ(confirmed, 0);
}

TEST(CodeProof, DegenerateSharesAreRefused) {
    ASSERT_TRUE(CodeProofReady());
    uint8_t callId[kProofCallIdBytes] = {};
    uint8_t identity[kProofShareBytes] = {};
    uint8_t noPoint[kProofShareBytes];
    std::memset(noPoint, 0xff, sizeof noPoint);
    for (const uint8_t* share : {identity, noPoint}) {
        uint8_t copy[kProofShareBytes];
        std::memcpy(copy, share, sizeof copy);
        CodeProof host;
        EXPECT_FALSE(AnswerProof(host, "482913", kContext, callId, copy, FreshDraw()));
        CodeProof caller;
        uint8_t tag[kProofTagBytes];
        OpenProof(caller, "482913", kContext, FreshDraw());
        EXPECT_FALSE(CallerTag(caller, copy, tag));
    }
}

TEST(CodeProof, LinesAreReadBackAndMalformedOnesRefused) {
    ASSERT_TRUE(CodeProofReady());
    Exchange e;
    Exchanged(e, "482913", "482913");
    uint8_t callId[kProofCallIdBytes];
    uint8_t share[kProofShareBytes];
    uint8_t tag[kProofTagBytes];
    ASSERT_TRUE(ReadOpeningLine(OpeningLine(e.caller), callId, share));
    EXPECT_EQ(std::memcmp(callId, e.caller.callId, sizeof callId), 0);
    EXPECT_EQ(std::memcmp(share, e.caller.callerShare, sizeof share), 0);
    ASSERT_TRUE(ReadShareLine(ShareLine(e.host), share));
    EXPECT_EQ(std::memcmp(share, e.host.hostShare, sizeof share), 0);
    ASSERT_TRUE(ReadConfirmLine(ConfirmLine(e.callerTag), tag));
    EXPECT_EQ(std::memcmp(tag, e.callerTag, sizeof tag), 0);
    const std::string opening = OpeningLine(e.caller);
    for (const std::string& bad : {opening.substr(0, opening.size() - 2), opening + "00",
                                   std::string("KX-PAKE ") + std::string(97, 'x'), std::string("KX-KEY 0102"),
                                   std::string("1,2,3,4,5,6")}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ReadOpeningLine(bad, callId, share));
        EXPECT_FALSE(ReadShareLine(bad, share));
        EXPECT_FALSE(ReadConfirmLine(bad, tag));
    }
    int seconds = 0;
    EXPECT_TRUE(ReadBusyLine(BusyLine(12500), seconds));
    EXPECT_EQ(seconds, 13);
    EXPECT_FALSE(ReadBusyLine("KX-BUSY -1", seconds));
    EXPECT_FALSE(ReadBusyLine("KX-BUSY ", seconds));
}

// The pauses that make an evening's guesses few: the k-th guess comes no
// sooner than the pauses before it allow.
TEST(CodeProof, WrongGuessesArePacedSoAnEveningAllowsFewerThanAHundred) {
    int64_t at = 0;
    int guesses = 0;
    while (at <= 4 * 3600 * 1000LL) {
        ++guesses;
        at += WrongGuessPauseMs(guesses);
    }
    EXPECT_LT(guesses, 100);
    EXPECT_EQ(WrongGuessPauseMs(1), 10000);
}

}  // namespace
}  // namespace kx
