/*
 * Checks how a TCP setting is split into host and port, which addresses a listener offers to the
 * other side, and that real calls over the loopback carry bytes. The first two need no network:
 * Interfaces builds an ifaddrs list by hand and Callable hands it to CallableSettings with a bound
 * address. The TcpCall tests set KX_COM1 and KX_COM2 and open both ports with SerialOpen, the
 * listener on a thread of its own. The environment and the serial timeouts are shared by the whole
 * process, so TearDown clears the one and puts back the other.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial.h"
#include "platform/port/serial_internal.h"
#include "platform/port/tcp_address.h"
#include "state/errors.h"

namespace kx {
namespace {

// A good setting yields the host without its brackets and the port as typed, so "07777" keeps its
// zero. Ports run from 1 to 65535 in digits alone: 0, 65536, "+80" and "http" are all refused.
TEST(TcpAddress, SettingsSplitIntoHostAndPort) {
    struct Case {
        const char* text;
        bool good;
        const char* host;
        const char* port;
    };
    const Case cases[] = {
        {"192.168.1.10:7777", true, "192.168.1.10", "7777"},
        {"0.0.0.0:7777", true, "0.0.0.0", "7777"},
        {"game-pc.lan:1", true, "game-pc.lan", "1"},
        {"[::1]:65535", true, "::1", "65535"},
        {"[::]:7777", true, "::", "7777"},
        {"[fe80::1%eth0]:7777", true, "fe80::1%eth0", "7777"},
        {"[2001:db8::5]:07777", true, "2001:db8::5", "07777"},
        // An IPv6 address needs its brackets: "::1:7777" could be ::1 port
        // 7777 or ::1:7777 with no port.
        {"::1:7777", false, "", ""},
        {"2001:db8::5:7777", false, "", ""},
        {"[::1]", false, "", ""},
        {"[::1:7777", false, "", ""},
        {"::1]:7777", false, "", ""},
        {"[]:7777", false, "", ""},
        {"[[::1]]:7777", false, "", ""},
        {":7777", false, "", ""},
        {"host", false, "", ""},
        {"host:", false, "", ""},
        {"host:0", false, "", ""},
        {"host:65536", false, "", ""},
        {"host:123456", false, "", ""},
        {"host:http", false, "", ""},
        {"host:+80", false, "", ""},
        {"host:-1", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string host;
        std::string port;
        // Host and port are compared only after a good split; what a refused setting leaves in
        // them is not laid down here.
        ASSERT_EQ(SplitHostPort(c.text, host, port), c.good);
        if (c.good) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
}

// A machine's interfaces as getifaddrs lists them.
class Interfaces {
public:
    // A colon marks the address as IPv6, since dotted IPv4 text has none. The name is kept as a
    // pointer, not copied, so it must outlive the list; the tests pass literals.
    void Add(const char* name, const char* address, unsigned flags) {
        sockaddr_storage& storage = addresses_.emplace_back();
        if (std::strchr(address, ':') != nullptr) {
            sockaddr_in6 v6{};
            v6.sin6_family = AF_INET6;
            inet_pton(AF_INET6, address, &v6.sin6_addr);
            std::memcpy(&storage, &v6, sizeof v6);
        } else {
            sockaddr_in v4{};
            v4.sin_family = AF_INET;
            inet_pton(AF_INET, address, &v4.sin_addr);
            std::memcpy(&storage, &v4, sizeof v4);
        }
        ifaddrs& entry = entries_.emplace_back();
        entry.ifa_name = const_cast<char*>(name);
        entry.ifa_flags = flags;
        // Points into addresses_, so the entry is valid only while this object lives.
        entry.ifa_addr = reinterpret_cast<sockaddr*>(&storage);
    }
    // An entry with no address, as a packet interface has.
    void AddBare(const char* name) {
        // emplace_back() zeroes the new entry, so ifa_addr stays null, and code walking the list
        // must check for that.
        ifaddrs& entry = entries_.emplace_back();
        entry.ifa_name = const_cast<char*>(name);
        entry.ifa_flags = IFF_UP;
    }
    // Links the entries afresh on each call, so entries may be added between calls. The last one
    // gets a null ifa_next, and an empty list is a null pointer, as a walk over ifaddrs expects.
    const ifaddrs* List() {
        for (size_t k = 0; k < entries_.size(); ++k) {
            entries_[k].ifa_next = k + 1 < entries_.size() ? &entries_[k + 1] : nullptr;
        }
        return entries_.empty() ? nullptr : &entries_.front();
    }

private:
    // Deques, because emplace_back leaves references to their existing elements valid. A vector
    // could move its elements as it grows and leave ifa_addr and ifa_next dangling.
    std::deque<sockaddr_storage> addresses_;
    std::deque<ifaddrs> entries_;
};

// Borrows Add to turn the text into a socket address. The whole storage is copied out because
// `one` and the address it owns are gone after the return.
sockaddr_storage Bound(const char* address) {
    Interfaces one;
    one.Add("x", address, 0);
    sockaddr_storage storage{};
    std::memcpy(&storage, one.List()->ifa_addr, sizeof storage);
    return storage;
}

std::vector<std::string> Callable(const char* bound, Interfaces& interfaces) {
    const sockaddr_storage address = Bound(bound);
    return CallableSettings(reinterpret_cast<const sockaddr*>(&address), interfaces.List(), "7777");
}

TEST(TcpAddress, ListenerNamesTheAddressesTheOtherSideCanCall) {
    Interfaces lan;
    lan.Add("lo", "127.0.0.1", IFF_UP | IFF_LOOPBACK);
    lan.Add("lo", "::1", IFF_UP | IFF_LOOPBACK);
    lan.AddBare("eth0");
    lan.Add("eth0", "192.168.1.10", IFF_UP);
    lan.Add("eth0", "fe80::1", IFF_UP);
    lan.Add("eth0", "2001:db8::5", IFF_UP);
    lan.Add("wlan0", "10.9.9.9", 0);  // down
    lan.Add("eth1", "172.16.0.2", IFF_UP);

    using List = std::vector<std::string>;
    EXPECT_EQ(Callable("0.0.0.0", lan), (List{"tcp:192.168.1.10:7777", "tcp:172.16.0.2:7777"}));
    // The IPv4 addresses come first, even though eth1 was added after the IPv6 address of eth0.
    // The link-local fe80::1 is not offered.
    EXPECT_EQ(Callable("::", lan), (List{"tcp:192.168.1.10:7777", "tcp:172.16.0.2:7777",
                                         "tcp:[2001:db8::5]:7777"}));
    // A listener on one address is reached there only.
    EXPECT_EQ(Callable("127.0.0.1", lan), (List{"tcp:127.0.0.1:7777"}));
    EXPECT_EQ(Callable("::1", lan), (List{"tcp:[::1]:7777"}));
    EXPECT_EQ(Callable("192.168.1.10", lan), (List{"tcp:192.168.1.10:7777"}));

    // A machine with no network but its loopback still plays with itself.
    Interfaces alone;
    alone.Add("lo", "127.0.0.1", IFF_UP | IFF_LOOPBACK);
    alone.Add("lo", "::1", IFF_UP | IFF_LOOPBACK);
    EXPECT_EQ(Callable("0.0.0.0", alone), (List{"tcp:127.0.0.1:7777"}));
    EXPECT_EQ(Callable("::", alone), (List{"tcp:127.0.0.1:7777", "tcp:[::1]:7777"}));
}

// Calls over the loopback, each with a listener and a caller named as a
// person would write them.
class TcpCall : public testing::Test {
protected:
    // SerialPortTimeouts() gives a reference to the shared settings, so they are saved whole
    // before openMs is changed.
    void SetUp() override {
        saved_ = SerialPortTimeouts();
        SerialPortTimeouts().openMs = 5000;
    }
    // Runs after a failed assertion too, so no setting of one test reaches the next.
    void TearDown() override {
        SerialPortTimeouts() = saved_;
        unsetenv("KX_COM1");
        unsetenv("KX_COM2");
    }

    // A port nobody listens on, on the IPv6 loopback; 0 when the machine
    // has no IPv6.
    static int FreeIpv6Port() {
        // The port in `address` is still 0, which lets the system choose a free one at bind;
        // getsockname then tells which. The socket is closed so that the listener under test can
        // bind the same port.
        const int fd = socket(AF_INET6, SOCK_STREAM, 0);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        socklen_t size = sizeof address;
        const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                           getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
        if (fd >= 0) {
            close(fd);
        }
        return bound ? ntohs(address.sin6_port) : 0;
    }

    // The IPv4 counterpart of FreeIpv6Port, with the same bind to port 0. It serves the listener
    // test on machines without IPv6.
    static int FreeIpv4Port() {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        bind(fd, reinterpret_cast<sockaddr*>(&address), size);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        close(fd);
        return ntohs(address.sin_port);
    }

    // Opens COM1 as `listen` and COM2 as `call`; both must carry a line.
    static void ExpectCall(const std::string& listen, const std::string& call) {
        // The 1 overwrites what an earlier case left. Both variables are set before the thread
        // starts, as changing the environment while another thread reads it is a data race.
        setenv("KX_COM1", listen.c_str(), 1);
        setenv("KX_COM2", call.c_str(), 1);
        std::unique_ptr<SerialChannel> listening;
        // The listener gets its own thread so that both opens can be under way at once. Its
        // exceptions are caught inside, because one that left the thread function would end the
        // whole program.
        std::thread listener([&listening] {
            try {
                listening = SerialOpen(1);
            } catch (const std::exception& error) {
                ADD_FAILURE() << "listening: " << error.what();
            }
        });
        std::unique_ptr<SerialChannel> calling;
        // Caught here so that the join below is reached: destroying a thread that is still
        // joinable calls std::terminate.
        try {
            calling = SerialOpen(2);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "calling: " << error.what();
        }
        // Only after the join may this thread read `listening`, which the other one writes.
        listener.join();
        // An ASSERT here leaves only ExpectCall; the caller's loop goes on with its next case.
        ASSERT_NE(listening, nullptr);
        ASSERT_NE(calling, nullptr);
        calling->Write("1,2\r", 4);
        std::string got;
        while (got.size() < 4) {
            // Bytes may arrive singly, so they are gathered until four are there. A negative
            // result ends the loop, and the comparison below then shows what did arrive.
            const int byte = listening->ReadByte(2000);
            if (byte < 0) {
                break;
            }
            got += static_cast<char>(byte);
        }
        EXPECT_EQ(got, "1,2\r");
    }

private:
    SerialTimeouts saved_;
};

TEST_F(TcpCall, Ipv6AndHostNamesAndBothWildcards) {
    const int port6 = FreeIpv6Port();
    if (port6 == 0) {
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    }
    // One port number serves all the cases, IPv4 ones included. The channels of a case are
    // destroyed when ExpectCall returns, before the next listener opens.
    const std::string p = std::to_string(port6);
    struct Case {
        std::string listen;
        std::string call;
    };
    const Case cases[] = {
        {"tcp-listen:[::1]:" + p, "tcp:[::1]:" + p},
        {"tcp-listen:[::]:" + p, "tcp:[::1]:" + p},
        // [::] hears IPv4 calls too.
        {"tcp-listen:[::]:" + p, "tcp:127.0.0.1:" + p},
        {"tcp-listen:0.0.0.0:" + p, "tcp:127.0.0.1:" + p},
        // Host names, whichever loopbacks the machine gives localhost.
        {"tcp-listen:localhost:" + p, "tcp:127.0.0.1:" + p},
        {"tcp-listen:127.0.0.1:" + p, "tcp:localhost:" + p},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listen + " <- " + c.call);
        ExpectCall(c.listen, c.call);
    }
}

TEST_F(TcpCall, AnIpv6AddressWithoutBracketsIsRefusedWithAHint) {
    // After the prefix "tcp:" the first address is "::1:7777", where the port cannot be told from
    // the address. The hint is the same fixed example for both settings, the listening one too.
    for (const char* setting : {"tcp:::1:7777", "tcp-listen:fd00::2:7777"}) {
        setenv("KX_COM1", setting, 1);
        try {
            SerialOpen(1);
            ADD_FAILURE() << setting << " opened";
        } catch (const FatalError& error) {
            EXPECT_NE(std::string(error.what()).find("in brackets: tcp:[::1]:7777"), std::string::npos)
                << error.what();
        }
    }
}

// Captures all that both calls write to stderr and matches it as a whole, so a line printed twice
// or an extra one fails the test. Without IPv6 the first call alone is checked.
TEST_F(TcpCall, ListenerSaysOnceWhereToCall) {
    const int port6 = FreeIpv6Port();
    const bool ipv6 = port6 != 0;
    const std::string p = std::to_string(ipv6 ? port6 : FreeIpv4Port());
    testing::internal::CaptureStderr();
    ExpectCall("tcp-listen:127.0.0.1:" + p, "tcp:127.0.0.1:" + p);
    if (ipv6) {
        ExpectCall("tcp-listen:[::1]:" + p, "tcp:[::1]:" + p);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    // Then the caller is named by its address.
    std::string want = "kx: KX_COM1 listens; the other side can call tcp:127\\.0\\.0\\.1:" + p +
                       "\nkx: KX_COM1: a call from 127\\.0\\.0\\.1:[0-9]+\n";
    if (ipv6) {
        want += "kx: KX_COM1 listens; the other side can call tcp:\\[::1\\]:" + p +
                "\nkx: KX_COM1: a call from \\[::1\\]:[0-9]+\n";
    }
    EXPECT_TRUE(std::regex_match(said, std::regex(want))) << said;
}

}  // namespace
}  // namespace kx
