#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/port/code_proof.h"
#include "platform/port/sealed_channel.h"

namespace kx {
namespace {

const char kContext[] = "kx-menu test";

// Both ends of one proved call, sealed as the front-ends and kx seal.
struct Call {
    CodeProof callerProof;
    CodeProof hostProof;
    SealedChannel caller;
    SealedChannel host;

    explicit Call(const std::string& code = "482913") {
        OpenProof(callerProof, code, kContext, FreshDraw());
        uint8_t callerTag[kProofTagBytes];
        uint8_t hostTag[kProofTagBytes];
        EXPECT_TRUE(AnswerProof(hostProof, code, kContext, callerProof.callId, callerProof.callerShare, FreshDraw()));
        EXPECT_TRUE(CallerTag(callerProof, hostProof.hostShare, callerTag));
        EXPECT_TRUE(HostChecks(hostProof, callerTag, hostTag));
        EXPECT_TRUE(CallerChecks(callerProof, hostTag));
        EXPECT_TRUE(StartSeal(caller, callerProof));
        EXPECT_TRUE(StartSeal(host, hostProof));
    }
};

std::vector<std::string> SealEach(SealedChannel& seal, const std::vector<std::string>& lines) {
    std::vector<std::string> wires;
    for (const std::string& line : lines) {
        std::string wire;
        Seal(seal, line, wire);
        wires.push_back(wire);
    }
    return wires;
}

struct Opened {
    bool good = false;
    std::string plain;
    std::string why;
};

Opened OpenAll(SealedChannel& seal, const std::string& wire) {
    Opened o;
    o.good = Unseal(seal, wire.data(), wire.size(), o.plain, o.why);
    return o;
}

TEST(SealedChannel, WhatOneSideSealsTheOtherOpensInEitherDirectionHoweverTheBytesAreSplit) {
    ASSERT_TRUE(CodeProofReady());
    Call call;
    const std::string lines = "MATCH port=7778\nARENA ARENA.MAP\nRESULT 3 -2 1\n";
    std::string wire;
    Seal(call.caller, lines, wire);
    // A stream may hand the bytes over one at a time.
    std::string plain;
    std::string why;
    for (const char byte : wire) {
        ASSERT_TRUE(Unseal(call.host, &byte, 1, plain, why)) << why;
    }
    EXPECT_EQ(plain, lines);
    // Longer than one message: split on the way, whole on arrival.
    const std::string file(3 * kSealedMessageBytes + 17, 'x');
    std::string back;
    Seal(call.host, file, back);
    const Opened o = OpenAll(call.caller, back);
    ASSERT_TRUE(o.good) << o.why;
    EXPECT_EQ(o.plain, file);
    // Nothing of the plain text shows on the wire.
    EXPECT_EQ(wire.find("RESULT"), std::string::npos);
}

// What a path between the two can do to the caller's three messages, as
// the host then receives them; each is refused at the message it spoilt.
struct Spoilt {
    const char* what;
    std::function<std::string(Call&, const std::vector<std::string>&)> wire;
    uint64_t goodBefore;  // messages opened before the refusal
};

TEST(SealedChannel, EveryChangeOnThePathIsRefusedAtTheMessageItSpoilt) {
    ASSERT_TRUE(CodeProofReady());
    const std::vector<std::string> lines = {"MATCH port=7778\n", "DATA 4 ARENA.MAP\nabcd", "RESULT 3 -2 1\n"};
    const std::vector<Spoilt> cases = {
        {"a flipped bit", [](Call&, const std::vector<std::string>& w) {
             std::string second = w[1];
             second[second.size() / 2] ^= 0x04;
             return w[0] + second + w[2];
         }, 1},
        {"a changed length", [](Call&, const std::vector<std::string>& w) {
             std::string second = w[1];
             second[1] = static_cast<char>(second[1] + 1);
             return w[0] + second + w[2];
         }, 1},
        {"a dropped message", [](Call&, const std::vector<std::string>& w) { return w[0] + w[2]; }, 1},
        {"a replayed message", [](Call&, const std::vector<std::string>& w) { return w[0] + w[1] + w[1]; }, 2},
        {"reordered messages", [](Call&, const std::vector<std::string>& w) { return w[0] + w[2] + w[1]; }, 1},
        {"one from the other direction", [](Call& c, const std::vector<std::string>& w) {
             // The host's own first message, sent back to it.
             std::string own;
             Seal(c.host, std::string("GO\n"), own);
             return own + w[1];
         }, 0},
        {"one from another call", [](Call&, const std::vector<std::string>& w) {
             Call other;
             const std::vector<std::string> theirs = SealEach(other.caller, {"RESULT 9 9 9\n"});
             return theirs[0] + w[1];
         }, 0},
        {"a message of another call put in", [](Call&, const std::vector<std::string>& w) {
             Call other;
             const std::vector<std::string> theirs = SealEach(other.caller, {"x", "RESULT 9 9 9\n"});
             return w[0] + theirs[1];
         }, 1},
    };
    for (const Spoilt& s : cases) {
        Call call;
        const std::vector<std::string> wires = SealEach(call.caller, lines);
        const Opened o = OpenAll(call.host, s.wire(call, wires));
        EXPECT_FALSE(o.good) << s.what;
        EXPECT_EQ(call.host.opened, s.goodBefore) << s.what;
        EXPECT_NE(o.why.find("sealed message " + std::to_string(s.goodBefore + 1)), std::string::npos)
            << s.what << ": " << o.why;
        // Once broken, nothing more opens, not even the real next message.
        std::string more;
        std::string why;
        EXPECT_FALSE(Unseal(call.host, wires[2].data(), wires[2].size(), more, why)) << s.what;
        EXPECT_TRUE(more.empty()) << s.what;
    }
}

TEST(SealedChannel, NoSealStartsWithoutTheProofsSecret) {
    ASSERT_TRUE(CodeProofReady());
    CodeProof unproved;
    SealedChannel seal;
    EXPECT_FALSE(StartSeal(seal, unproved));
    // Each direction has its own key, and the two ends agree on both.
    Call call;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(call.caller.outKey), kSealKeyBytes),
              std::string(reinterpret_cast<const char*>(call.host.inKey), kSealKeyBytes));
    EXPECT_NE(std::string(reinterpret_cast<const char*>(call.caller.outKey), kSealKeyBytes),
              std::string(reinterpret_cast<const char*>(call.caller.inKey), kSealKeyBytes));
}

}  // namespace
}  // namespace kx
