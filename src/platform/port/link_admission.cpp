/*
 * Decides which addresses may connect to a listening socket and runs the key proof over a
 * connected one. The address checks bring IPv4 and IPv6 to one 16-byte form first, so a single
 * prefix comparison serves both families and list entries parsed here compare directly with socket
 * addresses. The proof side lends a descriptor to ProveKeyOver as three callbacks: send, read one
 * line, and test for a hang-up. ProveKeyOver keeps the order of the exchange and the deadline,
 * while the callbacks handle partial sends, interrupted calls and waiting.
 */
#include "platform/port/link_admission.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/port/code_proof.h"
#include "platform/port/key_proof.h"
#include "platform/port/serial_internal.h"

namespace kx {

namespace {

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    // A character other than blank or tab exists here, so find_last_not_of cannot return npos.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The address as 16 bytes of IPv6, IPv4 mapped; false for other families.
bool AsIpv6(const sockaddr* address, uint8_t (&bytes)[16]) {
    if (address->sa_family == AF_INET) {
        sockaddr_in v4{};
        std::memcpy(&v4, address, sizeof v4);
        std::memset(bytes, 0, 10);
        bytes[10] = bytes[11] = 0xff;
        std::memcpy(bytes + 12, &v4.sin_addr, 4);
        return true;
    }
    if (address->sa_family == AF_INET6) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, address, sizeof v6);
        std::memcpy(bytes, &v6.sin6_addr, 16);
        return true;
    }
    return false;
}

bool IsMapped(const uint8_t (&bytes)[16]) {
    static const uint8_t prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::memcmp(bytes, prefix, 12) == 0;
}

// Writes to `network` only once the whole entry has passed, so a false return leaves it as it was.
bool ParseEntry(const std::string& entry, AllowedNetwork& network) {
    std::string address = entry;
    int prefix = -1;
    const size_t slash = entry.find('/');
    if (slash != std::string::npos) {
        const std::string bits = entry.substr(slash + 1);
        // The digit test also refuses a sign, so -1 can go on meaning "no prefix given"; three
        // digits at most keep atoi far from overflow.
        if (bits.empty() || bits.size() > 3 || bits.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        prefix = std::atoi(bits.c_str());
        address = entry.substr(0, slash);
    }
    // The prefix is already cut off, so "[fe80::]/10" arrives here as "[fe80::]" and loses its
    // brackets, which inet_pton would refuse.
    if (address.size() > 2 && address.front() == '[' && address.back() == ']') {
        address = address.substr(1, address.size() - 2);
    }
    in_addr v4{};
    in6_addr v6{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        if (prefix > 32) {
            return false;
        }
        std::memset(network.address, 0, 10);
        network.address[10] = network.address[11] = 0xff;
        std::memcpy(network.address + 12, &v4, 4);
        // The 96 bits of the mapping come before the IPv4 address: /24 becomes 120, a bare address
        // 128. Even /0 becomes 96 and so takes in IPv4 callers only.
        network.prefixBits = 96 + (prefix < 0 ? 32 : prefix);
        return true;
    }
    if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
        if (prefix > 128) {
            return false;
        }
        std::memcpy(network.address, &v6, 16);
        network.prefixBits = prefix < 0 ? 128 : prefix;
        return true;
    }
    return false;
}

// Reads one line up to its carriage return, a byte at a time so that
// nothing after it (the other side's first sealed bytes) is taken from the
// connection.
ProofRead ReadProofLine(int fd, std::chrono::steady_clock::time_point deadline, std::string& line) {
    while (true) {
        SerialCheckStop();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            return ProofRead::Late;
        }
        pollfd p{fd, POLLIN, 0};
        // Waits in slices of at most 100 ms so that the stop check above runs regularly however
        // far off the deadline is. A timeout or an interrupted poll goes round again, and the
        // deadline test ends the loop.
        if (poll(&p, 1, static_cast<int>(left < 100 ? left : 100)) <= 0) {
            continue;
        }
        char byte = 0;
        const ssize_t n = read(fd, &byte, 1);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (n <= 0) {
            return ProofRead::Gone;
        }
        if (byte == '\r') {
            return ProofRead::Line;
        }
        line += byte;
        // Tested after the byte is added: 160 bytes and then a carriage return still make a line,
        // while the 161st byte ends the read with all 161 in `line`.
        if (line.size() > kProofLineMaxBytes) {
            return ProofRead::TooLong;
        }
    }
}

bool SendAll(int fd, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        // MSG_NOSIGNAL turns a send to a closed connection into an error return; without it
        // SIGPIPE would by default end the program.
        const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 100);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

