/*
 * Runs one listening socket and sorts what arrives on it into TLS, native meetings and plain HTTP.
 * StartServer fills a shared Server record, binds the port and starts two self-renewing callbacks:
 * Accept takes connections and hands them to Sniff, which picks a handler by the first byte, and
 * Sweep retires expired rooms once a second. Pending callbacks hold a shared_ptr to the Server,
 * which keeps it alive until they have run. StopServer lets running matches finish under
 * stopTimer, CloseServer does not wait; both go through StopTakingNew first. Nothing here locks,
 * so calls belong on the io_context's thread.
 */
#include "server.h"

#include <openssl/rand.h>
#include <unistd.h>

#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "http_session.h"
#include "meeting.h"
#include "platform/port/tcp_address.h"
#include "server_internal.h"

namespace kx::meet {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;

namespace {

constexpr int64_t kSweepMs = 1000;
// A TLS handshake's first byte.
constexpr unsigned char kTlsHandshake = 0x16;

// The signature leaves no way to report a failure, so a failed draw ends the process rather than
// leaving the caller with unfilled bytes.
void FillRandom(void*, uint8_t* bytes, size_t count) {
    if (RAND_bytes(bytes, static_cast<int>(count)) != 1) {
        std::fputs("kx-server: no randomness from OpenSSL\n", stderr);
        std::abort();
    }
}

// Works in whole seconds and drops the rest: 3725900 ms is 3725 s, written as 1h02m05s.
std::string Duration(int64_t ms) {
    int64_t s = ms / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%lldh%02lldm%02llds", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return text;
}

void Sweep(const std::shared_ptr<Server>& server) {
    server->sweeper.expires_after(std::chrono::milliseconds(kSweepMs));
    server->sweeper.async_wait([server](ErrorCode ec) {
        if (ec) {
            return;
        }
        int64_t now = NowMs();
        Expired expired = Expire(server->table, now);
        for (auto& [room, why] : expired.rooms) {
            LogRoom(*server, room, why, now);
        }
        for (EndId end : expired.ends) {
            CloseEnd(*server, end);
        }
        // A stopping server with both tables empty has nothing to wait for. Cancelling stopTimer
        // makes StopServer's handler run now instead of at the deadline, and returning without
        // calling Sweep ends this chain of waits.
        if (server->stopping && server->ends.empty() && server->watchEnds.empty()) {
            server->stopTimer.cancel();
            return;
        }
        Sweep(server);
    });
}

// What the first bytes say the connection is: TLS, a native meeting, or
// plain HTTP. One port for all means one address to give out and one
// rule in a firewall, and a page and a PC reach the server alike.
void Sniff(const std::shared_ptr<Server>& server, tcp::socket socket, std::string address) {
    auto stream = std::make_shared<beast::tcp_stream>(std::move(socket));
    auto buffer = std::make_shared<beast::flat_buffer>();
    // Counts the connection from here on. The handlers own the slot until a Start function takes
    // it, so each early return below also gives the address its place back.
    auto slot = std::make_shared<AddressSlot>(server, address);
    stream->expires_after(std::chrono::milliseconds(server->options.openingMs));
    stream->async_read_some(buffer->prepare(512), [server, stream, buffer, slot](ErrorCode ec, size_t n) {
        if (ec || server->stopping) {
            return;
        }
        buffer->commit(n);
        auto first = static_cast<const unsigned char*>(buffer->cdata().data())[0];
        if (first == kTlsHandshake) {
            if (!server->tls) {
                return;
            }
            auto secure = std::make_shared<Secure>(std::move(*stream), *server->tls);
            beast::get_lowest_layer(*secure).expires_after(std::chrono::milliseconds(server->options.openingMs));
            // The start of the handshake is already in the buffer, so it is passed in to be read
            // before the socket. The handler learns how many bytes were used, and consuming just
            // those leaves whatever followed for StartHttp.
            secure->async_handshake(asio::ssl::stream_base::server, buffer->data(),
                                    [server, secure, buffer, slot](ErrorCode hec, size_t used) {
                                        if (hec) {
                                            return;
                                        }
                                        buffer->consume(used);
                                        StartHttp(*server, std::move(*secure), std::move(*buffer), std::move(*slot));
                                    });
        } else if (first == 'K') {
            // The opening deadline ends here, as the socket leaves the stream that kept it. The
            // bytes already read go along as `early`, since the socket will not deliver them
            // again.
            stream->expires_never();
            std::string early = beast::buffers_to_string(buffer->data());
            StartMeeting(*server, TcpConduit(stream->release_socket(), std::move(early)), std::move(*slot));
        } else {
            StartHttp(*server, std::move(*stream), std::move(*buffer), std::move(*slot));
        }
    });
}

void Accept(const std::shared_ptr<Server>& server) {
    server->acceptor.async_accept([server](ErrorCode ec, tcp::socket socket) {
        // Closing the acceptor ends the chain of accepts. After any other error the code falls
        // through and accepts again.
        if (ec == asio::error::operation_aborted || !server->acceptor.is_open()) {
            return;
        }
        if (!ec) {
            ErrorCode ignored;
            tcp::endpoint peer = socket.remote_endpoint(ignored);
            std::string address = ignored ? std::string("?") : peer.address().to_string();
            socket.set_option(tcp::no_delay(true), ignored);
            socket.set_option(asio::socket_base::keep_alive(true), ignored);
            // The count goes up in Sniff, through AddressSlot, and not here. With a limit of 32,
            // an address holding 31 gets one more, and at 32 the next is closed with nothing read.
            auto count = server->connections.find(address);
            if (count != server->connections.end() && count->second >= server->options.connectionsPerAddress) {
                socket.close(ignored);
            } else {
                Sniff(server, std::move(socket), address);
            }
        }
        Accept(server);
    });
}

}  // namespace

void LogRoom(Server& server, const Room& room, RoomEnd why, int64_t nowMs) {
    int lanes = 0;
    // Counts the set bits among the first kLanes: with three lanes or more, binary 101 gives 1 + 0
    // + 1 = 2.
    for (int i = 0; i < kLanes; ++i) {
        lanes += (room.lanesUsed >> i) & 1;
    }
    server.log << "kx-server: room #" << room.serial << " from " << room.address << " ended (" << RoomEndWord(why)
               << ") after " << Duration(nowMs - room.madeMs) << ": " << room.joiners << " caller(s), " << lanes
               << " lane(s) paired, " << room.watchersEver << " watcher(s), " << room.bytesCarried << " bytes carried\n";
    server.log.flush();
}

// The steps that can fail come before Accept and Sweep, so a nullptr return leaves no callback
// pending that would keep the half-built Server alive.
std::shared_ptr<Server> StartServer(asio::io_context& io, const ServerOptions& options, std::ostream& log,
                                    std::string& error) {
    auto server = std::make_shared<Server>(io, options, log);
    server->table.limits = options.rooms;
    server->table.shard = options.shard;
    server->table.random = FillRandom;
    if (!options.site.empty()) {
        if (!OpenSite(server->site, options.site, error)) {
            return nullptr;
        }
    }
    if (!options.tlsCert.empty() || !options.tlsKey.empty()) {
        if (options.tlsCert.empty() || options.tlsKey.empty()) {
            error = "--tls-cert and --tls-key go together";
            return nullptr;
        }
        server->tls.emplace(asio::ssl::context::tls_server);
        server->tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                                 asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                                 asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
        for (const std::string& file : {options.tlsCert, options.tlsKey}) {
            if (::access(file.c_str(), R_OK) != 0) {
                error = "cannot read " + file + ": " + std::strerror(errno);
                return nullptr;
            }
        }
        ErrorCode ec;
        server->tls->use_certificate_chain_file(options.tlsCert, ec);
        if (!ec) {
            server->tls->use_private_key_file(options.tlsKey, asio::ssl::context::pem, ec);
        }
        if (ec) {
            error = options.tlsCert + " and " + options.tlsKey + " are not a PEM certificate chain and its key";
            return nullptr;
        }
    }
    // Port 0, which no link setting takes, lets the system choose.
    std::string host, port;
    std::string listen = options.listen;
    // SplitHostPort is handed port 1 in place of 0, and the 0 is put back after it: "HOST:0" is
    // split as "HOST:1", then port becomes "0". The colon in the test keeps ports such as 80 out
    // of this.
    bool anyPort = listen.size() > 2 && listen.compare(listen.size() - 2, 2, ":0") == 0;
    if (anyPort) {
        listen.replace(listen.size() - 1, 1, "1");
    }
    if (!SplitHostPort(listen, host, port)) {
        error = "cannot read the address to listen on: " + options.listen + " (HOST:PORT)";
        return nullptr;
    }
    if (anyPort) {
        port = "0";
    }
    // The brackets only set an IPv6 address apart from its port; the resolver takes it bare, so
    // "[::]" becomes "::".
    if (host.size() > 2 && host.front() == '[') {
        host = host.substr(1, host.size() - 2);
    }
    ErrorCode ec;
    tcp::resolver resolver(io);
    auto found = resolver.resolve(host, port, tcp::resolver::passive, ec);
    if (ec || found.empty()) {
        error = "cannot find the address " + options.listen + ": " + ec.message();
        return nullptr;
    }
    tcp::endpoint endpoint = found.begin()->endpoint();
    server->acceptor.open(endpoint.protocol(), ec);
    if (!ec) {
        server->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        server->acceptor.bind(endpoint, ec);
    }
    if (!ec) {
        server->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        error = "cannot listen on " + options.listen + ": " + ec.message();
        return nullptr;
    }
    Accept(server);
    Sweep(server);
    return server;
}

// After asking for port 0, this is how a caller learns which port the system chose. If the
// acceptor is not open, the result is 0.
uint16_t ServerPort(const Server& server) {
    ErrorCode ec;
    return server.acceptor.local_endpoint(ec).port();
}

namespace {

// No new connection, room or page from here on; the pages' own
// connections end now, the matches' as StopServer or CloseServer says.
void StopTakingNew(Server& server) {
    server.stopping = true;
    server.table.closing = true;
    ErrorCode ignored;
    server.acceptor.close(ignored);
    // A copy is walked because a page's close may take its entry out of server.pages, which would
    // upset a loop over the map itself.
    auto pages = server.pages;
    for (auto& [id, close] : pages) {
        close();
    }
}

}  // namespace

void StopServer(Server& server) {
    if (server.stopping) {
        return;
    }
    StopTakingNew(server);
    DrainMeetings(server);
    auto owner = server.shared_from_this();
    server.stopTimer.expires_after(std::chrono::milliseconds(server.options.stopMs));
    // Whether the deadline passed or the last match ended first.
    server.stopTimer.async_wait([owner](ErrorCode) {
        int64_t now = NowMs();
        Expired all = CloseAll(owner->table);
        for (auto& [room, why] : all.rooms) {
            LogRoom(*owner, room, why, now);
        }
        for (EndId end : all.ends) {
            CloseEnd(*owner, end);
        }
        owner->sweeper.cancel();
        if (owner->stopped) {
            owner->stopped();
        }
    });
    // With nothing to wait for, the cancel has the handler above run soon from the io_context, not
    // inside this call. It must come after async_wait, since cancel reaches only waits already
    // pending.
    if (server.ends.empty() && server.watchEnds.empty()) {
        server.stopTimer.cancel();
        server.sweeper.cancel();
    }
}

void CloseServer(Server& server) {
    StopTakingNew(server);
    CloseMeetings(server);
    server.sweeper.cancel();
    // If a StopServer is still waiting, this runs its handler and with it `stopped`. Without one
    // no wait is pending, and `stopped` is not called.
    server.stopTimer.cancel();
}

void OnStopped(Server& server, std::function<void()> stopped) {
    server.stopped = std::move(stopped);
}

ServerCounts CountServer(const Server& server) {
    ServerCounts counts;
    counts.rooms = server.table.rooms.size();
    counts.ends = server.ends.size() + server.watchEnds.size();
    counts.pages = server.pages.size();
    return counts;
}

}  // namespace kx::meet
