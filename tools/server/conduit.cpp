/*
 * Gives the server one interface for a TCP socket and for a WebSocket over either stream type. A
 * connection is read in order: ReadOpening once for the first line, then ReadSome for what
 * follows. The read and write handlers are given no hold on the conduit, so its owner must keep it
 * until they have run, even after Close. Views handed to a reader point into the conduit's own
 * buffer and last until the next read.
 */
#include "conduit.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "opening.h"
#include "server_internal.h"

namespace kx::meet {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// Small, as a match's lines are: four ends a match must fit in 64 KB.
constexpr size_t kTcpReadBytes = 2048;

// A line ends at a newline here, and a read can bring more than the line. The surplus waits in
// early, which both read methods look at before the socket.
struct Tcp final : Conduit {
    Tcp(asio::ip::tcp::socket s, std::string first) : socket(std::move(s)), early(std::move(first)) {}

    // Calls itself after each read until early holds a newline. With "A\nB" in early, done gets
    // "A", and "B" stays for ReadSome.
    void ReadOpening(std::function<void(ErrorCode, std::string)> done) override {
        size_t end = early.find('\n');
        if (end != std::string::npos) {
            std::string line = early.substr(0, end);
            early.erase(0, end + 1);
            // Posted, so that done never runs inside the caller's own call, just as after a real
            // read.
            asio::post(socket.get_executor(), [done = std::move(done), line = std::move(line)] { done({}, line); });
            return;
        }
        // Reached only without a newline, so a sender that never ends its line cannot make early
        // grow on and on.
        if (early.size() > kOpeningMaxBytes) {
            asio::post(socket.get_executor(), [done = std::move(done)] { done(asio::error::message_size, {}); });
            return;
        }
        buffer.resize(kTcpReadBytes);
        // The length is not taken from buffer, so kOpeningMaxBytes + 2 must not exceed
        // kTcpReadBytes.
        socket.async_read_some(asio::buffer(buffer.data(), kOpeningMaxBytes + 2),
                               [this, done = std::move(done)](ErrorCode ec, size_t n) mutable {
                                   if (ec) {
                                       done(ec, {});
                                       return;
                                   }
                                   early.append(buffer.data(), n);
                                   ReadOpening(std::move(done));
                               });
    }

    void ReadSome(std::function<void(ErrorCode, std::string_view)> done) override {
        // Bytes that came with the opening go out first, or the stream would lose its start. They
        // move to buffer because the view must outlive this call.
        if (!early.empty()) {
            buffer.assign(early);
            early.clear();
            asio::post(socket.get_executor(), [this, done = std::move(done)] { done({}, buffer); });
            return;
        }
        buffer.resize(kTcpReadBytes);
        socket.async_read_some(asio::buffer(buffer.data(), buffer.size()),
                               [this, done = std::move(done)](ErrorCode ec, size_t n) {
                                   done(ec, std::string_view(buffer.data(), ec ? 0 : n));
                               });
    }

    void WriteLine(const std::string& line, std::function<void(ErrorCode)> done) override {
        // Kept in a member because async_write does not copy: a second WriteLine before done would
        // change bytes still being sent.
        answer = line + "\n";
        asio::async_write(socket, asio::buffer(answer),
                          [done = std::move(done)](ErrorCode ec, size_t) { done(ec); });
    }

    // The bytes are not copied, so the caller keeps them unchanged until done is called.
    void WriteBytes(std::string_view bytes, std::function<void(ErrorCode)> done) override {
        asio::async_write(socket, asio::buffer(bytes.data(), bytes.size()),
                          [done = std::move(done)](ErrorCode ec, size_t) { done(ec); });
    }

    void EndSending() override {
        ErrorCode ignored;
        // Only sending ends; the other side's remaining bytes can still be read.
        socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    }

    void Close() override {
        ErrorCode ignored;
        socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

    asio::ip::tcp::socket socket;
    std::string early;   // read beyond the opening line
    std::string buffer;  // what a read fills
    std::string answer;
};

// One message is one line or one block of bytes, so the opening needs no newline and nothing is
// left over from it.
template <class Stream>
struct Ws final : Conduit {
    explicit Ws(Stream s, size_t max) : ws(std::move(s)), messageMax(max) {}

