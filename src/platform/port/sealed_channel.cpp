/*
 * Encrypts and authenticates a byte stream with libsodium's secretstream, with a separate key and
 * state for each direction. StartSeal or StartSealWithSecret must come first; Seal then appends
 * messages to wire, and Unseal gathers incoming bytes in seal.raw until a message is whole. On the
 * wire a direction is one header, then messages made of a two-byte length, high byte first, and
 * that many sealed bytes. Each message's check depends on those before it, so the bytes must
 * travel complete and in order.
 */
#include "platform/port/sealed_channel.h"

#include <cstring>

namespace kx {

namespace {

// What sealing adds to each message: an encrypted tag byte and the authentication code, 17 bytes
// together.
constexpr size_t kSealedBytes = crypto_secretstream_xchacha20poly1305_ABYTES;
constexpr size_t kLengthBytes = 2;
// crypto_kdf's context: eight bytes that no other key of the program's uses.
constexpr char kKeyContext[crypto_kdf_CONTEXTBYTES + 1] = "kx-seal1";
constexpr uint64_t kCallerToHost = 1;
constexpr uint64_t kHostToCaller = 2;

bool AllZero(const uint8_t* bytes, size_t size) {
    uint8_t any = 0;
    for (size_t k = 0; k < size; ++k) {
        any |= bytes[k];
    }
    return any == 0;
}

}  // namespace

SealedChannel::~SealedChannel() {
    // A plain memset just before the object's end may be optimised away; sodium_memzero is not.
    sodium_memzero(&out, sizeof out);
    sodium_memzero(&in, sizeof in);
    sodium_memzero(outKey, sizeof outKey);
    sodium_memzero(inKey, sizeof inKey);
}

void StartSealWithSecret(SealedChannel& seal, const uint8_t (&secret)[64], bool host) {
    // The exchange's secret already binds the call id, both shares and the
    // roles; one hash of it with a name of its own makes the master key, so
    // that these keys and the proof's tags never share one.
    static const char kName[] = "kx sealed channel";
    uint8_t master[crypto_kdf_KEYBYTES];
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, sizeof master);
    // sizeof counts the ending zero byte, so that is hashed too. Both sides must hash the same
    // bytes, or their keys will not match.
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(kName), sizeof kName);
    crypto_generichash_update(&state, secret, sizeof secret);
    crypto_generichash_final(&state, master, sizeof master);
    // The numbers name a direction, not a side: the host's outKey is subkey 2, and so is the
    // caller's inKey. If both sides passed the same host value, neither could open the other's
    // messages.
    crypto_kdf_derive_from_key(seal.outKey, sizeof seal.outKey, host ? kHostToCaller : kCallerToHost, kKeyContext,
                               master);
    crypto_kdf_derive_from_key(seal.inKey, sizeof seal.inKey, host ? kCallerToHost : kHostToCaller, kKeyContext,
                               master);
    sodium_memzero(master, sizeof master);
    sodium_memzero(&state, sizeof state);
    // A restart makes the next Seal send a new header and the next Unseal expect one; bytes left
    // in raw belonged to the old keys.
    seal.outStarted = seal.inStarted = seal.broken = false;
    seal.opened = 0;
    seal.raw.clear();
}

bool StartSeal(SealedChannel& seal, const CodeProof& proof) {
    if (AllZero(proof.sessionKey, sizeof proof.sessionKey)) {
        return false;
    }
    StartSealWithSecret(seal, proof.sessionKey, proof.host);
    return true;
}

