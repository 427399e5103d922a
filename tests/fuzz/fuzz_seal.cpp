// The sealed channel as one side opens what comes after a real proof of
// the code. The proof's draws and libsodium's randomness are fixed, so the
// harness holds the keys of both sides and of a second call: the input is
// a script of what reaches the opening side, in which the harness seals
// messages of its own (from the right sender, from the opening side's own
// direction, from another call), repeats or drops them, flips bits, adds
// the input's raw bytes, and hands the whole over cut into pieces.
//
// Whatever the script, the opening side must give exactly the messages
// that came whole and as the right sender sealed them, in its order, and
// no byte of anything else; it must never refuse bytes that are all the
// sender's; and once it has refused, it refuses everything after.
//
// Input: a first byte whose lowest bit chooses the side that opens (0 the
// host, 1 the caller), then steps of one byte, its low 3 bits the kind and
// its high 5 bits an argument A:
//   0 seal    a message of the sender's: a length byte L, A*1024+L plain
//             bytes taken from the input (padded when it runs out)
//   1 drop    as 0, but the message is lost on the way
//   2 raw     a length byte L, then A*256+L bytes of the input as they are
//   3 again   the wire bytes of the sender's message number A*256+L (L a
//             byte) once more; number 0 is the stream's header
//   4 back    a message sealed by the opening side itself, length as 0
//   5 other   a message of the same sender's side from another call
//   6 flip    bit A%8 of the waiting byte at a two-byte position
//   7 send    what waits, handed over in pieces of A*64+L+1 bytes

#include <sodium.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/port/code_proof.h"
#include "platform/port/sealed_channel.h"

using namespace kx;

