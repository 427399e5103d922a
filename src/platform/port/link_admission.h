#pragma once

// Who may become the other side of a TCP link: the addresses a player lets
// in, and the proof of a shared key. A listening kx is reachable by anyone
// on the network, so a connection has to earn its place.

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kx {

// One entry of KX_COMn_FROM: an address, or a network with its prefix
// length. IPv4 entries are kept as IPv4-mapped IPv6 addresses, so that a
// caller heard on [::] as ::ffff:10.0.0.2 matches 10.0.0.2.
struct AllowedNetwork {
    uint8_t address[16] = {};
    int prefixBits = 128;
};

// Reads a list such as "192.168.1.0/24, ::1, [fe80::]/10": addresses or
// networks, numeric only, separated by commas. False on the first entry
// that is none of these, which `bad` then holds.
bool ParseAllowList(const std::string& text, std::vector<AllowedNetwork>& list, std::string& bad);

// True when the address lies in one of the networks of the list.
bool AddressAllowed(const std::vector<AllowedNetwork>& list, const sockaddr* address);

// "10.0.0.2:4711" or "[::1]:4711" (an IPv4-mapped address shown as IPv4),
// for the messages that name the other side.
std::string ShowPeer(const sockaddr* address);

// True for 0.0.0.0 and [::]: a listener there hears every address of the
// machine.
bool IsEveryAddress(const sockaddr* address);
bool IsLoopback(const sockaddr* address);

// The lines of the key proof. Each side sends a challenge of fresh random
// bytes, answers the other's challenge with HMAC-SHA-256 of both challenges
// under the key, and checks the answer to its own. The key never crosses the
// connection; an answer is bound to its direction, so a challenge sent back
// to its sender earns nothing.
constexpr const char* kKeyChallengeWord = "KX-KEY ";
constexpr const char* kKeyAnswerWord = "KX-PROOF ";
constexpr size_t kKeyNonceBytes = 16;

std::string KeyChallengeLine(const uint8_t (&nonce)[kKeyNonceBytes]);
// The answer a side gives to `theirs` when its own challenge was `ours`.
std::string KeyAnswerLine(const std::string& key, const uint8_t (&theirs)[kKeyNonceBytes],
                          const uint8_t (&ours)[kKeyNonceBytes]);
// The nonce of a challenge line (without its carriage return); false when
// the line is no challenge.
bool ReadKeyChallenge(const std::string& line, uint8_t (&nonce)[kKeyNonceBytes]);

// Runs the proof over a connected descriptor, waiting at most waitMs (and
// giving up, as the start-up waits do, when the person stops the program).
// Empty when the other side proved that it knows the key; otherwise why
// not, for the message that drops the connection. Never shows the key.
std::string ProveKey(int fd, const std::string& key, int waitMs);

}  // namespace kx
