#pragma once

// Who may become the other side of a TCP link: the addresses a player lets
// in, and the proof of a shared key. A listening kx is reachable by anyone
// on the network, so a connection has to earn its place.

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/port/key_proof.h"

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

// The proof of a key (key_proof.h) over a connected descriptor: the side
// that listens is the host of the exchange. Waits at most waitMs (and
// gives up, as the start-up waits do, when the person stops the program).
KeyProofEnd ProveKey(int fd, const std::string& key, bool listening, int waitMs,
                     KeyProofKind kind = KeyProofKind::Link);

// Said to a caller in place of the exchange while a listener pauses after
// a wrong key.
void SendBusy(int fd, int64_t waitMs);

}  // namespace kx
