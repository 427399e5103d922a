#include "platform/port/code_proof.h"

#include <sodium.h>

#include <cstring>

namespace kx {

namespace {

// The CFRG description's names: the domain separation of the group, and
// the roles as each side's associated data.
constexpr char kDomain[] = "CPaceRistretto255";
constexpr size_t kHashBlockBytes = 128;  // SHA-512's
constexpr char kCallerRole[] = "caller";
constexpr char kHostRole[] = "host";

// Each field is preceded by its length (LEB128), so that no two different
// lists of fields make the same bytes.
void PutField(std::string& out, const void* data, size_t size) {
    size_t length = size;
    do {
        uint8_t byte = length & 0x7f;
        length >>= 7;
        out += static_cast<char>(byte | (length != 0 ? 0x80 : 0));
    } while (length != 0);
    out.append(static_cast<const char*>(data), size);
}

void PutField(std::string& out, const std::string& text) { PutField(out, text.data(), text.size()); }

size_t FieldSize(size_t size) {
    size_t prefix = 1;
    for (size_t rest = size >> 7; rest != 0; rest >>= 7) {
        ++prefix;
    }
    return prefix + size;
}

// The generator: a point hashed from the code, what it opens and the
// call id. The code and the domain are padded to a whole hash block, as
// the description asks, so that the code sits in a block of its own.
void Generator(const std::string& code, const std::string& context, const uint8_t (&callId)[kProofCallIdBytes],
               uint8_t (&point)[crypto_core_ristretto255_BYTES]) {
    std::string text;
    PutField(text, kDomain, sizeof kDomain - 1);
    PutField(text, code);
    const size_t used = FieldSize(sizeof kDomain - 1) + FieldSize(code.size()) + 1;
    PutField(text, std::string(used < kHashBlockBytes ? kHashBlockBytes - used : 0, '\0'));
    PutField(text, context);
    PutField(text, callId, kProofCallIdBytes);
    uint8_t hash[crypto_hash_sha512_BYTES];
    crypto_hash_sha512(hash, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    crypto_core_ristretto255_from_hash(point, hash);
    sodium_memzero(hash, sizeof hash);
    sodium_memzero(text.data(), text.size());
}

// The confirmation key: a hash of the call id, the shared secret and both
// shares in order, caller first.
bool TakeSecret(CodeProof& proof, const uint8_t (&other)[kProofShareBytes]) {
    uint8_t secret[crypto_scalarmult_ristretto255_BYTES];
    // Fails for an encoding that is no point, and for a result that is the
    // identity (which a share of the identity would give).
    if (crypto_scalarmult_ristretto255(secret, proof.scalar, other) != 0) {
        return false;
    }
    std::string text;
    PutField(text, std::string(kDomain) + "_ISK");
    PutField(text, proof.callId, kProofCallIdBytes);
    PutField(text, secret, sizeof secret);
    PutField(text, proof.callerShare, kProofShareBytes);
    PutField(text, kCallerRole, sizeof kCallerRole - 1);
    PutField(text, proof.hostShare, kProofShareBytes);
    PutField(text, kHostRole, sizeof kHostRole - 1);
    uint8_t callKey[crypto_hash_sha512_BYTES];
    crypto_hash_sha512(callKey, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    std::string macText = "CPaceMac";
    macText.append(reinterpret_cast<const char*>(callKey), sizeof callKey);
    crypto_hash_sha512(proof.confirmKey, reinterpret_cast<const unsigned char*>(macText.data()), macText.size());
    std::memcpy(proof.sessionKey, callKey, sizeof proof.sessionKey);
    sodium_memzero(secret, sizeof secret);
    sodium_memzero(callKey, sizeof callKey);
    sodium_memzero(text.data(), text.size());
    sodium_memzero(macText.data(), macText.size());
    return true;
}

// A side's tag: a MAC of the other side's share under the confirmation
// key, with the side's role, so that neither tag can stand for the other.
void Tag(const CodeProof& proof, bool host, uint8_t (&tag)[kProofTagBytes]) {
    crypto_auth_hmacsha512256_state state;
    crypto_auth_hmacsha512256_init(&state, proof.confirmKey, sizeof proof.confirmKey);
    const char* role = host ? kHostRole : kCallerRole;
    crypto_auth_hmacsha512256_update(&state, reinterpret_cast<const unsigned char*>(role), std::strlen(role) + 1);
    crypto_auth_hmacsha512256_update(&state, host ? proof.callerShare : proof.hostShare, kProofShareBytes);
    crypto_auth_hmacsha512256_final(&state, tag);
    sodium_memzero(&state, sizeof state);
}

bool Keyed(const CodeProof& proof) {
    static const uint8_t zero[sizeof proof.confirmKey] = {};
    return sodium_memcmp(proof.confirmKey, zero, sizeof zero) != 0;
}

void Scalar(const ProofDraw& draw, uint8_t (&scalar)[kProofScalarBytes]) {
    std::memcpy(scalar, draw.scalar, kProofScalarBytes);
    static const uint8_t zero[kProofScalarBytes] = {};
    if (sodium_memcmp(scalar, zero, kProofScalarBytes) == 0) {
        scalar[0] = 1;  // a scalar of zero would send the identity
    }
}

// y * G. A hashed generator times a scalar that is not zero is never the
// identity; were it ever, the share of zeros is one the other side refuses.
void MakeShare(const uint8_t (&scalar)[kProofScalarBytes], const uint8_t (&generator)[crypto_core_ristretto255_BYTES],
               uint8_t (&share)[kProofShareBytes]) {
    if (crypto_scalarmult_ristretto255(share, scalar, generator) != 0) {
        sodium_memzero(share, kProofShareBytes);
    }
}

std::string Hex(const uint8_t* bytes, size_t count) {
    std::string text(count * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes, count);
    text.pop_back();
    return text;
}

bool FromHex(const std::string& text, uint8_t* bytes, size_t count) {
    size_t length = 0;
    return text.size() == 2 * count &&
           sodium_hex2bin(bytes, count, text.data(), text.size(), nullptr, &length, nullptr) == 0 &&
           length == count;
}

bool AfterWord(const std::string& line, const char* word, std::string& rest) {
    const size_t size = std::strlen(word);
    if (line.compare(0, size, word) != 0) {
        return false;
    }
    rest = line.substr(size);
    return true;
}

}  // namespace

CodeProof::~CodeProof() {
    sodium_memzero(scalar, sizeof scalar);
    sodium_memzero(confirmKey, sizeof confirmKey);
    sodium_memzero(sessionKey, sizeof sessionKey);
}

bool CodeProofReady() { return sodium_init() >= 0; }

ProofDraw FreshDraw() {
    ProofDraw draw;
    randombytes_buf(draw.callId, sizeof draw.callId);
    crypto_core_ristretto255_scalar_random(draw.scalar);
    return draw;
}

void OpenProof(CodeProof& proof, const std::string& code, const std::string& context, const ProofDraw& draw) {
    proof.host = false;
    std::memcpy(proof.callId, draw.callId, kProofCallIdBytes);
    Scalar(draw, proof.scalar);
    uint8_t generator[crypto_core_ristretto255_BYTES];
    Generator(code, context, proof.callId, generator);
    MakeShare(proof.scalar, generator, proof.callerShare);
}

bool AnswerProof(CodeProof& proof, const std::string& code, const std::string& context,
                 const uint8_t (&callId)[kProofCallIdBytes], const uint8_t (&callerShare)[kProofShareBytes],
                 const ProofDraw& draw) {
    proof.host = true;
    std::memcpy(proof.callId, callId, kProofCallIdBytes);
    std::memcpy(proof.callerShare, callerShare, kProofShareBytes);
    Scalar(draw, proof.scalar);
    uint8_t generator[crypto_core_ristretto255_BYTES];
    Generator(code, context, proof.callId, generator);
    MakeShare(proof.scalar, generator, proof.hostShare);
    return TakeSecret(proof, callerShare);
}

bool CallerTag(CodeProof& proof, const uint8_t (&hostShare)[kProofShareBytes], uint8_t (&tag)[kProofTagBytes]) {
    std::memcpy(proof.hostShare, hostShare, kProofShareBytes);
    if (!TakeSecret(proof, hostShare)) {
        return false;
    }
    Tag(proof, false, tag);
    return true;
}

bool HostChecks(const CodeProof& proof, const uint8_t (&callerTag)[kProofTagBytes],
                uint8_t (&hostTag)[kProofTagBytes]) {
    uint8_t expected[kProofTagBytes];
    if (!Keyed(proof)) {
        return false;
    }
    Tag(proof, false, expected);
    if (sodium_memcmp(expected, callerTag, kProofTagBytes) != 0) {
        return false;
    }
    Tag(proof, true, hostTag);
    return true;
}

bool CallerChecks(const CodeProof& proof, const uint8_t (&hostTag)[kProofTagBytes]) {
    uint8_t expected[kProofTagBytes];
    if (!Keyed(proof)) {
        return false;
    }
    Tag(proof, true, expected);
    return sodium_memcmp(expected, hostTag, kProofTagBytes) == 0;
}

std::string OpeningLine(const CodeProof& proof) {
    return kProofShareWord + Hex(proof.callId, kProofCallIdBytes) + " " + Hex(proof.callerShare, kProofShareBytes);
}

bool ReadOpeningLine(const std::string& line, uint8_t (&callId)[kProofCallIdBytes],
                     uint8_t (&share)[kProofShareBytes]) {
    std::string rest;
    return AfterWord(line, kProofShareWord, rest) && rest.size() == 2 * kProofCallIdBytes + 1 + 2 * kProofShareBytes &&
           rest[2 * kProofCallIdBytes] == ' ' && FromHex(rest.substr(0, 2 * kProofCallIdBytes), callId, kProofCallIdBytes) &&
           FromHex(rest.substr(2 * kProofCallIdBytes + 1), share, kProofShareBytes);
}

std::string ShareLine(const CodeProof& proof) { return kProofShareWord + Hex(proof.hostShare, kProofShareBytes); }

bool ReadShareLine(const std::string& line, uint8_t (&share)[kProofShareBytes]) {
    std::string rest;
    return AfterWord(line, kProofShareWord, rest) && FromHex(rest, share, kProofShareBytes);
}

std::string ConfirmLine(const uint8_t (&tag)[kProofTagBytes]) { return kProofConfirmWord + Hex(tag, kProofTagBytes); }

bool ReadConfirmLine(const std::string& line, uint8_t (&tag)[kProofTagBytes]) {
    std::string rest;
    return AfterWord(line, kProofConfirmWord, rest) && FromHex(rest, tag, kProofTagBytes);
}

std::string BusyLine(int64_t waitMs) {
    return kProofBusyWord + std::to_string(waitMs <= 0 ? 1 : (waitMs + 999) / 1000);
}

bool ReadBusyLine(const std::string& line, int& seconds) {
    std::string rest;
    if (!AfterWord(line, kProofBusyWord, rest) || rest.empty() || rest.size() > 6 ||
        rest.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    seconds = std::stoi(rest);
    return true;
}

bool IsProofLine(const std::string& line) {
    std::string rest;
    return AfterWord(line, kProofShareWord, rest) || AfterWord(line, kProofConfirmWord, rest);
}

int64_t WrongGuessPauseMs(int wrongSoFar) { return 10000 * static_cast<int64_t>(wrongSoFar < 1 ? 1 : wrongSoFar); }

}  // namespace kx