// An empty entry, as from an empty text or a trailing comma, is refused like any other bad one,
// with `bad` empty. After a failure `list` still holds the entries before the bad one, so go by
// the return value.
bool ParseAllowList(const std::string& text, std::vector<AllowedNetwork>& list, std::string& bad) {
    list.clear();
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string entry =
            Trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        AllowedNetwork network;
        if (!ParseEntry(entry, network)) {
            bad = entry;
            return false;
        }
        list.push_back(network);
        if (comma == std::string::npos) {
            return true;
        }
        start = comma + 1;
    }
}

// An empty list lets nobody in, and neither does an address of another family.
bool AddressAllowed(const std::vector<AllowedNetwork>& list, const sockaddr* address) {
    uint8_t bytes[16];
    if (!AsIpv6(address, bytes)) {
        return false;
    }
    for (const AllowedNetwork& network : list) {
        const int whole = network.prefixBits / 8;
        const int rest = network.prefixBits % 8;
        if (std::memcmp(bytes, network.address, static_cast<size_t>(whole)) != 0) {
            continue;
        }
        const uint8_t mask = static_cast<uint8_t>(0xff00 >> rest);
        // The test for rest == 0 must come first: with a prefix of 128, `whole` is 16 and
        // bytes[16] would lie past the end.
        if (rest == 0 || ((bytes[whole] ^ network.address[whole]) & mask) == 0) {
            return true;
        }
    }
    return false;
}

std::string ShowPeer(const sockaddr* address) {
    uint8_t bytes[16];
    if (!AsIpv6(address, bytes)) {
        return "an unknown address";
    }
    uint16_t port = 0;
    if (address->sa_family == AF_INET) {
        sockaddr_in v4{};
        std::memcpy(&v4, address, sizeof v4);
        port = ntohs(v4.sin_port);
    } else {
        sockaddr_in6 v6{};
        std::memcpy(&v6, address, sizeof v6);
        port = ntohs(v6.sin6_port);
    }
    char text[INET6_ADDRSTRLEN] = {};
    if (IsMapped(bytes)) {
        inet_ntop(AF_INET, bytes + 12, text, sizeof text);
        return std::string(text) + ":" + std::to_string(port);
    }
    inet_ntop(AF_INET6, bytes, text, sizeof text);
    return "[" + std::string(text) + "]:" + std::to_string(port);
}

bool IsEveryAddress(const sockaddr* address) {
    uint8_t bytes[16];
    if (!AsIpv6(address, bytes)) {
        return false;
    }
    static const uint8_t zero[16] = {};
    return std::memcmp(bytes, zero, 16) == 0 || (IsMapped(bytes) && std::memcmp(bytes + 12, zero, 4) == 0);
}

bool IsLoopback(const sockaddr* address) {
    uint8_t bytes[16];
    if (!AsIpv6(address, bytes)) {
        return false;
    }
    static const uint8_t one[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return std::memcmp(bytes, one, 16) == 0 || (IsMapped(bytes) && bytes[12] == 127);
}

namespace {

// True when the caller has already hung up: a call that waited while this
// side paused is not answered, and is no guess.
bool AlreadyGone(int fd) {
    char byte = 0;
    // Zero means the other side closed its end of the stream. The peek leaves a waiting byte for
    // ReadProofLine, and with nothing waiting recv returns -1 at once, which counts as still
    // there.
    return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

}  // namespace

KeyProofEnd ProveKey(int fd, const std::string& key, bool listening, int waitMs, KeyProofKind kind) {
    KeyProofPipe pipe;
    // Points at this function's own parameter, which is enough because ProveKeyOver finishes the
    // exchange before it returns and its result keeps no reference to the pipe.
    pipe.context = &fd;
    pipe.send = [](void* context, const std::string& bytes) { return SendAll(*static_cast<int*>(context), bytes); };
    pipe.readLine = [](void* context, std::chrono::steady_clock::time_point deadline, std::string& line) {
        return ReadProofLine(*static_cast<int*>(context), deadline, line);
    };
    pipe.gone = [](void* context) { return AlreadyGone(*static_cast<int*>(context)); };
    return ProveKeyOver(pipe, key, listening, waitMs, kind);
}

// BusyLine gives the text without its end; the carriage return is what lets the caller's line read
// finish. The caller meets this line where it expects the host's share. A failed send is ignored,
// as no exchange depends on it.
void SendBusy(int fd, int64_t waitMs) { SendAll(fd, BusyLine(waitMs) + "\r"); }

}  // namespace kx
