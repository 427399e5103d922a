/*
 * Opens ports through SerialOpen and plays the other PC itself, over a pseudo-terminal pair or
 * loopback TCP sockets. A KX_COM variable set before the open picks the channel. The time-outs,
 * the modem line reader and the clock are process-wide hooks that a test may swap and the fixture
 * puts back. With the fake clock a pause just adds to a counter, so a minute's wait is measured
 * without passing. The fakes keep their state in globals, which UseFakeClock and UseFakeLines
 * reset.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "link/serial_link.h"
#include "platform/memory/memory_backend.h"
#include "platform/serial.h"
#include "platform/port/serial_internal.h"
#include "state/errors.h"
#include "support/fixture.h"

namespace kx {
namespace {

// Every test gets the real time-outs and modem lines back, and no KX_COM
// variable survives it.
class SerialPort : public testing::Test {
protected:
    // The accessors return references to shared objects, so a test that assigns through them
    // changes the port layer for the whole process. The copies are taken before the test body can
    // do so.
    void SetUp() override {
        savedTimeouts_ = SerialPortTimeouts();
        savedReader_ = SerialModemLineReader();
        savedClock_ = SerialPortClock();
    }
    void TearDown() override {
        SerialPortTimeouts() = savedTimeouts_;
        SerialModemLineReader() = savedReader_;
        SerialPortClock() = savedClock_;
        for (int n = 1; n <= 4; ++n) {
            unsetenv(("KX_COM" + std::to_string(n)).c_str());
        }
    }
    // One value for all five time-outs. Tests that wait on the real clock use it to fail quickly,
    // or to allow a slow partner thread more room.
    static void Shrink(int ms) {
        SerialTimeouts& t = SerialPortTimeouts();
        t.openMs = t.ctsMs = t.dsrMs = t.dcdMs = t.sendStallMs = ms;
    }

private:
    SerialTimeouts savedTimeouts_;
    ModemLineReader savedReader_ = nullptr;
    SerialClock savedClock_{};
};

// A clock that only moves when the port layer pauses.
int64_t fakeNowUs = 0;
// Kept apart from fakeNowUs so that a test can zero the total between cases without turning the
// clock back.
int64_t fakePausedUs = 0;

int64_t FakeNow() { return fakeNowUs; }
// Time has to advance here, or a wait that compares the clock with a deadline would loop for ever.
void FakePause(int64_t us) {
    fakeNowUs += us;
    fakePausedUs += us;
}
void UseFakeClock() {
    fakeNowUs = 1000000;
    fakePausedUs = 0;
    SerialPortClock() = SerialClock{FakeNow, FakePause};
}

// The opened channel is a temporary that is destroyed at once, so a successful open leaves nothing
// behind and shows up as "(opened)", which matches no expected message.
std::string FatalMessage(int comPort) {
    try {
        SerialOpen(comPort);
    } catch (const FatalError& error) {
        return error.what();
    }
    return "(opened)";
}

// A pseudo-terminal pair: this side of the link opens the slave by name,
// the test plays the other PC on the master. Raw like a link pty, so the
// terminal itself neither echoes nor rewrites bytes.
struct Pty {
    int master = -1;
    int slave = -1;
    std::string path;

    Pty() {
        char name[256];
        termios raw{};
        // On a zeroed termios this also selects eight data bits without parity, so a byte such as
        // 0xb1 crosses the pair whole.
        cfmakeraw(&raw);
        if (openpty(&master, &slave, name, &raw, nullptr) != 0) {
            // A fatal assertion cannot be used in a constructor. The failure is recorded, path
            // stays empty and the test body still runs.
            ADD_FAILURE() << "openpty failed";
            return;
        }
        path = name;
    }
    ~Pty() {
        CloseMaster();
        if (slave >= 0) {
            close(slave);
        }
    }
    void CloseMaster() {
        // The -1 makes a second call do nothing. The destructor calls this again after a test has
        // hung up, when the number may already belong to another descriptor.
        if (master >= 0) {
            close(master);
            master = -1;
        }
    }
    void Send(const std::string& bytes) const {
        // A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    std::string Receive(size_t count) const {
        std::string got;
        pollfd p{master, POLLIN, 0};
        // Waits up to 2 seconds for each piece, so a silent peer gives a short string instead of a
        // hang. One read may take up to 64 bytes, so surplus bytes are returned too and fail an
        // exact comparison.
        while (got.size() < count && poll(&p, 1, 2000) == 1) {
            char buffer[64];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }
};

std::string ReadAvailable(SerialChannel& channel, size_t count) {
    std::string got;
    while (got.size() < count) {
        const int byte = channel.ReadByte(2000);
        // A negative result ends the collection, and the short string then fails the caller's
        // comparison.
        if (byte < 0) {
            break;
        }
        got += static_cast<char>(byte);
    }
    return got;
}

TEST_F(SerialPort, PseudoTerminalCarriesBytesBothWaysAsTheyArrive) {
    Pty pty;
    // Sent before this side opened: it must still be there.
    pty.Send("12,3\r");
    setenv("KX_COM1", pty.path.c_str(), 1);

    auto channel = SerialOpen(1);

    EXPECT_EQ(ReadAvailable(*channel, 5), "12,3\r");
    // A byte of 128 or more is shown as itself, not passed off as another.
    pty.Send("\xb1\x8d");
    EXPECT_EQ(ReadAvailable(*channel, 2), "\xb1\x8d");
    channel->Write("-7,0\r", 5);
    EXPECT_EQ(pty.Receive(5), "-7,0\r");
    // Both ends are still open, so silence has to read as kNoByte and not as a lost peer.
    EXPECT_EQ(channel->ReadByte(10), SerialChannel::kNoByte);
}

TEST_F(SerialPort, PseudoTerminalHangUpIsThePeerGone) {
    Pty pty;
    setenv("KX_COM4", pty.path.c_str(), 1);
    auto channel = SerialOpen(4);
    close(pty.slave);
    // The channel now holds the one slave descriptor left from this test, and the -1 keeps the
    // destructor from closing the old number again.
    pty.slave = -1;

    pty.CloseMaster();

    EXPECT_EQ(channel->ReadByte(2000), SerialChannel::kPeerGone);
    // Writing to the gone peer neither blocks nor stops the program.
    channel->Write("1,2\r", 4);
    // The state sticks: even a zero wait reports it again after the write.
    EXPECT_EQ(channel->ReadByte(0), SerialChannel::kPeerGone);
}

TEST_F(SerialPort, OpenLinkOpensThePortAndTheFirstExchangeReadsIt) {
    Pty pty;
    setenv("KX_COM2", pty.path.c_str(), 1);
    auto game = test::NewGame(2);
    game->linked = 1;
    game->comPort = 2;
    game->playerOne = 2;
    game->playerTwo = 1;
    // Sent ahead of the open, so the slave's first read finds a whole line. The first field, 120,
    // ends up in players[1].x because playerTwo is 1, and the last, 48, in shieldTwo.
    pty.Send("120,50,7,3,0,48\r");

    OpenLink(*game);
    LinkExchangeSlave(*game);

    EXPECT_EQ(game->shieldTwo, 48);
    EXPECT_EQ(game->players[1].x, 120);
    EXPECT_EQ(pty.Receive(12), "0,0,0,0,0,0\r");
    CloseLink(*game);
    EXPECT_EQ(game->linkChannel, nullptr);
}

// Modem lines, played by the test.
int fakeLines = 0;
int fakeReads = 0;
int fakeLinesUpAfter = -1;  // reads after which every line comes up; -1 never

bool FakeModemLines(int, int& bits) {
    ++fakeReads;
    // With fakeLinesUpAfter at 3, reads one to three report fakeLines and the fourth reports CTS,
    // DSR and carrier up.
    bits = fakeLinesUpAfter >= 0 && fakeReads > fakeLinesUpAfter
               ? TIOCM_CTS | TIOCM_DSR | TIOCM_CAR
               : fakeLines;
    // True tells the port layer that there are modem lines to read, which is how a pseudo-terminal
    // passes for a real serial port in these tests.
    return true;
}

// May be called again while a channel is open, to change the lines under it. The read count
// restarts, so upAfter counts from this call.
void UseFakeLines(int lines, int upAfter = -1) {
    fakeLines = lines;
    fakeReads = 0;
    fakeLinesUpAfter = upAfter;
    SerialModemLineReader() = FakeModemLines;
}

TEST_F(SerialPort, OpeningWaitsAMinuteForDsrAndCarrier) {
    Pty pty;
    setenv("KX_COM1", pty.path.c_str(), 1);
    UseFakeClock();

    // Each value leaves DSR, carrier or both down while CTS is up, so neither line alone is enough
    // to open.
    for (int lines : {0, TIOCM_DSR, TIOCM_CAR}) {
        SCOPED_TRACE(lines);
        UseFakeLines(lines | TIOCM_CTS);
        fakePausedUs = 0;
        EXPECT_EQ(FatalMessage(1), "Device timeout");
        EXPECT_GE(fakePausedUs, 60000000);
        // The margin of 100 ms lets the wait overshoot by a polling pause but not by a second
        // round.
        EXPECT_LT(fakePausedUs, 60100000);
    }

    UseFakeLines(0, 3);  // the other PC opens its port a moment later
    EXPECT_NE(SerialOpen(1), nullptr);
}

TEST_F(SerialPort, LineStayingDownWhileSendingIsTheOtherSideGone) {
    Pty pty;
    setenv("KX_COM1", pty.path.c_str(), 1);
    UseFakeClock();

    struct Case {
        int missing;
        int64_t waitUs;
        const char* reason;
    };
    const Case cases[] = {
        {TIOCM_CTS, 1000000, "its CTS stayed down"},
        {TIOCM_DSR, 1000000, "its DSR stayed down"},
        {TIOCM_CAR, 6000000, "its carrier stayed down"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        UseFakeLines(TIOCM_CTS | TIOCM_DSR | TIOCM_CAR);
        auto channel = SerialOpen(1);
        // The open needs its lines up, so the one under test is dropped afterwards.
        UseFakeLines((TIOCM_CTS | TIOCM_DSR | TIOCM_CAR) & ~c.missing);
        fakePausedUs = 0;

        channel->Write("1,2\r", 4);  // one wait, not one per byte

        EXPECT_GE(fakePausedUs, c.waitUs);
        // For CTS the total must stay under 1100000; a wait for each of the four bytes would reach
        // 4000000.
        EXPECT_LT(fakePausedUs, c.waitUs + 100000);
        EXPECT_EQ(channel->ReadByte(0), SerialChannel::kPeerGone);
        EXPECT_EQ(channel->GoneReason(), c.reason);
        // Once the peer is known to be gone, a further write must return without waiting again.
        fakePausedUs = 0;
        channel->Write("1\r", 2);
        EXPECT_EQ(fakePausedUs, 0);
    }
    pollfd p{pty.master, POLLIN, 0};
    // The fixture's own slave descriptor is still open, so closing the channels raised no hang-up
    // on the master. A result of 0 therefore means that none of the three rounds wrote a byte.
    EXPECT_EQ(poll(&p, 1, 50), 0) << "a byte went out while a line was down";

    UseFakeLines(TIOCM_CTS | TIOCM_DSR | TIOCM_CAR);
    auto channel = SerialOpen(1);
    // Two reads find the lines down and the third finds them up, so the write goes through late
    // instead of being given up.
    UseFakeLines(0, 2);  // the lines come back within their time-outs
    channel->Write("1\r", 2);
    EXPECT_EQ(pty.Receive(2), "1\r");
}

TEST_F(SerialPort, PeerThatStopsReadingIsGoneOnceTheDriverTakesNoMore) {
    Pty pty;
    setenv("KX_COM1", pty.path.c_str(), 1);
    Shrink(100);
    auto channel = SerialOpen(1);
    const std::string line = "120,50,7,3,0,48\r";

    // Nobody reads the other end: the pseudo-terminal fills up.
    int lines = 0;
    // The cap ends the loop if the stall is never noticed: 100000 lines of 16 bytes are 1.6
    // million bytes.
    while (channel->ReadByte(0) != SerialChannel::kPeerGone && lines < 100000) {
        channel->Write(line.data(), line.size());
        ++lines;
    }

    EXPECT_LT(lines, 100000);
    EXPECT_EQ(channel->GoneReason(), "it stopped reading");
}

TEST_F(SerialPort, ParityIsCheckedOnReceivedBytes) {
    Pty pty;
    setenv("KX_COM1", pty.path.c_str(), 1);
    auto channel = SerialOpen(1);
    termios t{};
    // Terminal settings belong to the device, not to a descriptor, so the test's own slave shows
    // what SerialOpen set through its own.
    ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
    // A byte with a parity error then reads as 0, which no line holds.
    EXPECT_NE(t.c_iflag & INPCK, 0u);
    // IGNPAR would drop a bad byte, PARMRK would put marker bytes before it and ISTRIP would cut
    // the eighth bit.
    EXPECT_EQ(t.c_iflag & (IGNPAR | PARMRK | ISTRIP), 0u);
}

TEST_F(SerialPort, OnlyAPortWithModemLinesHasABaudClock) {
    Pty pty;
    setenv("KX_COM1", pty.path.c_str(), 1);
    UseFakeClock();
    auto channel = SerialOpen(1);

    // A pseudo-terminal: the game's clock paces it, its bytes leave at once.
    EXPECT_FALSE(channel->HasBaudClock());
    channel->Write("12,34,5\r", 8);
    channel->Write("6\r", 2);
    EXPECT_EQ(fakePausedUs, 0);
    EXPECT_EQ(pty.Receive(10), "12,34,5\r6\r");

    // The channel stays open while the reader is swapped, so its answer has to come from the
    // reader at the time of the call.
    UseFakeLines(TIOCM_CTS | TIOCM_DSR | TIOCM_CAR);
    EXPECT_TRUE(channel->HasBaudClock());
}

TEST_F(SerialPort, CarrierLostWhileWaitingIsThePeerGone) {
    Pty pty;
    setenv("KX_COM1", pty.path.c_str(), 1);
    UseFakeLines(TIOCM_CTS | TIOCM_DSR | TIOCM_CAR);
    auto channel = SerialOpen(1);
    pty.Send("5");

    UseFakeLines(TIOCM_CTS | TIOCM_DSR);

    // The byte was waiting before the carrier dropped. Checking the carrier ahead of the input
    // would lose it.
    EXPECT_EQ(channel->ReadByte(10), '5');  // what arrived first is still read
    EXPECT_EQ(channel->ReadByte(10), SerialChannel::kPeerGone);
}

TEST_F(SerialPort, RealSerialPortKeepsSevenDataBits) {
    Pty pty;
    setenv("KX_COM1", pty.path.c_str(), 1);
    UseFakeLines(TIOCM_CTS | TIOCM_DSR | TIOCM_CAR);  // a port with modem lines
    auto channel = SerialOpen(1);

    pty.Send("\xb1\x8d");

    // Without the top bit 0xb1 becomes 0x31, the digit 1, and 0x8d becomes 0x0d, the carriage
    // return.
    EXPECT_EQ(ReadAvailable(*channel, 2), "1\r");
}

TEST_F(SerialPort, BadSettingsAndPortsAreRefusedByName) {
    struct Case {
        const char* value;
        const char* inMessage;
    };
    // A malformed setting is reported by its variable, a path that is no usable port by its quoted
    // text. The escape byte must come out as the four characters \x1b, so that printing the
    // message cannot drive the terminal.
    const Case cases[] = {
        {"", "KX_COM2"},
        {"tcp:", "KX_COM2"},
        {"tcp:127.0.0.1", "KX_COM2"},
        {"tcp:127.0.0.1:", "KX_COM2"},
        {"tcp::4000", "KX_COM2"},
        {"tcp:127.0.0.1:http", "KX_COM2"},
        {"tcp:127.0.0.1:0", "KX_COM2"},
        {"tcp:127.0.0.1:65536", "KX_COM2"},
        {"tcp-listen:4000", "KX_COM2"},
        {"/nonexistent/serial", "COM2 \"/nonexistent/serial\""},
        {"/dev/null", "COM2 \"/dev/null\""},
        {"/dev/tty\x1b[2J", "COM2 \"/dev/tty\\x1b[2J\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        setenv("KX_COM2", c.value, 1);
        const std::string message = FatalMessage(2);
        EXPECT_NE(message.find(c.inMessage), std::string::npos) << message;
    }
    // The numbers just outside the valid range of 1 to 4.
    for (int port : {0, 5}) {
        EXPECT_EQ(FatalMessage(port), "Bad file name or number");
    }
}

TEST_F(SerialPort, HugeSettingIsShownCut) {
    const std::string huge(100000, 'x');
    // The long text stands in turn as the whole setting, a TCP setting without a port, a host and
    // a path, since each may be reported by a different message.
    for (const std::string& value : {huge, "tcp:" + huge, "tcp:" + huge + ":4000", "/" + huge}) {
        SCOPED_TRACE(value.substr(0, 8));
        setenv("KX_COM3", value.c_str(), 1);
        const std::string message = FatalMessage(3);
        EXPECT_LT(message.size(), 300u) << message.substr(0, 300);
        EXPECT_NE(message.find("COM3"), std::string::npos) << message.substr(0, 300);
    }
}

// TCP on the loopback.

int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 here, which asks the system to choose a free one; getsockname then reads
    // back the number.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

TEST_F(SerialPort, TcpListenerAndCallerTalkAndTheListenerTakesOnlyOne) {
    const std::string port = std::to_string(FreePort());
    setenv("KX_COM1", ("tcp-listen:127.0.0.1:" + port).c_str(), 1);
    setenv("KX_COM2", ("tcp:127.0.0.1:" + port).c_str(), 1);
    Shrink(5000);
    std::unique_ptr<SerialChannel> listening;
    // Opening a listener blocks until a caller arrives, so it needs its own thread. The join below
    // must come before the test touches listening.
    std::thread listener([&listening] { listening = SerialOpen(1); });

    auto calling = SerialOpen(2);  // retries until the listener is up
    listener.join();
    ASSERT_NE(listening, nullptr);

    EXPECT_FALSE(calling->HasBaudClock());
    EXPECT_FALSE(listening->HasBaudClock());
    calling->Write("1,\xb2\r", 4);
    EXPECT_EQ(ReadAvailable(*listening, 4), "1,\xb2\r");
    listening->Write("-5\r", 3);
    EXPECT_EQ(ReadAvailable(*calling, 3), "-5\r");
    // Each side has had its first good line.
    listening->Trust();
    calling->Trust();

    // Nobody listens any more: a second caller gets no answer.
    Shrink(150);
    EXPECT_EQ(FatalMessage(2), "Device timeout");

    listening.reset();
    EXPECT_EQ(calling->ReadByte(2000), SerialChannel::kPeerGone);
    // On TCP the first write after the peer has closed may still succeed; a later one can raise
    // SIGPIPE, which would end the program. Hence two writes.
    calling->Write("1\r", 2);
    calling->Write("1\r", 2);
    EXPECT_EQ(calling->ReadByte(0), SerialChannel::kPeerGone);
}

TEST_F(SerialPort, TcpWaitsEndInDeviceTimeout) {
    const std::string port = std::to_string(FreePort());
    setenv("KX_COM3", ("tcp:127.0.0.1:" + port).c_str(), 1);
    UseFakeClock();
    EXPECT_EQ(FatalMessage(3), "Device timeout");  // nobody answers for a minute
    EXPECT_GE(fakePausedUs, 59000000);

    Shrink(100);  // accepting waits in the system, on the real clock
    setenv("KX_COM3", ("tcp-listen:127.0.0.1:" + port).c_str(), 1);
    EXPECT_EQ(FatalMessage(3), "Device timeout");  // nobody calls
}

TEST_F(SerialPort, ClosingTheWindowStopsTheWaitForTheOtherSide) {
    Pty pty;
    const std::string port = std::to_string(FreePort());
    UseFakeClock();
    // DSR and carrier stay down, so the pseudo-terminal open has something to wait for as well.
    UseFakeLines(TIOCM_CTS);
    const std::string channels[] = {pty.path, "tcp:127.0.0.1:" + port, "tcp-listen:127.0.0.1:" + port};
    for (const std::string& channel : channels) {
        SCOPED_TRACE(channel);
        MemReset();
        MemRequestQuit();
        setenv("KX_COM2", channel.c_str(), 1);
        fakePausedUs = 0;
        EXPECT_EQ(FatalMessage(2), "stopped while waiting for the other side");
        EXPECT_LT(fakePausedUs, 1000000);
    }
    // The fixture does not clear a quit request, and one left standing would stop the opens of
    // later tests.
    MemReset();
}

TEST_F(SerialPort, CallAnsweredByTheCallingSocketItselfIsNoLink) {
    // A socket that calls its own address is answered by itself, as a call
    // retried for a minute may be once its source port comes round to the
    // port called.
    const int self = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(self, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t size = sizeof address;
    getsockname(self, reinterpret_cast<sockaddr*>(&address), &size);
    ASSERT_EQ(connect(self, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_TRUE(ConnectedToItself(self));
    close(self);

    // Two ends of a real call on the loopback are not.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    // Asks for a fresh port, as address still holds the one from the first half.
    address.sin_port = 0;
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 1);
    size = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    const int caller = socket(AF_INET, SOCK_STREAM, 0);
    // The system completes the call from the listen queue, so connect returns before accept and
    // one thread is enough.
    ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const int answerer = accept(listener, nullptr, nullptr);
    // Both ends have the same loopback address and differ by port alone, so comparing addresses
    // would not be enough.
    EXPECT_FALSE(ConnectedToItself(caller));
    EXPECT_FALSE(ConnectedToItself(answerer));
    close(answerer);
    close(caller);
    close(listener);
}

TEST_F(SerialPort, TcpListenerHearsOnlyItsOwnAddress) {
    const std::string port = std::to_string(FreePort());
    // Both addresses are loopback and the port is the same. A listener bound to every address
    // would take the call, and neither side would time out.
    setenv("KX_COM1", ("tcp-listen:127.0.0.2:" + port).c_str(), 1);
    setenv("KX_COM2", ("tcp:127.0.0.1:" + port).c_str(), 1);
    Shrink(300);
    std::string listenerMessage;
    std::thread listener([&listenerMessage] { listenerMessage = FatalMessage(1); });

    EXPECT_EQ(FatalMessage(2), "Device timeout");
    listener.join();
    EXPECT_EQ(listenerMessage, "Device timeout");
}

}  // namespace
}  // namespace kx
