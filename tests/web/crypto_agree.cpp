// Built twice, natively and for Node, so that a test can show that the
// page's libsodium and the native one make the same proof and open each
// other's sealed bytes.
//   crypto_agree proof        the proof's exchange with fixed draws, its lines
//                             and keys as text
//   crypto_agree seal         each line of stdin sealed under the exchange's
//                             keys, the caller's direction, as hex on stdout
//   crypto_agree open         hex from stdin opened as the host: the lines,
//                             or exit 1 with why
#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/port/code_proof.h"
#include "platform/port/sealed_channel.h"

namespace {

constexpr const char* kCode = "482913";
constexpr const char* kContext = "kx-menu 3";

std::string Hex(const uint8_t* bytes, size_t size) {
    std::string text(size * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes, size);
    text.pop_back();
    return text;
}

kx::ProofDraw FixedDraw(uint8_t seed) {
    kx::ProofDraw draw;
    for (size_t i = 0; i < sizeof draw.callId; ++i) {
        draw.callId[i] = static_cast<uint8_t>(seed + i);
    }
    // A scalar below the group's order whatever the seed.
    for (size_t i = 0; i + 1 < sizeof draw.scalar; ++i) {
        draw.scalar[i] = static_cast<uint8_t>(seed * 7 + i * 13);
    }
    return draw;
}

// Both sides of one exchange; false when a step fails.
bool Exchange(kx::CodeProof& caller, kx::CodeProof& host, const char* hostCode, std::string& lines) {
    kx::OpenProof(caller, kCode, kContext, FixedDraw(1));
    lines += kx::OpeningLine(caller) + "\n";
    uint8_t callId[kx::kProofCallIdBytes];
    uint8_t share[kx::kProofShareBytes];
    if (!kx::ReadOpeningLine(kx::OpeningLine(caller), callId, share) ||
        !kx::AnswerProof(host, hostCode, kContext, callId, share, FixedDraw(2))) {
        return false;
    }
    lines += kx::ShareLine(host) + "\n";
    uint8_t hostShare[kx::kProofShareBytes];
    uint8_t callerTag[kx::kProofTagBytes];
    uint8_t hostTag[kx::kProofTagBytes];
    if (!kx::ReadShareLine(kx::ShareLine(host), hostShare) || !kx::CallerTag(caller, hostShare, callerTag)) {
        return false;
    }
    lines += kx::ConfirmLine(callerTag) + "\n";
    if (!kx::HostChecks(host, callerTag, hostTag)) {
        return false;
    }
    lines += kx::ConfirmLine(hostTag) + "\n";
    return kx::CallerChecks(caller, hostTag);
}

int Proof() {
    kx::CodeProof caller;
    kx::CodeProof host;
    std::string lines;
    const bool held = Exchange(caller, host, kCode, lines);
    std::printf("%sheld: %s\n", lines.c_str(), held ? "yes" : "no");
    std::printf("caller secret: %s\n", Hex(caller.sessionKey, sizeof caller.sessionKey).c_str());
    std::printf("host secret: %s\n", Hex(host.sessionKey, sizeof host.sessionKey).c_str());
    kx::CodeProof wrongCaller;
    kx::CodeProof wrongHost;
    std::string wrongLines;
    std::printf("another code holds: %s\n", Exchange(wrongCaller, wrongHost, "482914", wrongLines) ? "yes" : "no");
    return held ? 0 : 1;
}

int Seal() {
    kx::CodeProof caller;
    kx::CodeProof host;
    std::string lines;
    kx::SealedChannel seal;
    if (!Exchange(caller, host, kCode, lines) || !kx::StartSeal(seal, caller)) {
        return 1;
    }
    std::string wire;
    std::string line;
    while (std::getline(std::cin, line)) {
        kx::Seal(seal, line + "\n", wire);
    }
    std::printf("%s\n", Hex(reinterpret_cast<const uint8_t*>(wire.data()), wire.size()).c_str());
    return 0;
}

int Open() {
    kx::CodeProof caller;
    kx::CodeProof host;
    std::string lines;
    kx::SealedChannel seal;
    if (!Exchange(caller, host, kCode, lines) || !kx::StartSeal(seal, host)) {
        return 1;
    }
    const std::string hex((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::string wire(hex.size() / 2, '\0');
    size_t size = 0;
    if (sodium_hex2bin(reinterpret_cast<uint8_t*>(wire.data()), wire.size(), hex.data(), hex.size(), "\n", &size,
                       nullptr) != 0) {
        std::fprintf(stderr, "crypto_agree: no sealed stream on stdin\n");
        return 1;
    }
    std::string plain;
    std::string why;
    if (!kx::Unseal(seal, wire.data(), size, plain, why)) {
        std::fprintf(stderr, "crypto_agree: refused: %s\n", why.c_str());
        return 1;
    }
    if (!seal.raw.empty() || !seal.inStarted) {
        std::fprintf(stderr, "crypto_agree: refused: the stream is cut short\n");
        return 1;
    }
    std::printf("%s", plain.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!kx::CodeProofReady()) {
        std::fprintf(stderr, "crypto_agree: libsodium does not start\n");
        return 1;
    }
    const std::string mode = argc == 2 ? argv[1] : "";
    if (mode == "proof") {
        return Proof();
    }
    if (mode == "seal") {
        return Seal();
    }
    if (mode == "open") {
        return Open();
    }
    std::fprintf(stderr, "usage: crypto_agree proof|seal|open\n");
    return 2;
}
