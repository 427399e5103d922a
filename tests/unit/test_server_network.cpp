/*
 * Runs the meeting server on a thread of the test and talks to it over real loopback sockets, as
 * native clients, as web pages and as raw connections that send hand-written lines. A host opens a
 * room and gets its number and ticket; a joiner, later lanes, a watch source, watchers and their
 * proofs then name that room, and the tests check the answer lines and the bytes carried between
 * the ends. The server's state belongs to its loop's thread, so tests reach it through OnServer.
 * Reads on raw sockets have time limits, so a silent server shows as a short answer.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <algorithm>
#include <cstring>
#include <future>
#include <sstream>
#include <thread>

#include "platform/port/meeting_client.h"
#include "platform/port/watch_meeting.h"
#include "server/http_session.h"
#include "server/server.h"

namespace kx::meet {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

// A server on the loopback in a thread of the test's own process.
struct Running {
    // One thread runs this loop, so a function posted to it does not overlap the server's own
    // handlers; OnServer and the destructor build on that.
    asio::io_context io{1};
    std::shared_ptr<Server> server;
    std::thread thread;
    // Handed to the server, which runs on the other thread; the test that looks into it joins that
    // thread first.
    std::ostringstream log;
    uint16_t port = 0;

    explicit Running(ServerOptions options = {}) {
        // Port 0 lets the system pick a free port, so that servers of several tests do not
        // collide; ServerPort tells which one it became.
        options.listen = "127.0.0.1:0";
        std::string error;
        server = StartServer(io, options, log, error);
        // Without a server no thread is started and the port stays 0; the destructor copes with
        // both.
        if (!server) {
            ADD_FAILURE() << error;
            return;
        }
        port = ServerPort(*server);
        // Started last, when the server exists and its port has been read. io.run() returns by
        // itself once the loop has no work left, which the Stop test waits for.
        thread = std::thread([this] { io.run(); });
    }
    ~Running() {
        // CloseServer has to run on the loop's thread, and the wait keeps the promise alive until
        // it has. If the test has joined the thread already, a posted function would never run and
        // the wait would not end, so this is skipped.
        if (server && thread.joinable()) {
            std::promise<void> closed;
            asio::post(io, [&] {
                CloseServer(*server);
                closed.set_value();
            });
            closed.get_future().wait();
        }
        // Makes run() return even with operations still pending, so the join below comes to an
        // end.
        io.stop();
        if (thread.joinable()) {
            thread.join();
        }
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }

    // Runs f on the loop's thread and blocks until its result is back, so f may refer to the
    // caller's locals. f must return a value, since it is passed to set_value; a call from the
    // loop's own thread would wait for itself.
    template <class F>
    auto OnServer(F f) {
        std::promise<decltype(f())> done;
        asio::post(io, [&] { done.set_value(f()); });
        return done.get_future().get();
    }
};

int Connect(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // After five seconds of silence recv fails, and Receive gives back what it has, so the test
    // fails on a comparison instead of hanging.
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    return fd;
}

void Send(int fd, const std::string& bytes) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would end
    // the whole test process. A failed ASSERT leaves this function alone, and the calling test
    // goes on.
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// Exactly n bytes, or what came before the end.
std::string Receive(int fd, size_t n) {
    std::string got;
    char buffer[4096];
    while (got.size() < n) {
        // One recv may bring less than was sent, hence the loop. Asking for no more than is still
        // missing leaves later bytes in the socket for the next read.
        ssize_t r = ::recv(fd, buffer, std::min(sizeof buffer, n - got.size()), 0);
        // 0 is the other side's end, -1 a timeout or an error; the caller sees a shorter string
        // for either.
        if (r <= 0) {
            break;
        }
        got.append(buffer, static_cast<size_t>(r));
    }
    return got;
}

// Everything until the server closes.
std::string ReceiveAll(int fd) {
    // The bound of 1,048,576 bytes is far above what the callers expect, so the end comes from the
    // close or from the socket's time limit.
    return Receive(fd, 1 << 20);
}

MeetingWait Patient() {
    MeetingWait wait;
    wait.timeoutMs = 5000;
    return wait;
}

// A host's fresh room on the running server, waiting for a joiner.
MeetingStep OpenRoom(const Running& running) {
    // The kind is left at its default, which asks for a new room. The caller checks the status and
    // closes the fd in the returned step.
    MeetingAsk ask;
    ask.server = running.Address();
    return OpenMeeting(ask, Patient());
}

// A host and a joiner paired on lane 0; the fds are blocking.
struct Pair {
    // -1 means nothing to close. A test that closes an end itself sets it back to -1, or the
    // destructor would close that number again, which may by then be another socket's.
    int host = -1, joiner = -1;
    uint32_t room = 0;
    std::string hostTicket, joinerTicket;
    ~Pair() {
        for (int fd : {host, joiner}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
};

void Meet(const Running& running, Pair& pair) {
    MeetingAsk ask;
    ask.server = running.Address();
    // The host comes first because the joiner needs the room number from its answer. The joiner is
    // then paired at once, while the host, which was told to wait, learns of it through
    // AwaitPartner.
    MeetingStep host = OpenMeeting(ask, Patient());
    ASSERT_EQ(host.status, MeetingStatus::Waiting) << host.error;
    pair.host = host.fd;
    pair.room = host.room;
    pair.hostTicket = host.ticket;
    ask.kind = MeetingKind::JoinRoom;
    ask.room = host.room;
    MeetingStep joiner = OpenMeeting(ask, Patient());
    ASSERT_EQ(joiner.status, MeetingStatus::Paired) << joiner.error;
    pair.joiner = joiner.fd;
    pair.joinerTicket = joiner.ticket;
    ASSERT_EQ(AwaitPartner(pair.host, Patient()).status, MeetingStatus::Paired);
    // Send and Receive expect sockets that block, so O_NONBLOCK is cleared with the other flags
    // kept, and the same five-second limit as in Connect is set.
    for (int fd : {pair.host, pair.joiner}) {
        int flags = ::fcntl(fd, F_GETFL);
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        timeval limit{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
}

TEST(Meeting, TwoNativeClientsMeetAndCarryEveryByteBothWays) {
    Running running;
    Pair pair;
    Meet(running, pair);
    std::string toJoiner, toHost;
    // All 256 byte values go both ways, in rising and in falling order, so a zero, a line end or a
    // byte above 127 that was treated specially would show.
    for (int i = 0; i < 256; ++i) {
        toJoiner += static_cast<char>(i);
        toHost += static_cast<char>(255 - i);
    }
    toJoiner += std::string(100000, 'x');  // more than one read of the server's
    // Both sides send before either reads: the host's 256 + 100000 bytes and the joiner's 256 are
    // under way together.
    Send(pair.host, toJoiner);
    Send(pair.joiner, toHost);
    EXPECT_EQ(Receive(pair.joiner, toJoiner.size()), toJoiner);
    EXPECT_EQ(Receive(pair.host, toHost.size()), toHost);

    // The host sends no more: the joiner learns it after the host's last
    // bytes, and what the joiner still sends reaches the host.
    Send(pair.host, "last");
    ::shutdown(pair.host, SHUT_WR);
    // This ends because the server passes the host's half-close on; the connection from joiner to
    // host stays open for the answer.
    EXPECT_EQ(ReceiveAll(pair.joiner), "last");
    Send(pair.joiner, "answer");
    ::shutdown(pair.joiner, SHUT_WR);
    EXPECT_EQ(ReceiveAll(pair.host), "answer");
}

TEST(Meeting, LaterLanesPairByTicketWhicheverSideComesFirst) {
    Running running;
    Pair pair;
    Meet(running, pair);
    // The joiner asks for lane 1 first and has to wait, so the host, coming second, is the one
    // paired at once: the reverse of lane 0 in Meet.
    MeetingAsk joinLane{running.Address(), MeetingKind::JoinLane, pair.room, pair.joinerTicket, 1};
    MeetingStep joiner = OpenMeeting(joinLane, Patient());
    ASSERT_EQ(joiner.status, MeetingStatus::Waiting) << joiner.error;
    MeetingAsk hostLane{running.Address(), MeetingKind::HostLane, pair.room, pair.hostTicket, 1};
    MeetingStep host = OpenMeeting(hostLane, Patient());
    ASSERT_EQ(host.status, MeetingStatus::Paired) << host.error;
    ASSERT_EQ(AwaitPartner(joiner.fd, Patient()).status, MeetingStatus::Paired);
    Send(host.fd, "link");
    // Meet's switch to blocking was not made for this fd, so poll waits for the bytes before they
    // are read.
    pollfd p{joiner.fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    EXPECT_EQ(Receive(joiner.fd, 4), "link");

    // The room is right and lane 2 is still unused, so the refusal is due to the ticket alone: the
    // host's does not serve for the joiner's side.
    MeetingAsk stranger{running.Address(), MeetingKind::JoinLane, pair.room, pair.hostTicket, 2};
    MeetingStep refused = OpenMeeting(stranger, Patient());
    EXPECT_EQ(refused.status, MeetingStatus::Refused);
    EXPECT_EQ(refused.error, "TICKET");
    for (int fd : {joiner.fd, host.fd, refused.fd}) {
        ::close(fd);
    }
}

TEST(Meeting, RefusedOpeningsGetOneWordAndTheEnd) {
    Running running;
    Pair pair;
    Meet(running, pair);
    struct Case {
        std::string opening;
        std::string answer;
    };
    // ReceiveAll reads to the end, so an answer here is all the server says before it closes. The
    // last case is a valid opening of lane 2, which gets WAIT, and then fails for the bytes sent
    // behind its line.
    const Case cases[] = {
        {"KX-MEET 2 HOST\n", "ERROR VERSION\n"},
        {"KX-MEET 1 JOIN 0\n", "ERROR BAD\n"},
        {"KX-ME\n", "ERROR BAD\n"},
        {"KX-MEET 1 JOIN " + std::to_string(pair.room) + "\n", "ERROR TAKEN\n"},
        {"KX-MEET 1 JOIN " + std::to_string(pair.room + 1) + "\n", "ERROR ROOM\n"},
        {"KX-MEET 1 HOST " + std::to_string(pair.room) + " " + pair.joinerTicket + " 1\n", "ERROR TICKET\n"},
        {"KX-MEET 1 JOIN " + std::to_string(pair.room) + " " + pair.joinerTicket + " 9\n", "ERROR LANE\n"},
        {"K" + std::string(300, 'X') + "\n", "ERROR BAD\n"},
        // Bytes before PAIRED: nothing may reach a partner it did not meet.
        {"KX-MEET 1 HOST " + std::to_string(pair.room) + " " + pair.hostTicket + " 2\nearly", "WAIT\nERROR EARLY\n"},
    };
    for (const Case& c : cases) {
        int fd = Connect(running.port);
        Send(fd, c.opening);
        EXPECT_EQ(ReceiveAll(fd), c.answer) << c.opening.substr(0, 60);
        ::close(fd);
    }
    // The pair met before goes on.
    Send(pair.joiner, "still");
    // Nine failed openings, several of them naming this very room, have not disturbed the pair's
    // lane.
    EXPECT_EQ(Receive(pair.host, 5), "still");
}

TEST(Meeting, ACancelHookEndsTheWaitForAPartner) {
    Running running;
    MeetingAsk ask;
    ask.server = running.Address();
    MeetingStep host = OpenMeeting(ask, Patient());
    ASSERT_EQ(host.status, MeetingStatus::Waiting);
    MeetingWait wait = Patient();
    // The hook says yes whenever it is asked, so the wait ends as Cancelled rather than by its
    // limit of 5000 ms.
    wait.cancelled = [](void*) { return true; };
    EXPECT_EQ(AwaitPartner(host.fd, wait).status, MeetingStatus::Cancelled);
    ::close(host.fd);
    MeetingAsk nowhere;
    // An address without a port: the status is Failed and not Refused, as no server has given a
    // word.
    nowhere.server = "127.0.0.1";
    EXPECT_EQ(OpenMeeting(nowhere, Patient()).status, MeetingStatus::Failed);
}

// A page's WebSocket on the server's own port.
struct Page {
    // This loop is never run: the page's calls are all synchronous. It is declared before the
    // stream that is built on it.
    asio::io_context io;
    websocket::stream<asio::ip::tcp::socket> ws{io};
    beast::flat_buffer buffer;

    // Makes the TCP connection only. The handshake is left to the test, since some tests expect it
    // to be refused; the decorator adds the Origin field to that later request, and an empty
    // origin leaves the field out.
    Page(uint16_t port, const std::string& origin) {
        asio::ip::tcp::endpoint at(asio::ip::make_address("127.0.0.1"), port);
        ws.next_layer().connect(at);
        ws.set_option(websocket::stream_base::decorator([origin](websocket::request_type& r) {
            if (!origin.empty()) {
                r.set(beast::http::field::origin, origin);
            }
        }));
    }
    std::string Read() {
        // A read appends to the buffer, so the message before is dropped first. Without an error
        // code to fill, ws.read throws when the connection ends.
        buffer.consume(buffer.size());
        ws.read(buffer);
        return beast::buffers_to_string(buffer.data());
    }
};

TEST(Meeting, APageAndAPcMeetThePagesMessagesBecomingBytesAndBack) {
    Running running;
    std::string own = "http://127.0.0.1:" + std::to_string(running.port);
    Page page(running.port, own);
    page.ws.handshake("127.0.0.1:" + std::to_string(running.port), "/meet");
    page.ws.text(true);
    // No line end here: a WebSocket message has its own end, and the server's answers to the page,
    // such as PAIRED below, come without one too.
    page.ws.write(asio::buffer(std::string("KX-MEET 1 HOST")));
    std::string room = page.Read();
    ASSERT_EQ(room.rfind("ROOM ", 0), 0u) << room;
    EXPECT_TRUE(page.ws.got_text());

    // The number starts after the five characters of "ROOM ", and stoul stops at the first
    // character that is no digit, so anything behind it is left out.
    MeetingAsk ask{running.Address(), MeetingKind::JoinRoom,
                   static_cast<uint32_t>(std::stoul(room.substr(5))), "", 0};
    MeetingStep pc = OpenMeeting(ask, Patient());
    ASSERT_EQ(pc.status, MeetingStatus::Paired) << pc.error;
    EXPECT_EQ(page.Read(), "PAIRED");
    int flags = ::fcntl(pc.fd, F_GETFL);
    ::fcntl(pc.fd, F_SETFL, flags & ~O_NONBLOCK);

    page.ws.binary(true);
    // The length is given because the first byte is zero, which would otherwise end the string at
    // once.
    std::string fromPage("\x00\x01\xfe\xff", 4);
    page.ws.write(asio::buffer(fromPage));
    page.ws.write(asio::buffer(std::string("two")));
    // The messages of 4 and 3 bytes arrive as 7 bytes in a row.
    EXPECT_EQ(Receive(pc.fd, 7), fromPage + "two") << "message edges mean nothing on TCP";
    Send(pc.fd, "from the pc");
    EXPECT_EQ(page.Read(), "from the pc");
    EXPECT_FALSE(page.ws.got_text());

    // A message over the limit ends the page's side, and with it the pair.
    ServerOptions defaults;
    // One byte more than the default limit, which applies here because the server was started with
    // default options.
    page.ws.write(asio::buffer(std::string(defaults.messageMax + 1, 'm')));
    beast::error_code ec;
    page.ws.read(page.buffer, ec);
    EXPECT_EQ(ec, websocket::error::closed);
    EXPECT_EQ(page.ws.reason().code, websocket::close_code::too_big);
    // Nothing of the oversized message was handed on; the pc just sees the end.
    EXPECT_EQ(ReceiveAll(pc.fd), "");
    ::close(pc.fd);
}

TEST(Meeting, APageOfAnotherSiteMayNotMeet) {
    ServerOptions options;
    // With a list given, the list alone decides: the fourth case is the server's own address, and
    // it is refused. Scheme and whole host must match, so neither http for https nor a longer host
    // name gets in.
    options.origins = {"https://kx.example.org"};
    Running running(options);
    struct Case {
        std::string origin;
        bool allowed;
    };
    const Case cases[] = {
        {"https://kx.example.org", true},
        {"http://kx.example.org", false},
        {"https://kx.example.org.evil.test", false},
        {"http://127.0.0.1:" + std::to_string(running.port), false},
        {"", true},  // not a browser: Origin guards pages, not programs
    };
    for (const Case& c : cases) {
        Page page(running.port, c.origin);
        beast::error_code ec;
        // A refused upgrade comes back in ec instead of being thrown, so one loop serves both
        // outcomes.
        page.ws.handshake("127.0.0.1", "/meet", ec);
        EXPECT_EQ(!ec, c.allowed) << c.origin << ": " << ec.message();
    }
    EXPECT_TRUE(OriginAllowed(ServerOptions{}, "http://h:1", "h:1", false));
    EXPECT_FALSE(OriginAllowed(ServerOptions{}, "http://h:1", "h:1", true));
    EXPECT_FALSE(OriginAllowed(ServerOptions{}, "http://h:1", "", false));
}

std::string StatusOf(uint16_t port, const std::string& request) {
    int fd = Connect(port);
    Send(fd, request);
    // Twelve bytes reach just to the end of the status, as in "HTTP/1.1 404": nine characters,
    // then the three digits. A connection closed before that counts as "none".
    std::string answer = Receive(fd, 12);
    ::close(fd);
    return answer.size() == 12 ? answer.substr(9, 3) : "none";
}

TEST(Http, BadRequestsAreAnsweredAsSuch) {
    Running running;
    struct Case {
        const char* what;
        std::string request;
        const char* status;
    };
    // The server has default options, so even a good GET of / is a 404. The long cases differ in
    // where the length lies: 3000 or 9000 characters in the target give 414, while 9000 in a
    // header field give 431.
    const Case cases[] = {
        {"no page to serve", "GET / HTTP/1.1\r\nHost: h\r\n\r\n", "404"},
        {"another method", "DELETE / HTTP/1.1\r\nHost: h\r\n\r\n", "405"},
        {"a body", "GET / HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello", "400"},
        {"not HTTP", "G\x01\x02\r\n\r\n", "400"},
        {"a bad version", "GET / HTTP/9\r\n\r\n", "400"},
        {"a target longer than a head", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", "414"},
        {"a long target", "GET /" + std::string(3000, 'a') + " HTTP/1.1\r\nHost: h\r\n\r\n", "414"},
        {"a long head", "GET / HTTP/1.1\r\nHost: h\r\nX: " + std::string(9000, 'a') + "\r\n\r\n", "431"},
        {"a WebSocket elsewhere",
         "GET /other HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
         "404"},
        {"a WebSocket of another page",
         "GET /meet HTTP/1.1\r\nHost: h\r\nOrigin: http://evil.test\r\nUpgrade: websocket\r\n"
         "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
         "403"},
        {"the WebSocket", 
         "GET /meet HTTP/1.1\r\nHost: h\r\nOrigin: http://h\r\nUpgrade: websocket\r\n"
         "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n",
         "101"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusOf(running.port, c.request), c.status) << c.what;
    }
}

TEST(Http, AnAddressHoldsSoManyConnections) {
    ServerOptions options;
    options.connectionsPerAddress = 3;
    Running running(options);
    int held[3];
    for (int& fd : held) {
        fd = Connect(running.port);
        Send(fd, "GET");  // a head begun, so each is counted
    }
    // Counted once the server took them.
    while (running.OnServer([&] { return CountServer(*running.server).pages; }) < 3) {
        std::this_thread::yield();
    }
    // The fourth connection is closed without any HTTP answer, though its request is complete.
    EXPECT_EQ(StatusOf(running.port, "GET / HTTP/1.1\r\n\r\n"), "none");
    ::close(held[0]);
    // A close too is noticed later. Once the count is down to 2 there is a place again, and the
    // 404 shows that the request was served.
    while (running.OnServer([&] { return CountServer(*running.server).pages; }) > 2) {
        std::this_thread::yield();
    }
    EXPECT_EQ(StatusOf(running.port, "GET / HTTP/1.1\r\n\r\n"), "404");
    ::close(held[1]);
    ::close(held[2]);
}

// Up to the end of a line the server answers, byte by byte, so that nothing after it is read.
std::string ReceiveLine(int fd) {
    std::string line;
    char c;
    // The line end is taken from the socket but not stored. An end or a timeout gives the part
    // read so far, which callers cannot tell from a whole line.
    while (::recv(fd, &c, 1, 0) == 1 && c != '\n') {
        line += c;
    }
    return line;
}

std::string WatchBytes(size_t n) {
    std::string bytes(n, 0);
    // The fixed start gives the same bytes on every call, so a shorter result is the beginning of
    // a longer one. Unsigned arithmetic wraps at 32 bits: x first becomes 3554416254, shifted by
    // 16 that is 54236, and its low byte 220 is the first byte.
    uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245 + 12345;
        c = static_cast<char>(x >> 16);
    }
    return bytes;
}

TEST(Watch, AHostsStreamReachesEveryWatcherWholeAndASlowOneIsDroppedAlone) {
    ServerOptions options;
    options.paceBytesPerSecond = 1e9;  // the test's stream, not a match's, is large
    options.paceBurstBytes = 1e9;
    // A watcher may trail by 262,144 bytes. The stream below is 6 MiB, so one that never reads
    // goes over this, while those that read can keep up.
    options.rooms.watch.behindBytes = 256 * 1024;
    Running running(options);
    MeetingStep room = OpenRoom(running);
    ASSERT_EQ(room.status, MeetingStatus::Waiting) << room.error;
    std::string number = std::to_string(room.room);

    // The stream has a connection of its own; room.fd goes on holding the room and is closed at
    // the end. The send limit set below keeps a stuck server from blocking the test for good.
    int host = Connect(running.port);
    timeval limit{10, 0};
    ::setsockopt(host, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    Send(host, "KX-MEET 1 HOST " + number + " " + room.ticket + " WATCH\n");
    ASSERT_EQ(ReceiveLine(host), "WATCHERS 0");

    int keeping = Connect(running.port);
    Send(keeping, "KX-MEET 1 WATCH " + number + "\n");
    ASSERT_EQ(ReceiveLine(keeping), "WATCHING");
    EXPECT_EQ(ReceiveLine(host), "WATCHERS 1");
    // What a watcher sends goes nowhere.
    Send(keeping, "KX-MEET 1 JOIN " + number + "\nlet me play");

    // One that never reads, with as little room as the system gives.
    int stalled = ::socket(AF_INET, SOCK_STREAM, 0);
    // Set before connecting, as the receive window is agreed on when the connection is made; that
    // is why Connect, which connects at once, is not used here.
    int small = 4096;
    ::setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(running.port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(stalled, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::setsockopt(stalled, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    Send(stalled, "KX-MEET 1 WATCH " + number + "\n");
    EXPECT_EQ(ReceiveLine(host), "WATCHERS 2");

    std::string stream = WatchBytes(12 * 1024 * 1024 / 2);
    // Has to read on another thread while this one sends; otherwise this watcher would fall behind
    // as well and be dropped. The size asked for is larger than the stream, so the read lasts
    // until the server closes.
    auto kept = std::async(std::launch::async, [&] { return Receive(keeping, 1 << 30); });
    size_t half = stream.size() / 2;
    Send(host, stream.substr(0, half));

    // A page comes half-way, and gets it all from the start.
    std::promise<void> pageIn;
    auto page = std::async(std::launch::async, [&] {
        Page watcher(running.port, "http://127.0.0.1:" + std::to_string(running.port));
        watcher.ws.handshake("127.0.0.1:" + std::to_string(running.port), "/meet");
        watcher.ws.text(true);
        watcher.ws.write(asio::buffer("KX-MEET 1 WATCH " + number));
        std::string first = watcher.Read();
        // Signals that the page has been taken as a watcher. The second half of the stream is held
        // back until then, so the page has surely come in midway.
        pageIn.set_value();
        std::string got;
        beast::error_code ec;
        // Each read brings one message; the loop ends with the error that the server's close
        // produces.
        while (!ec) {
            watcher.buffer.consume(watcher.buffer.size());
            watcher.ws.read(watcher.buffer, ec);
            if (!ec) {
                EXPECT_FALSE(watcher.ws.got_text()) << "the stream comes as binary messages";
                got += beast::buffers_to_string(watcher.buffer.data());
            }
        }
        return std::make_pair(first, got);
    });
    pageIn.get_future().wait();
    Send(host, stream.substr(half));
    ::shutdown(host, SHUT_WR);
    std::string told = ReceiveAll(host);

    EXPECT_EQ(kept.get(), stream) << "the watcher that kept up, byte for byte, then the end";
    auto [first, got] = page.get();
    EXPECT_EQ(first, "WATCHING");
    EXPECT_EQ(got.size(), stream.size());
    EXPECT_TRUE(got == stream) << "the page that came half-way";

    // ReceiveLine swallowed the line end, so it is put back, and the offsets below count from the
    // very first byte received.
    std::string dropped = ReceiveLine(stalled) + "\n";
    dropped += Receive(stalled, 1 << 30);
    // 9 bytes of "WATCHING\n" and 11 of "END BEHIND\n" make 20, so at least 2 bytes of stream lie
    // between. These asserts also keep the unsigned subtractions below from wrapping.
    ASSERT_GE(dropped.size(), 22u);
    EXPECT_EQ(dropped.substr(0, 9), "WATCHING\n");
    std::string end = "\nEND BEHIND\n";
    ASSERT_GT(dropped.size(), 9 + end.size());
    EXPECT_EQ(dropped.substr(dropped.size() - end.size() + 1), end.substr(1));
    // The end word follows the stream with no line end before it. end has 12 characters with its
    // leading one, which is not looked for, so the + 1 gives that byte back to the stream's part.
    std::string part = dropped.substr(9, dropped.size() - 9 - end.size() + 1);
    EXPECT_LT(part.size(), stream.size()) << "dropped before the end";
    EXPECT_TRUE(stream.compare(0, part.size(), part) == 0) << "what it got was the stream's start";

    // The host heard of watchers, and nothing from them.
    std::istringstream lines(told);
    std::string line;
    bool sawThree = false;
    while (std::getline(lines, line)) {
        EXPECT_EQ(line.rfind("WATCHERS ", 0), 0u) << line;
        // The page makes three watchers, next to the keeping and the stalled one.
        sawThree = sawThree || line == "WATCHERS 3";
    }
    EXPECT_TRUE(sawThree) << told;
    // The first WATCHERS 2 was already read when the stalled watcher came, so one found here was
    // sent later.
    EXPECT_NE(told.find("WATCHERS 2"), std::string::npos) << "the slow one's drop: " << told;
    for (int fd : {host, keeping, stalled, room.fd}) {
        ::close(fd);
    }
}

TEST(Watch, AStreamBeyondItsBoundEndsWithAWordForWatchersAndSource) {
    ServerOptions options;
    options.rooms.watch.keptBytes = 1000;
    Running running(options);
    MeetingStep room = OpenRoom(running);
    ASSERT_EQ(room.status, MeetingStatus::Waiting) << room.error;
    std::string number = std::to_string(room.room);
    // This watcher comes before any source and is still accepted, so the source's first line
    // already counts 1.
    int watcher = Connect(running.port);
    Send(watcher, "KX-MEET 1 WATCH " + number + "\n");
    ASSERT_EQ(ReceiveLine(watcher), "WATCHING");
    int host = Connect(running.port);
    Send(host, "KX-MEET 1 HOST " + number + " " + room.ticket + " WATCH\n");
    EXPECT_EQ(ReceiveLine(host), "WATCHERS 1");
    // 500 bytes more than may be kept: the watcher gets exactly the first 1000 and then the word,
    // and the source gets the word alone.
    std::string stream = WatchBytes(1500);
    Send(host, stream);
    EXPECT_EQ(ReceiveAll(host), "END FULL\n");
    EXPECT_EQ(ReceiveAll(watcher), stream.substr(0, 1000) + "END FULL\n");

    // A second source is refused while one feeds; a wrong ticket always.
    int other = Connect(running.port);
    // The answer is TICKET and not BAD: the line is well formed, and just its 32 characters are
    // not the room's ticket.
    Send(other, "KX-MEET 1 HOST " + number + " " + std::string(32, 'f') + " WATCH\n");
    EXPECT_EQ(ReceiveAll(other), "ERROR TICKET\n");
    for (int fd : {host, watcher, other, room.fd}) {
        ::close(fd);
    }
}

TEST(Watch, AWatchersProofIsPairedWithTheHostsAnswerToItsProveLine) {
    Running running;
    MeetingStep room = OpenRoom(running);
    ASSERT_EQ(room.status, MeetingStatus::Waiting) << room.error;
    std::string number = std::to_string(room.room);

    // A plain WATCH may come before the source, but a proof needs a source that can be told of it,
    // so this one is turned away at once.
    int early = Connect(running.port);
    Send(early, "KX-MEET 1 WATCH " + number + " PROVE\n");
    EXPECT_EQ(ReceiveAll(early), "ERROR ROOM\n") << "no source to ask yet";

    int source = Connect(running.port);
    Send(source, "KX-MEET 1 HOST " + number + " " + room.ticket + " WATCH\n");
    ASSERT_EQ(ReceiveLine(source), "WATCHERS 0");
    int watcher = Connect(running.port);
    Send(watcher, "KX-MEET 1 WATCH " + number + " PROVE\n");
    ASSERT_EQ(ReceiveLine(watcher), "WAIT");
    std::string prove = ReceiveLine(source);
    ASSERT_EQ(prove.rfind("PROVE ", 0), 0u) << prove;
    // What follows "PROVE " is a ticket made for this one proof. The host presents it together
    // with the room's ticket on a new connection, and that joins the connection to the waiting
    // watcher.
    std::string t = prove.substr(6);
    EXPECT_EQ(t.size(), 32u);

    // The proof ticket is right and the room's is wrong. The attempt does not use the proof ticket
    // up: the host pairs with it just below.
    int wrong = Connect(running.port);
    Send(wrong, "KX-MEET 1 HOST " + number + " " + std::string(32, 'f') + " PROVE " + t + "\n");
    EXPECT_EQ(ReceiveAll(wrong), "ERROR TICKET\n");
    int host = Connect(running.port);
    Send(host, "KX-MEET 1 HOST " + number + " " + room.ticket + " PROVE " + t + "\n");
    EXPECT_EQ(ReceiveLine(host), "PAIRED");
    EXPECT_EQ(ReceiveLine(watcher), "PAIRED");

    // The proof's bytes go through as a lane's, both ways, until one closes.
    std::string ask1 = WatchBytes(3000), answer = WatchBytes(700).substr(100);
    // answer is bytes 100 to 699 of the sequence that ask1 begins with, so the two directions
    // carry different bytes and a mix-up would show.
    Send(watcher, ask1);
    EXPECT_EQ(Receive(host, ask1.size()), ask1);
    Send(host, answer);
    ::shutdown(host, SHUT_WR);
    EXPECT_EQ(ReceiveAll(watcher), answer);
    ::shutdown(watcher, SHUT_WR);
    EXPECT_EQ(ReceiveAll(host), "");

    int again = Connect(running.port);
    Send(again, "KX-MEET 1 HOST " + number + " " + room.ticket + " PROVE " + t + "\n");
    EXPECT_EQ(ReceiveAll(again), "ERROR TICKET\n") << "a proof ticket pairs once";
    for (int fd : {early, source, watcher, wrong, host, again, room.fd}) {
        ::close(fd);
    }
}

// The native ends of watching: a host whose match is watched, answering
// the PROVE lines of its source connection, and a watcher with a code.
struct WatchedRoom {
    // Declared first and so destroyed last: the destructor's body closes the sockets while the
    // server still runs.
    Running running;
    MeetingStep room;
    int source = -1;
    std::string pending;
    uint8_t secret[kWatchSecretBytes] = {};
    WatchedRoom() {
        MeetingAsk ask;
        ask.server = running.Address();
        room = OpenMeeting(ask, Patient());
        EXPECT_EQ(room.status, MeetingStatus::Waiting) << room.error;
        for (size_t i = 0; i < kWatchSecretBytes; ++i) {
            // The bytes run 200, 199, 198 and so on, so a shifted or cut copy fails the
            // comparison.
            secret[i] = static_cast<uint8_t>(200 - i);
        }
    }
    ~WatchedRoom() {
        for (int fd : {source, room.fd}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    // Kept out of the constructor so that a test can ask for a proof before anything is being
    // watched. watchers starts at -1 to show that the call really set it to 0.
    void OpenSource() {
        std::string why;
        int watchers = -1;
        source = OpenWatchSource(running.Address(), room.room, room.ticket, 5000, why, &watchers);
        ASSERT_GE(source, 0) << why;
        EXPECT_EQ(watchers, 0);
    }
    // The next watcher's proof ticket, as the source is told it.
    std::string NextProve() {
        // Waits up to 500 times 10 ms, about five seconds, and gives an empty string if no PROVE
        // line came. A line cut in two stays in pending for the next call; lines read along with
        // the ticket are dropped.
        for (int tries = 0; tries < 500; ++tries) {
            std::vector<SourceLine> lines;
            EXPECT_TRUE(TakeSourceLines(source, pending, lines));
            for (const SourceLine& line : lines) {
                if (line.kind == SourceLine::Prove) {
                    return line.ticket;
                }
            }
            pollfd p{source, POLLIN, 0};
            ::poll(&p, 1, 10);
        }
        return "";
    }
    // The host answers the next proof with these digits while the watcher
    // asks with its own.
    std::pair<WatchProofAnswer, WatchKeyResult> Prove(const std::string& hostDigits, const std::string& digits) {
        // The host needs its own thread: its ticket appears only after the watcher has asked, and
        // the watcher's call blocks until the host has answered.
        auto host = std::async(std::launch::async, [&] {
            return AnswerWatchProof(running.Address(), room.room, room.ticket, NextProve(), hostDigits, secret, 5000);
        });
        WatchKeyResult watcher = FetchWatchKey(running.Address(), room.room, digits, 5000);
        return {host.get(), watcher};
    }
};

TEST(WatchMeeting, AWatcherWithTheCodeGetsTheStreamsSecretAndOneWithoutIsAGuess) {
    WatchedRoom w;
    w.OpenSource();
    auto [host, watcher] = w.Prove("915204", "915204");
    EXPECT_EQ(host.status, WatchProofStatus::Proved) << host.why;
    ASSERT_EQ(watcher.status, WatchKeyStatus::Proved) << watcher.why;
    EXPECT_EQ(std::memcmp(watcher.secret, w.secret, kWatchSecretBytes), 0);

    // One digit differs. The same source serves this second proof, with a new ticket, and both
    // ends learn of the failure: the host as a wrong guess, the watcher as a wrong code.
    auto [refused, wrong] = w.Prove("915204", "915205");
    EXPECT_EQ(refused.status, WatchProofStatus::WrongGuess) << refused.why;
    EXPECT_EQ(wrong.status, WatchKeyStatus::WrongCode) << wrong.why;
    EXPECT_EQ(wrong.why, "the host refused the watch code");
    EXPECT_EQ(std::count(std::begin(wrong.secret), std::end(wrong.secret), 0), 64) << "it learns nothing";
}

TEST(WatchMeeting, AHostThatPausesAfterWrongCodesSaysForHowLongAndNoRoomIsRefused) {
    WatchedRoom w;
    // Asked before OpenSource, so the server itself refuses and no host is involved.
    WatchKeyResult early = FetchWatchKey(w.running.Address(), w.room.room, "915204", 5000);
    EXPECT_EQ(early.status, WatchKeyStatus::Refused);
    EXPECT_EQ(early.word, "ROOM") << "nothing is being watched";

    w.OpenSource();
    auto host = std::async(std::launch::async, [&] {
        PauseWatchProof(w.running.Address(), w.room.room, w.room.ticket, w.NextProve(), 30000, 5000);
    });
    WatchKeyResult paused = FetchWatchKey(w.running.Address(), w.room.room, "915204", 5000);
    // Waits for the host's thread before the checks; it uses w, which must outlive it.
    host.get();
    EXPECT_EQ(paused.status, WatchKeyStatus::Busy) << paused.why;
    // The pause given as 30000 ms reaches the watcher as whole seconds.
    EXPECT_EQ(paused.busySeconds, 30);
}

TEST(WatchMeeting, TheSourcesBytesReachAWatcherOfTheStream) {
    WatchedRoom w;
    w.OpenSource();
    std::string why;
    int watcher = OpenWatchStream(w.running.Address(), w.room.room, 5000, why);
    ASSERT_GE(watcher, 0) << why;
    Send(w.source, "sealed bytes, as they come");
    ::shutdown(w.source, SHUT_WR);
    // As in Meet, the fd is made blocking and given a time limit before ReceiveAll reads it.
    int flags = ::fcntl(watcher, F_GETFL);
    ::fcntl(watcher, F_SETFL, flags & ~O_NONBLOCK);
    timeval limit{5, 0};
    ::setsockopt(watcher, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    EXPECT_EQ(ReceiveAll(watcher), "sealed bytes, as they come");
    ::close(watcher);
    std::string missing;
    // A number that was not opened here: the call gives -1 and a reason, and leaves no fd to
    // close.
    EXPECT_EQ(OpenWatchStream(w.running.Address(), w.room.room + 10, 5000, missing), -1);
    EXPECT_FALSE(missing.empty());
}

TEST(WatchMeeting, TheSourcesLinesAreReadWhateverPiecesTheyComeIn) {
    const std::string t(32, 'a');
    // Seven whole lines and the start of an eighth. The \r before the second line's end must not
    // become part of the ticket.
    const std::string bytes = "WATCHERS 3\nPROVE " + t + "\r\nWHAT 1\nWATCHERS x\nPROVE ABC\n" +
                              std::string(300, 'W') + "\nEND FULL\nWATCHERS 1";
    // Pieces of one byte cut every line everywhere, seven fall across line ends, and the last size
    // hands all over at once; the result must be the same.
    for (size_t piece : {size_t{1}, size_t{7}, bytes.size()}) {
        std::string pending;
        std::vector<SourceLine> lines;
        for (size_t at = 0; at < bytes.size(); at += piece) {
            auto more = ReadSourceLines(pending, std::string_view(bytes).substr(at, piece));
            lines.insert(lines.end(), more.begin(), more.end());
        }
        ASSERT_EQ(lines.size(), 7u) << piece;
        EXPECT_EQ(lines[0].kind, SourceLine::Watchers);
        EXPECT_EQ(lines[0].watchers, 3);
        EXPECT_EQ(lines[1].kind, SourceLine::Prove);
        EXPECT_EQ(lines[1].ticket, t);
        // An unknown word, a count that is no number, a ticket of the wrong form and a line of 300
        // characters: each gives exactly one Other, and the long one is not split into several.
        for (int i : {2, 3, 4, 5}) {
            EXPECT_EQ(lines[i].kind, SourceLine::Other) << i;
        }
        EXPECT_EQ(lines[6].kind, SourceLine::EndFull);
        EXPECT_EQ(pending, "WATCHERS 1") << "a line's start waits for its end";
    }
}

TEST(Stop, AStoppingServerEndsWaitsButCarriesARunningMatchToItsEnd) {
    Running running;
    Pair pair;
    Meet(running, pair);
    MeetingAsk ask;
    ask.server = running.Address();
    MeetingStep waiting = OpenMeeting(ask, Patient());
    ASSERT_EQ(waiting.status, MeetingStatus::Waiting);

    // StopServer must run on the loop's thread; the 0 is there because OnServer needs a value to
    // hand back.
    running.OnServer([&] {
        StopServer(*running.server);
        return 0;
    });
    EXPECT_EQ(AwaitPartner(waiting.fd, Patient()).error, "CLOSING");
    ::close(waiting.fd);
    Send(pair.host, "after the stop");
    EXPECT_EQ(Receive(pair.joiner, 14), "after the stop");
    // Made by hand because Connect expects success, and here the connection must fail.
    int late = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(running.port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_NE(::connect(late, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "no new connection";
    ::close(late);

    ::close(pair.host);
    // Keeps Pair's destructor from closing the number a second time.
    pair.host = -1;
    EXPECT_EQ(ReceiveAll(pair.joiner), "");
    ::close(pair.joiner);
    pair.joiner = -1;
    // The match over, the server's loop has nothing left to do.
    running.thread.join();
    EXPECT_NE(running.log.str().find("ended (server stopped)"), std::string::npos) << running.log.str();
}

}  // namespace
}  // namespace kx::meet
