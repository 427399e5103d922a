#pragma once

// A meeting connection as the relay sees it, whatever carries it: a TCP
// socket (lines, then raw bytes) or a WebSocket (text messages, then
// binary ones whose edges mean nothing). One read and one write at a time.

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kx::meet {

using ErrorCode = boost::beast::error_code;

struct Conduit {
    virtual ~Conduit() = default;
    // One opening line or message, at most kOpeningMaxBytes.
    virtual void ReadOpening(std::function<void(ErrorCode, std::string)> done) = 0;
    // Some bytes; the view holds until the next read.
    virtual void ReadSome(std::function<void(ErrorCode, std::string_view)> done) = 0;
    // An answer line, "\n" added for TCP; a text message for a WebSocket.
    virtual void WriteLine(const std::string& line, std::function<void(ErrorCode)> done) = 0;
    // Bytes, which stay where they are until done.
    virtual void WriteBytes(std::string_view bytes, std::function<void(ErrorCode)> done) = 0;
    // No more bytes this way: a TCP half-close, a WebSocket's close.
    virtual void EndSending() = 0;
    virtual void Close() = 0;
};

struct Server;

// A TCP connection whose first bytes, already read, are `first`.
std::unique_ptr<Conduit> TcpConduit(boost::asio::ip::tcp::socket socket, std::string first);

// A WebSocket on the HTTP connection that asked for it; `ready` gets the
// conduit once the handshake is done, or nothing.
using Plain = boost::beast::tcp_stream;
using Secure = boost::asio::ssl::stream<boost::beast::tcp_stream>;
using UpgradeRequest = boost::beast::http::request<boost::beast::http::empty_body>;
void AcceptWebSocket(Server& server, Plain stream, const UpgradeRequest& request,
                     std::function<void(std::unique_ptr<Conduit>)> ready);
void AcceptWebSocket(Server& server, Secure stream, const UpgradeRequest& request,
                     std::function<void(std::unique_ptr<Conduit>)> ready);

}  // namespace kx::meet
