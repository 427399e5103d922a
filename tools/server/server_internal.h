#pragma once

// What the server's parts share: one record, owned by the listener and
// reached only from the io_context's thread.

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "room_table.h"
#include "server.h"
#include "site_files.h"

namespace kx::meet {

struct Meeting;
struct Watching;

struct Server : std::enable_shared_from_this<Server> {
    Server(boost::asio::io_context& context, const ServerOptions& given, std::ostream& logTo)
        : io(context), options(given), acceptor(context), sweeper(context), stopTimer(context), log(logTo) {}

    boost::asio::io_context& io;
    ServerOptions options;
    boost::asio::ip::tcp::acceptor acceptor;
    std::optional<boost::asio::ssl::context> tls;
    Site site;
    RoomTable table;
    std::unordered_map<EndId, std::weak_ptr<Meeting>> ends;
    std::unordered_map<EndId, std::weak_ptr<Watching>> watchEnds;  // the watch lanes' ends
    EndId nextEnd = 1;
    std::unordered_map<std::string, int> connections;  // by address
    // HTTP connections, to close when stopping.
    std::unordered_map<uint64_t, std::function<void()>> pages;
    uint64_t nextPage = 1;
    boost::asio::steady_timer sweeper;
    boost::asio::steady_timer stopTimer;
    bool stopping = false;
    std::function<void()> stopped;
    std::ostream& log;
};

inline int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One connection counted against its address for as long as it lives.
struct AddressSlot {
    AddressSlot() = default;
    AddressSlot(std::shared_ptr<Server> owner, std::string from) : server(std::move(owner)), address(std::move(from)) {
        server->connections[address]++;
    }
    AddressSlot(AddressSlot&& other) noexcept : server(std::move(other.server)), address(std::move(other.address)) {}
    AddressSlot& operator=(AddressSlot&&) = delete;
    ~AddressSlot() {
        if (server) {
            auto it = server->connections.find(address);
            if (it != server->connections.end() && --it->second <= 0) {
                server->connections.erase(it);
            }
        }
    }
    std::shared_ptr<Server> server;
    std::string address;
};

// Closes what a stopping server no longer waits for.
void DrainMeetings(Server& server);

// Closes every end still alive in a table of ends. The living ones are
// gathered first, since closing one takes it out of the table.
template <typename Ends>
void CloseLivingEnds(const Ends& ends) {
    std::vector<decltype(ends.begin()->second.lock())> all;
    for (auto& [id, weak] : ends) {
        if (auto end = weak.lock()) {
            all.push_back(end);
        }
    }
    for (auto& end : all) {
        end->Close();
    }
}

// Closes every meeting connection at once.
void CloseMeetings(Server& server);

// Ends one meeting connection the room table gave up.
void CloseEnd(Server& server, EndId id);

// One line on the log for a room that ended.
void LogRoom(Server& server, const Room& room, RoomEnd why, int64_t nowMs);

}  // namespace kx::meet