void Seal(SealedChannel& seal, const char* plain, size_t size, std::string& wire) {
    // The header goes out once, ahead of the first message, even if this first call has a size of
    // 0 and adds no message.
    if (!seal.outStarted) {
        uint8_t header[kSealHeaderBytes];
        crypto_secretstream_xchacha20poly1305_init_push(&seal.out, header, seal.outKey);
        wire.append(reinterpret_cast<const char*>(header), sizeof header);
        seal.outStarted = true;
    }
    for (size_t at = 0; at < size;) {
        const size_t part = size - at < kSealedMessageBytes ? size - at : kSealedMessageBytes;
        // 100 plain bytes give 117 sealed ones and the length bytes 0x00 0x75. The largest sealed
        // size must stay within 65535 for two bytes to hold it.
        const size_t sealedSize = part + kSealedBytes;
        const uint8_t length[kLengthBytes] = {static_cast<uint8_t>(sealedSize >> 8),
                                              static_cast<uint8_t>(sealedSize & 0xff)};
        const size_t start = wire.size();
        wire.append(reinterpret_cast<const char*>(length), sizeof length);
        wire.resize(start + kLengthBytes + sealedSize);
        // The length travels in the open but goes in as additional data, so the check covers it
        // too. The pointer into wire is taken after the resize, which may move the string's
        // memory.
        crypto_secretstream_xchacha20poly1305_push(
            &seal.out, reinterpret_cast<unsigned char*>(&wire[start + kLengthBytes]), nullptr,
            reinterpret_cast<const unsigned char*>(plain + at), part, length, sizeof length,
            crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
        at += part;
    }
}

bool Unseal(SealedChannel& seal, const char* data, size_t size, std::string& plain, std::string& why) {
    if (seal.broken) {
        why = "the sealed channel is already broken";
        return false;
    }
    seal.raw.append(data, size);
    size_t at = 0;
    bool good = true;
    if (!seal.inStarted && seal.raw.size() >= kSealHeaderBytes) {
        if (crypto_secretstream_xchacha20poly1305_init_pull(
                &seal.in, reinterpret_cast<const unsigned char*>(seal.raw.data()), seal.inKey) != 0) {
            why = "the sealed channel's opening cannot be read";
            good = false;
        }
        seal.inStarted = true;
        at = kSealHeaderBytes;
    }
    while (good && seal.inStarted && seal.raw.size() - at >= kLengthBytes) {
        const uint8_t* length = reinterpret_cast<const uint8_t*>(seal.raw.data() + at);
        const size_t sealedSize = static_cast<size_t>(length[0]) << 8 | length[1];
        // Seal makes no empty message, so there is at least one byte beyond the overhead. The
        // upper bound keeps a false length from making raw wait for more than one full message.
        if (sealedSize <= kSealedBytes || sealedSize > kSealedMessageBytes + kSealedBytes) {
            why = "sealed message " + std::to_string(seal.opened + 1) + " has a length no sender gives";
            good = false;
            break;
        }
        // The rest has not come yet. at still points to the length, so the next call reads it
        // again.
        if (seal.raw.size() - at - kLengthBytes < sealedSize) {
            break;
        }
        const size_t start = plain.size();
        plain.resize(start + sealedSize - kSealedBytes);
        unsigned long long opened = 0;
        unsigned char tag = 0;
        if (crypto_secretstream_xchacha20poly1305_pull(
                &seal.in, reinterpret_cast<unsigned char*>(&plain[start]), &opened, &tag,
                reinterpret_cast<const unsigned char*>(seal.raw.data() + at + kLengthBytes), sealedSize, length,
                kLengthBytes) != 0 ||
            tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE) {
            // Takes back only the room made for this message: those opened earlier in the same
            // call stay in plain, although the call returns false.
            plain.resize(start);
            why = "sealed message " + std::to_string(seal.opened + 1) +
                  " fails its check: it was changed, dropped, repeated or put in on the way";
            good = false;
            break;
        }
        ++seal.opened;
        at += kLengthBytes + sealedSize;
    }
    // Drops the header and the messages that were opened, and keeps a partial one. Of 300 bytes
    // holding messages of 119 each, length included, 238 go and 62 wait for the next call.
    seal.raw.erase(0, at);
    if (!good) {
        // The stream cannot be picked up again after a failure, so later calls are refused until
        // the seal is started anew.
        seal.broken = true;
        seal.raw.clear();
    }
    return good;
}

}  // namespace kx
