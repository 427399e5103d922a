#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/post.hpp>
#include <algorithm>
#include <cstring>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "menu/host_calls.h"
#include "menu/link_connection.h"
#include "menu/meet_code.h"
#include "menu/watch_feed.h"
#include "platform/port/sealed_channel.h"
#include "platform/port/watch_meeting.h"
#include "server/server.h"

namespace kx::menu {
namespace {

// The host's feed of its match to those who watch, against a kx-server on
// the loopback in a thread of the test's own: what kx would write goes in
// at one end of the pipe, a watcher with the code gets it out sealed.

struct Running {
    boost::asio::io_context io{1};
    std::shared_ptr<meet::Server> server;
    std::thread thread;
    std::ostringstream log;
    std::string address;

    Running() {
        meet::ServerOptions options;
        options.listen = "127.0.0.1:0";
        std::string error;
        server = meet::StartServer(io, options, log, error);
        if (!server) {
            ADD_FAILURE() << error;
            return;
        }
        address = "127.0.0.1:" + std::to_string(meet::ServerPort(*server));
        thread = std::thread([this] { io.run(); });
    }
    ~Running() { Stop(); }
    void Stop() {
        if (server && thread.joinable()) {
            std::promise<void> closed;
            boost::asio::post(io, [&] {
                meet::CloseServer(*server);
                closed.set_value();
            });
            closed.get_future().wait();
        }
        io.stop();
        if (thread.joinable()) {
            thread.join();
        }
    }
};

// A hosted room with its feed started, holding kx's ends of the pipes.
struct Fed {
    Running running;
    HostListener listener;
    Environment game;
    WatchFeed feed;
    int stream = -1;  // kx writes its replay stream here
    int count = -1;   // and reads the watchers here
    std::string counted;