    void ReadOpening(std::function<void(ErrorCode, std::string)> done) override {
        ws.read_message_max(kOpeningMaxBytes);
        ws.async_read(buffer, [this, done = std::move(done)](ErrorCode ec, size_t) {
            std::string line = ec ? std::string() : beast::buffers_to_string(buffer.data());
            buffer.consume(buffer.size());
            // The small limit holds for the opening only; later messages may be as long as
            // messageMax.
            ws.read_message_max(messageMax);
            done(ec, line);
        });
    }

    void ReadSome(std::function<void(ErrorCode, std::string_view)> done) override {
        // The last message is dropped only now, which keeps its view valid until this call.
        // Starting empty also makes n the length of the whole new message.
        buffer.consume(buffer.size());
        ws.async_read(buffer, [this, done = std::move(done)](ErrorCode ec, size_t n) {
            auto data = buffer.cdata();
            done(ec, ec ? std::string_view() : std::string_view(static_cast<const char*>(data.data()), n));
        });
    }

    void WriteLine(const std::string& line, std::function<void(ErrorCode)> done) override {
        answer = line;
        ws.text(true);
        ws.async_write(asio::buffer(answer), [done = std::move(done)](ErrorCode ec, size_t) { done(ec); });
    }

    void WriteBytes(std::string_view bytes, std::function<void(ErrorCode)> done) override {
        ws.binary(true);
        ws.async_write(asio::buffer(bytes.data(), bytes.size()),
                       [done = std::move(done)](ErrorCode ec, size_t) { done(ec); });
    }

    void EndSending() override {
        if (ws.is_open() && !closing) {
            closing = true;
            // A WebSocket has no half-close, so this starts the close handshake for the whole
            // connection. The closing flag keeps a second handshake from being started.
            ws.async_close(websocket::close_code::normal, [](ErrorCode) {});
        }
    }

    void Close() override {
        if (ws.is_open() && !closing) {
            closing = true;
            // The close handshake's own timeout ends it if the other side
            // never answers.
            ws.async_close(websocket::close_code::normal, [](ErrorCode) {});
        } else {
            // Reached when a handshake is already under way or the stream is not open: EndSending
            // followed by Close cuts the socket at once.
            ErrorCode ignored;
            beast::get_lowest_layer(ws).socket().close(ignored);
        }
    }

    websocket::stream<Stream> ws;
    size_t messageMax;
    beast::flat_buffer buffer;
    std::string answer;
    bool closing = false;
};

template <class Stream>
void Accept(Server& server, Stream stream, const UpgradeRequest& request,
            std::function<void(std::unique_ptr<Conduit>)> ready) {
    // The WebSocket stream keeps its own timeouts, set below; a deadline left on the TCP stream
    // would interfere with them.
    beast::get_lowest_layer(stream).expires_never();
    auto conduit = std::make_unique<Ws<Stream>>(std::move(stream), server.options.messageMax);
    websocket::stream_base::timeout timeouts{};
    // This bounds the closing handshake as well as the opening one. With pings on, a quiet side
    // that still answers them is not dropped as idle.
    timeouts.handshake_timeout = std::chrono::milliseconds(server.options.openingMs);
    timeouts.idle_timeout = std::chrono::milliseconds(server.options.webSocketIdleMs);
    timeouts.keep_alive_pings = true;
    conduit->ws.set_option(timeouts);
    conduit->ws.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& response) { response.set(beast::http::field::server, "kx-server"); }));
    conduit->ws.read_message_max(kOpeningMaxBytes);
    // Taken before conduit moves into the handler, which owns it during the handshake. The object
    // itself stays in place, so the pointer stays good.
    auto* ws = &conduit->ws;
    ws->async_accept(request, [conduit = std::move(conduit), ready = std::move(ready)](ErrorCode ec) mutable {
        if (ec) {
            // After a failed handshake the caller gets null, and the conduit goes with the
            // handler.
            ready(nullptr);
        } else {
            ready(std::move(conduit));
        }
    });
}

}  // namespace

std::unique_ptr<Conduit> TcpConduit(asio::ip::tcp::socket socket, std::string first) {
    return std::make_unique<Tcp>(std::move(socket), std::move(first));
}

void AcceptWebSocket(Server& server, Plain stream, const UpgradeRequest& request,
                     std::function<void(std::unique_ptr<Conduit>)> ready) {
    Accept(server, std::move(stream), request, std::move(ready));
}

void AcceptWebSocket(Server& server, Secure stream, const UpgradeRequest& request,
                     std::function<void(std::unique_ptr<Conduit>)> ready) {
    Accept(server, std::move(stream), request, std::move(ready));
}

}  // namespace kx::meet
