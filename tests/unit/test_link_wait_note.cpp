/*
 * Checks that a long wait for the other side is told once on stderr, stands in the window's
 * waiting note while it lasts, and is gone from there after the answer. No test waits in real
 * time: the peers of the first two move the memory clock at their reads, and the last test gives
 * the port layer a clock that moves only by its pauses. The peer or the fake pause thus decides at
 * which moment the answer comes.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "link/serial_link.h"
#include "platform/memory/memory_backend.h"
#include "platform/serial.h"
#include "platform/port/serial_internal.h"
#include "platform/window/window_status.h"
#include "support/fixture.h"
#include "test_link_peer.h"

namespace kx {
namespace {

TEST(LinkWaitNote, ALongWaitInTheExchangeIsToldOnceAndForgottenOnceAnswered) {
    auto game = test::NewGame(2);
    game->linked = 1;
    game->playerOne = 2;
    game->playerTwo = 1;
    test::ScriptedPeer& peer = test::AttachPeer(*game, "");
    peer.name = "COM1 (tcp:192.168.1.10:7777)";
    std::string noteAtHalfASecond;
    std::string noteAtTwoSeconds;
    // silentReads is raised before this runs, so the first empty read sees 1. At about 18.2 ticks
    // a second, 9 ticks are half a second and 37 just over two.
    peer.whileSilent = [&] {
        MemAdvanceTicks(1);
        if (peer.silentReads == 9) {
            noteAtHalfASecond = WindowWaitingNote();
        }
        if (peer.silentReads == 37) {
            noteAtTwoSeconds = WindowWaitingNote();
            // The closing "1," already belongs to the next line; the second exchange completes it
            // to 1,2,0,0,0,50.
            peer.incoming = "5,6,0,0,0,50\r1,";
        }
    };
    testing::internal::CaptureStderr();

    LinkExchangeSlave(*game);
    const std::string afterAnswer = WindowWaitingNote();
    // A short wait in the next exchange is not told.
    peer.silentReads = 0;
    // This counts from the reset above. Had silentReads gone on from 37, it would never equal 5
    // and the rest of the line would not come.
    peer.whileSilent = [&] {
        MemAdvanceTicks(1);
        if (peer.silentReads == 5) {
            peer.incoming += "2,0,0,0,50\r";
        }
    };
    LinkExchangeSlave(*game);

    // The capture spans both exchanges, so a single line proves that the first wait was not
    // repeated and the second not told.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kx: waiting for the other side on COM1 (tcp:192.168.1.10:7777)\n");
    EXPECT_EQ(noteAtHalfASecond, "");
    EXPECT_EQ(noteAtTwoSeconds, "waiting for the other side on COM1 (tcp:192.168.1.10:7777)");
    EXPECT_EQ(afterAnswer, "");
    EXPECT_EQ(WindowWaitingNote(), "");
}

// One byte every third of a second: the wait counts from the last complete
// line, not the last byte, so such a peer is named as waited for too.
struct DribblingPeer : test::ScriptedPeer {
    int reads = 0;
    int ReadByte(int timeoutMs) override {
        // The clock moves at every read, even one that yields a byte. The 13 bytes of the line
        // below take 78 ticks, over four seconds, though no gap between them exceeds 6.
        MemAdvanceTicks(1);
        if (++reads % 6 != 0) {
            return kNoByte;
        }
        return ScriptedPeer::ReadByte(timeoutMs);
    }
};

TEST(LinkWaitNote, APeerDribblingBytesIsNamedAsWaitedFor) {
    auto game = test::NewGame(2);
    game->linked = 1;
    game->playerOne = 2;
    game->playerTwo = 1;
    auto owned = std::make_unique<DribblingPeer>();
    owned->incoming = "5,6,0,0,0,50\r";
    owned->name = "COM1 (tcp:192.168.1.10:7777)";
    game->linkChannel = std::move(owned);
    testing::internal::CaptureStderr();

    LinkExchangeSlave(*game);

    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kx: waiting for the other side on COM1 (tcp:192.168.1.10:7777)\n");
    EXPECT_EQ(game->players[1].x, 5);
}

// The port layer's clock, moved only by its own pauses; after two seconds
// of calling in vain, the other side starts to listen.
int64_t fakeNowUs = 0;
int listenerPort = 0;
// Below zero until the other side listens, which also keeps FakePause from binding a second time.
int listener = -1;
std::string noteWhileCalling;

int64_t FakeNow() { return fakeNowUs; }
void FakePause(int64_t us) {
    fakeNowUs += us;
    if (fakeNowUs >= 2000000 && listener < 0) {
        // Must be read before listening starts, since a call that gets through clears the note.
        noteWhileCalling = WindowWaitingNote();
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(listenerPort));
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // No accept is needed: the system completes the connection for a listening socket by
        // itself.
        listen(listener, 1);
    }
}

TEST(LinkWaitNote, ALongWaitAtOpenIsToldWithThePortAndWhatItIs) {
    MemReset();
    // Port 0 lets the system pick a free port. Closing the probe leaves nobody listening there, so
    // calls fail until FakePause binds the same number.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    listenerPort = ntohs(address.sin_port);
    close(probe);
    const std::string setting = "tcp:127.0.0.1:" + std::to_string(listenerPort);
    setenv("KX_COM3", setting.c_str(), 1);
    // The clock is shared by the whole process; it is put back below so that later tests don't run
    // on one that stands still.
    const SerialClock savedClock = SerialPortClock();
    SerialPortClock() = SerialClock{FakeNow, FakePause};
    testing::internal::CaptureStderr();

    auto channel = SerialOpen(3);

    const std::string said = testing::internal::GetCapturedStderr();
    SerialPortClock() = savedClock;
    unsetenv("KX_COM3");
    close(listener);
    EXPECT_EQ(said, "kx: waiting for the other side on COM3 (" + setting + ")\n");
    EXPECT_EQ(noteWhileCalling, "waiting for the other side on COM3 (" + setting + ")");
    EXPECT_EQ(WindowWaitingNote(), "");
    EXPECT_EQ(channel->name, "COM3 (" + setting + ")");
}

}  // namespace
}  // namespace kx