    explicit Fed(int wrongSoFar = 0) {
        HostMeet(listener, running.address);
        listener.wrongGuesses = wrongSoFar;
        listener.wrongSinceFreshCode = wrongSoFar;
        std::vector<int> kept;
        feed = StartWatchFeed(listener, game, kept);
        EXPECT_EQ(kept.size(), 2u);
        if (kept.size() == 2) {
            stream = kept[0];
            count = kept[1];
        }
        // The first count says the feed's lane is open.
        EXPECT_EQ(NextCount(), "0");
    }
    ~Fed() {
        EndStream();
        FinishWatchFeed(feed, listener);
        if (count >= 0) {
            ::close(count);
        }
    }
    std::string Setting(const std::string& name) const {
        for (const auto& [n, value] : game) {
            if (n == name) {
                return value;
            }
        }
        return {};
    }
    // The next whole line of counts, as kx would read it.
    std::string NextCount() {
        for (int waits = 0; waits < 500; ++waits) {
            const size_t end = counted.find('\n');
            if (end != std::string::npos) {
                const std::string line = counted.substr(0, end);
                counted.erase(0, end + 1);
                return line;
            }
            pollfd p{count, POLLIN, 0};
            ::poll(&p, 1, 10);
            char bytes[64];
            const ssize_t n = ::read(count, bytes, sizeof bytes);
            if (n <= 0) {
                return "(closed)";
            }
            counted.append(bytes, static_cast<size_t>(n));
        }
        return "(nothing)";
    }
    void Write(const std::string& bytes) { ASSERT_EQ(::write(stream, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }
    void EndStream() {
        if (stream >= 0) {
            ::close(stream);
            stream = -1;
        }
    }
};

// All a stream's connection carries until the server ends it, unsealed.
std::string UnsealedStream(int fd, const uint8_t (&secret)[kWatchSecretBytes]) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    SealedChannel seal;
    StartSealWithSecret(seal, secret, /*host=*/false);
    std::string plain;
    std::string why;
    char bytes[4096];
    for (ssize_t n; (n = ::recv(fd, bytes, sizeof bytes, 0)) > 0;) {
        EXPECT_TRUE(Unseal(seal, bytes, static_cast<size_t>(n), plain, why)) << why;
    }
    ::close(fd);
    return plain;
}

TEST(WatchFeed, AWatcherWithTheCodeGetsKxsStreamAndKxHearsHowManyWatch) {
    Fed f;
    EXPECT_EQ(f.Setting("KX_REPLAY_STREAM"), "fd:" + std::to_string(f.stream));
    EXPECT_EQ(f.Setting("KX_WATCHERS"), "fd:" + std::to_string(f.count));
    const std::string early = "the stream's first bytes, before anyone watched;";
    f.Write(early);

    const WatchKeyResult key = FetchWatchKey(f.running.address, f.listener.room, f.listener.watch.digits, 5000);
    ASSERT_EQ(key.status, WatchKeyStatus::Proved) << key.why;
    std::string why;
    const int watching = OpenWatchStream(f.running.address, f.listener.room, 5000, why);
    ASSERT_GE(watching, 0) << why;
    EXPECT_EQ(f.NextCount(), "1");

    const std::string late(200000, 'x');  // more than one sealed message
    f.Write(late);
    f.EndStream();
    EXPECT_EQ(UnsealedStream(watching, key.secret), early + late);
    EXPECT_FALSE(FinishWatchFeed(f.feed, f.listener));
    EXPECT_EQ(f.listener.wrongGuesses, 0);
}

// A wrong watch code is a guess in the host's own count, with its pause;
// the one that fills a code's guesses brings a fresh watch code.
TEST(WatchFeed, AWrongWatchCodeIsCountedAndPausedAsAJoinersGuess) {
    Fed f(kWrongGuessesPerCode - 1);
    const std::string digits = f.listener.watch.digits;
    const std::string wrong = digits == "000000" ? "000001" : "000000";
    testing::internal::CaptureStderr();
    const WatchKeyResult guess = FetchWatchKey(f.running.address, f.listener.room, wrong, 5000);
    EXPECT_EQ(guess.status, WatchKeyStatus::WrongCode) << guess.why;
    const WatchKeyResult paused = FetchWatchKey(f.running.address, f.listener.room, digits, 5000);
    EXPECT_EQ(paused.status, WatchKeyStatus::Busy) << "even the right code waits: " << paused.why;
    EXPECT_GT(paused.busySeconds, 0);
    f.EndStream();
    EXPECT_TRUE(FinishWatchFeed(f.feed, f.listener));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("refused a watcher: wrong watch code (wrong guess " + std::to_string(kWrongGuessesPerCode)),
              std::string::npos)
        << said;
    EXPECT_EQ(f.listener.wrongGuesses, kWrongGuessesPerCode);
    EXPECT_EQ(f.listener.wrongSinceFreshCode, 0);
    EXPECT_GT(f.listener.quietUntilMs, NowMs()) << "a joining side waits out the same pause";
    EXPECT_NE(f.listener.watch.digits, digits);
    EXPECT_EQ(WatchCodeOf(f.listener), RoomCodeText(f.listener.room, f.listener.watch.digits));
}

// The server going costs the feed, never kx: its stream is still taken
// to its end, so its pipe never fills.
TEST(WatchFeed, AServerThatGoesDropsTheFeedWithOneLineAndKxWritesOn) {
    Fed f;
    testing::internal::CaptureStderr();
    f.running.Stop();
    const std::string block(64 * 1024, 'b');
    for (int k = 0; k < 40; ++k) {  // more than the pipe holds
        f.Write(block);
    }
    f.EndStream();
    FinishWatchFeed(f.feed, f.listener);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("kx-menu: watchers no longer follow this match: "), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(f.NextCount(), "(closed)") << "kx stops showing a count nobody keeps";
}

// kx gone, its pipe of counts has no reader: the next count is a write
// that fails, never a signal that ends kx-menu, and the stream goes on.
TEST(WatchFeed, ACountForAKxThatLeftIsNoSignal) {
    Fed f;
    ::close(f.count);
    f.count = -1;
    std::string why;
    const int watching = OpenWatchStream(f.running.address, f.listener.room, 5000, why);
    ASSERT_GE(watching, 0) << why;
    const WatchKeyResult key = FetchWatchKey(f.running.address, f.listener.room, f.listener.watch.digits, 5000);
    ASSERT_EQ(key.status, WatchKeyStatus::Proved) << key.why;
    f.Write("after the count");
    f.EndStream();
    EXPECT_EQ(UnsealedStream(watching, key.secret), "after the count");
}

TEST(WatchFeed, NoRoomOnAServerNoFeed) {
    HostListener direct;
    HostListen(direct, "127.0.0.1", 0);
    Environment game;
    std::vector<int> kept;
    WatchFeed feed = StartWatchFeed(direct, game, kept);
    EXPECT_TRUE(game.empty());
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(WatchCodeOf(direct), "");
    EXPECT_FALSE(FinishWatchFeed(feed, direct));
}

}  // namespace
}  // namespace kx::menu
