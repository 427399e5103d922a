#pragma once

// What two sides say once the code proof (code_proof.h) has held: every
// byte sealed under keys that only the two of them can know, so that
// nothing on the path can read a line, change one, drop one, repeat one
// or put one in from another call or the other direction unnoticed.
//
// Both sides derive two keys from the exchange's secret, one for each
// direction, and each direction is one libsodium secretstream
// (XChaCha20-Poly1305 with a counter it keeps itself). On the wire a
// direction starts with the stream's 24-byte header, then messages:
//
//   <length: 2 bytes, high first> <sealed bytes: length>
//
// the length being the sealed message's, which it also authenticates. The
// layer only turns bytes into bytes: it works over any stream (a TCP
// connection, a relay that carries bytes it cannot read, a pipe), and its
// users keep their own reads, writes and waits.
//
// What stays visible on the path: who talks to whom, when, and how long
// each message is.

#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/port/code_proof.h"

namespace kx {

// The most plain bytes in one sealed message; longer text goes as several.
constexpr size_t kSealedMessageBytes = 16384;
constexpr size_t kSealHeaderBytes = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
constexpr size_t kSealKeyBytes = crypto_secretstream_xchacha20poly1305_KEYBYTES;

struct SealedChannel {
    crypto_secretstream_xchacha20poly1305_state out{};
    crypto_secretstream_xchacha20poly1305_state in{};
    uint8_t outKey[kSealKeyBytes] = {};
    uint8_t inKey[kSealKeyBytes] = {};
    bool outStarted = false;  // its header has been sealed into the output
    bool inStarted = false;   // the other side's header has come
    bool broken = false;      // a message failed: nothing more is opened
    uint64_t opened = 0;      // messages opened so far
    std::string raw;          // received, not yet a whole message

    SealedChannel() = default;
    SealedChannel(const SealedChannel&) = delete;
    SealedChannel& operator=(const SealedChannel&) = delete;
    ~SealedChannel();
};

// Keys for both directions from a proof whose tags have been checked on
// this side; the proof knows which side it is. False for a proof that has
// no secret yet.
bool StartSeal(SealedChannel& seal, const CodeProof& proof);

// The keys of a seal set up from a key both sides were given (the tests',
// and a side that took its seal's keys from elsewhere): `host` picks the
// direction as a proof would.
void StartSealWithSecret(SealedChannel& seal, const uint8_t (&secret)[64], bool host);

// Seals `plain` (any length; split into messages of kSealedMessageBytes)
// and appends the bytes to send to `wire`. Nothing is sealed for no bytes.
void Seal(SealedChannel& seal, const char* plain, size_t size, std::string& wire);
inline void Seal(SealedChannel& seal, const std::string& plain, std::string& wire) {
    Seal(seal, plain.data(), plain.size(), wire);
}

// Takes bytes as they came and appends to `plain` what every whole
// message held. False, with why, from the first message that does not
// open; the seal is then broken for good.
bool Unseal(SealedChannel& seal, const char* data, size_t size, std::string& plain, std::string& why);

}  // namespace kx