namespace {

// libsodium's randomness as a fixed stream, started again for every input,
// so that the same input seals the same bytes and a finding replays.
uint64_t drawn = 0;

void FixedBytes(void* buf, size_t size) {
    static const unsigned char kSeed[randombytes_SEEDBYTES] = {'k', 'x', ' ', 's', 'e', 'a', 'l'};
    unsigned char seed[randombytes_SEEDBYTES];
    std::memcpy(seed, kSeed, sizeof seed);
    for (size_t k = 0; k < 8; ++k) {
        seed[16 + k] = static_cast<unsigned char>(drawn >> (8 * k));
    }
    ++drawn;
    randombytes_buf_deterministic(buf, size, seed);
}
uint32_t FixedRandom() {
    uint32_t v;
    FixedBytes(&v, sizeof v);
    return v;
}
const char* FixedName() { return "kx fuzz fixed"; }
void FixedStir() {}
int FixedClose() { return 0; }

randombytes_implementation fixedRandomness = {FixedName, FixedRandom, FixedStir, nullptr, FixedBytes, FixedClose};

ProofDraw Draw(uint8_t mark) {
    ProofDraw draw;
    for (size_t k = 0; k < sizeof draw.callId; ++k) {
        draw.callId[k] = static_cast<uint8_t>(mark + k);
    }
    // Below the group's order, and not zero.
    for (size_t k = 0; k + 1 < sizeof draw.scalar; ++k) {
        draw.scalar[k] = static_cast<uint8_t>(mark * 31 + k * 7 + 1);
    }
    return draw;
}

// One call proved as the front-ends prove it; its proofs give the keys.
struct ProvedCall {
    CodeProof caller;
    CodeProof host;
};

void Prove(ProvedCall& call, uint8_t mark) {
    const std::string code = "482913";
    const std::string context = "kx-menu 2";
    uint8_t callerTag[kProofTagBytes];
    uint8_t hostTag[kProofTagBytes];
    OpenProof(call.caller, code, context, Draw(mark));
    if (!AnswerProof(call.host, code, context, call.caller.callId, call.caller.callerShare, Draw(mark + 100)) ||
        !CallerTag(call.caller, call.host.hostShare, callerTag) || !HostChecks(call.host, callerTag, hostTag) ||
        !CallerChecks(call.caller, hostTag)) {
        std::fprintf(stderr, "kx fuzz: the fixed proof does not hold\n");
        std::abort();
    }
}

ProvedCall call;
ProvedCall otherCall;

[[noreturn]] void Fault(const char* what) {
    std::fprintf(stderr, "kx fuzz: the sealed channel %s\n", what);
    std::abort();
}

class Script {
public:
    Script(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool More() const { return at_ < size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // Up to `n` bytes of the input, padded to `n` with a pattern of their own.
    std::string Bytes(size_t n, bool pad) {
        const size_t have = size_ - at_ < n ? size_ - at_ : n;
        std::string out(reinterpret_cast<const char*>(data_ + at_), have);
        at_ += have;
        while (pad && out.size() < n) {
            out.push_back(static_cast<char>('a' + out.size() % 26));
        }
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// What the opening side has been handed so far, and what it gave back,
// after each piece; judged at the end against all the sender sealed.
struct Handed {
    size_t wire;
    size_t plain;
    bool good;
};

size_t CommonPrefix(const std::string& a, const std::string& b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) {
        ++n;
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    randombytes_set_implementation(&fixedRandomness);
    if (!CodeProofReady()) {
        std::fprintf(stderr, "kx fuzz: libsodium cannot start\n");
        std::abort();
    }
    Prove(call, 1);
    Prove(otherCall, 2);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    drawn = 0;
    const bool callerOpens = data[0] & 1;
    SealedChannel opener;
    SealedChannel sender;
    SealedChannel stranger;
    StartSeal(opener, callerOpens ? call.caller : call.host);
    StartSeal(sender, callerOpens ? call.host : call.caller);
    StartSeal(stranger, callerOpens ? otherCall.host : otherCall.caller);

    // All the sender sealed, in its order: the wire it made, where each
    // message ends on it, and the plain text up to there.
    std::string sealed;
    std::vector<size_t> ends;        // ends[0]: the header's
    std::vector<size_t> plainEnds;   // the plain bytes in messages up to ends[k]
    std::string plainSealed;
    std::string waiting;             // made, not yet handed over
    std::string handed;              // every byte handed over
    std::string opened;              // every byte the opening side gave
    std::vector<Handed> steps;
    bool broken = false;

    auto senderSeals = [&](const std::string& plain, bool lost) {
        std::string wire;
        const bool first = !sender.outStarted;
        Seal(sender, plain, wire);
        if (first) {
            ends.push_back(sealed.size() + kSealHeaderBytes);
            plainEnds.push_back(0);
        }
        // Seal splits long text; each message's end is where its length says.
        for (size_t at = first ? kSealHeaderBytes : 0; at < wire.size();) {
            const size_t length = static_cast<uint8_t>(wire[at]) << 8 | static_cast<uint8_t>(wire[at + 1]);
            at += 2 + length;
            ends.push_back(sealed.size() + at);
            plainEnds.push_back(plainEnds.back() + length - crypto_secretstream_xchacha20poly1305_ABYTES);
        }
        sealed += wire;
        plainSealed += plain;
        if (!lost) {
            waiting += wire;
        }
    };
    auto hand = [&](size_t piece) {
        for (size_t at = 0; at < waiting.size(); at += piece) {
            const size_t n = waiting.size() - at < piece ? waiting.size() - at : piece;
            const size_t before = opened.size();
            std::string why;
            const bool good = Unseal(opener, waiting.data() + at, n, opened, why);
            handed.append(waiting, at, n);
            if (broken && (good || opened.size() != before)) {
                Fault("opened more after it had refused");
            }
            if (!good && why.empty()) {
                Fault("refused without saying why");
            }
            broken = broken || !good;
            steps.push_back({handed.size(), opened.size(), good});
        }
        waiting.clear();
    };

    Script script(data + 1, size - 1);
    while (script.More()) {
        const uint8_t step = script.Byte();
        const size_t a = step >> 3;
        switch (step & 7) {
            case 0:
            case 1: {
                const size_t length = a * 1024 + script.Byte();
                senderSeals(script.Bytes(length, true), (step & 7) == 1);
                break;
            }
            case 2: {
                const size_t length = a * 256 + script.Byte();
                waiting += script.Bytes(length, false);
                break;
            }
            case 3: {
                const size_t k = a * 256 + script.Byte();
                if (k < ends.size()) {
                    const size_t from = k == 0 ? 0 : ends[k - 1];
                    waiting.append(sealed, from, ends[k] - from);
                }
                break;
            }
            case 4:
            case 5: {
                const std::string plain = script.Bytes(a * 1024 + script.Byte(), true);
                Seal((step & 7) == 4 ? opener : stranger, plain, waiting);
                break;
            }
            case 6: {
                const size_t at = script.Byte() | script.Byte() << 8;
                if (!waiting.empty()) {
                    waiting[at % waiting.size()] ^= static_cast<char>(1 << (a % 8));
                }
                break;
            }
            case 7:
                hand(a * 64 + script.Byte() + 1);
                break;
        }
    }
    hand(4096);

    // Judged against all the sender sealed: after each piece, the opening
    // side has given exactly the messages that came whole and unchanged,
    // and refused only once something not the sender's had come.
    const size_t sameAll = CommonPrefix(handed, sealed);
    for (const Handed& s : steps) {
        const size_t same = sameAll < s.wire ? sameAll : s.wire;
        size_t whole = 0;
        while (whole < ends.size() && ends[whole] <= same) {
            ++whole;
        }
        const size_t expected = whole == 0 ? 0 : plainEnds[whole - 1];
        if (s.plain != expected || opened.compare(0, s.plain, plainSealed, 0, s.plain) != 0) {
            std::fprintf(stderr, "kx fuzz: after %zu bytes (%zu the sender's): gave %zu plain bytes, not %zu\n",
                         s.wire, same, s.plain, expected);
            Fault(s.plain > expected ? "gave bytes it should have refused" : "held back the sender's bytes");
        }
        if (!s.good && same == s.wire) {
            Fault("refused bytes that were all the sender's");
        }
    }
    return 0;
}
