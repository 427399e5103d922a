#pragma once

// kx-server: serves the page and meets players, on one port. Everything
// runs on the io_context it is given, so one thread carries it all.

#include <boost/asio/io_context.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "room_table.h"

namespace kx::meet {

struct ServerOptions {
    std::string listen = "127.0.0.1:8080";  // HOST:PORT; port 0 takes any free one
    std::string site;                       // the page's folder; none serves no page
    std::vector<std::string> origins;       // pages allowed to meet; none: the site's own
    std::string tlsCert, tlsKey;            // PEM files; both or neither
    RoomLimits rooms;
    RoomShard shard;
    int connectionsPerAddress = 32;
    int64_t openingMs = 5000;                 // from connecting to a whole opening or request head
    int64_t requestMs = 15000;                // a whole HTTP request head, and the wait for the next
    int64_t writeMs = 30000;                  // a client that stops reading is dropped after this
    int64_t webSocketIdleMs = 60000;          // pinged at half; silent for this long, dropped
    int64_t stopMs = 10 * 60 * 1000;          // running matches kept after SIGTERM
    size_t messageMax = 64 * 1024;            // the largest WebSocket message taken
    double paceBytesPerSecond = 256 * 1024;   // what one end may send, on average
    double paceBurstBytes = 1024 * 1024;      // and in one burst
};

struct Server;

// Listens and serves; false with the reason when it cannot.
std::shared_ptr<Server> StartServer(boost::asio::io_context& io, const ServerOptions& options, std::ostream& log,
                                    std::string& error);

// The port listened on.
uint16_t ServerPort(const Server& server);

// Stops taking connections, ends openings and waits, and lets running
// relays go on until they end or the options' stopMs passes; io.run()
// then returns.
void StopServer(Server& server);

// Closes everything at once, for a program that is leaving now.
void CloseServer(Server& server);

// Called once a stop is through: the last match ended, or its time did.
void OnStopped(Server& server, std::function<void()> stopped);

// What the server holds now, for tests and the benchmark.
struct ServerCounts {
    size_t rooms = 0;
    size_t ends = 0;  // meeting connections, in any state
    size_t pages = 0; // HTTP connections
};
ServerCounts CountServer(const Server& server);

}  // namespace kx::meet
