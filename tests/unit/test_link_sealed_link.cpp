#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

#include "platform/port/link_admission.h"
#include "platform/port/sealed_link.h"
#include "state/errors.h"
#include "state/exit_status.h"

namespace kx {
namespace {

// A lane that carries bytes it cannot read, as a meeting server's is: the
// channel side of the link runs over it, a native kx's proof (ProveKey on
// the descriptor) on the other end.
struct SocketLane : SerialChannel {
    int fd;
    explicit SocketLane(int end) : fd(end) {}
    ~SocketLane() override { close(fd); }

    void Write(const char* data, size_t length) override {
        while (length > 0) {
            const ssize_t n = send(fd, data, length, MSG_NOSIGNAL);
            if (n <= 0) {
                return;
            }
            data += n;
            length -= static_cast<size_t>(n);
        }
    }

    int ReadByte(int timeoutMs) override {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) {
            return kNoByte;
        }
        unsigned char byte = 0;
        return read(fd, &byte, 1) == 1 ? byte : kPeerGone;
    }
    bool HasBaudClock() const override { return false; }
    bool IsNetwork() const override { return true; }
};

struct LinkedPair {
    int native = -1;                       // the native kx's descriptor
    KeyProofEnd nativeEnd;
    KeyProofEnd laneEnd;
    std::unique_ptr<SerialChannel> lane;  // until the proof holds
};

// The native side proves in a thread while the lane's side proves here.
LinkedPair Prove(const std::string& nativeKey, const std::string& laneKey, bool laneListens) {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    LinkedPair pair;
    pair.native = ends[0];
    pair.lane = std::make_unique<SocketLane>(ends[1]);
    std::thread native([&] { pair.nativeEnd = ProveKey(ends[0], nativeKey, !laneListens, 2000); });
    pair.laneEnd = ProveKeyOverChannel(*pair.lane, laneKey, laneListens, 2000);
    native.join();
    return pair;
}

std::string NativeReads(int fd, SealedChannel& seal, size_t want) {
    std::string plain;
    std::string why;
    char byte = 0;
    while (plain.size() < want && read(fd, &byte, 1) == 1) {
        EXPECT_TRUE(Unseal(seal, &byte, 1, plain, why)) << why;
    }
    return plain;
}

void NativeWrites(int fd, SealedChannel& seal, const std::string& plain) {
    std::string wire;
    Seal(seal, plain, wire);
    ASSERT_EQ(write(fd, wire.data(), wire.size()), static_cast<ssize_t>(wire.size()));
}

std::string LinkReads(SerialChannel& link, size_t want) {
    std::string got;
    while (got.size() < want) {
        const int byte = link.ReadByte(2000);
        if (byte < 0) {
            break;
        }
        got += static_cast<char>(byte);
    }
    return got;
}

TEST(SealedLink, ALaneSideAndANativeKxProveTheKeyAndOpenEachOthersBytes) {
    for (const bool laneListens : {true, false}) {
        SCOPED_TRACE(laneListens ? "the lane's side hosts" : "the native kx hosts");
        LinkedPair pair = Prove("5f0c2e9a41d7b3e8", "5f0c2e9a41d7b3e8", laneListens);
        ASSERT_EQ(pair.laneEnd.why, "");
        ASSERT_EQ(pair.nativeEnd.why, "");
        // The native side's first line follows its last proof line at once:
        // the lane's side must have taken no byte of it into the proof.
        NativeWrites(pair.native, *pair.nativeEnd.seal, "120,50,7,3,0,4\r");
        auto link = SealedLink(std::move(pair.lane), std::move(pair.laneEnd.seal), "KX_COM1");
        EXPECT_EQ(LinkReads(*link, 15), "120,50,7,3,0,4\r");
        const std::string bytes("\xff\x00\x7f\r", 4);
        link->Write(bytes.data(), bytes.size());
        link->Write("1,2\r", 4);
        EXPECT_EQ(NativeReads(pair.native, *pair.nativeEnd.seal, 8), bytes + "1,2\r");
        close(pair.native);
        EXPECT_EQ(link->ReadByte(2000), SerialChannel::kPeerGone);
    }
}

TEST(SealedLink, AWrongKeyIsRefusedOnBothSidesInTheNativeWords) {
    for (const bool laneListens : {true, false}) {
        SCOPED_TRACE(laneListens ? "the lane's side hosts" : "the native kx hosts");
        LinkedPair pair = Prove("5f0c2e9a41d7b3e8", "5f0c2e9a41d7b3e9", laneListens);
        EXPECT_EQ(pair.laneEnd.why, "it does not know KX_LINK_KEY");
        EXPECT_EQ(pair.nativeEnd.why, "it does not know KX_LINK_KEY");
        EXPECT_FALSE(pair.laneEnd.seal || pair.nativeEnd.seal);
        close(pair.native);
    }
}

// A proof that held leaves nobody but the path to blame: the match ends,
// scores kept, with the line a native kx gives.
TEST(SealedLink, AByteChangedOnTheWayEndsTheMatchWithOneLine) {
    LinkedPair pair = Prove("5f0c2e9a41d7b3e8", "5f0c2e9a41d7b3e8", true);
    ASSERT_EQ(pair.laneEnd.why, "");
    auto link = SealedLink(std::move(pair.lane), std::move(pair.laneEnd.seal), "KX_COM1");
    std::string wire;
    Seal(*pair.nativeEnd.seal, std::string("120,50,7,3,0,4\r"), wire);
    wire[wire.size() - 3] ^= 0x10;
    ASSERT_EQ(write(pair.native, wire.data(), wire.size()), static_cast<ssize_t>(wire.size()));
    try {
        LinkReads(*link, 15);
        ADD_FAILURE() << "a changed message was opened";
    } catch (const MatchOver& over) {
        EXPECT_EQ(over.exitStatus, kExitLinkCorrupted);
        EXPECT_EQ(over.note,
                  "KX_COM1: its sealed message 1 fails its check: it was changed, dropped, repeated or put in "
                  "on the way; the match ended, KX2.DAT written");
    }
    close(pair.native);
}

}  // namespace
}  // namespace kx
