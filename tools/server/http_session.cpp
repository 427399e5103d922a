#include "http_session.h"

#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <ctime>

#include "meeting.h"
#include "site_files.h"

namespace kx::meet {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

std::string_view View(beast::string_view text) {
    return std::string_view(text.data(), text.size());
}

constexpr size_t kHeadMax = 8192;

template <class Stream>
struct HttpSession : std::enable_shared_from_this<HttpSession<Stream>> {
    HttpSession(Server& s, Stream st, beast::flat_buffer first, AddressSlot a, bool tls)
        : server(s), stream(std::move(st)), buffer(std::move(first)), slot(std::move(a)), secure(tls) {}

    Server& server;
    Stream stream;
    beast::flat_buffer buffer;
    AddressSlot slot;
    bool secure;
    uint64_t page = 0;
    std::optional<http::request_parser<http::empty_body>> parser;
    std::shared_ptr<const std::string> body;  // kept while it is written
    std::optional<http::response<http::span_body<const char>>> response;

    void Start() {
        page = server.nextPage++;
        std::weak_ptr<HttpSession> weak = this->shared_from_this();
        server.pages[page] = [weak] {
            if (auto self = weak.lock()) {
                beast::get_lowest_layer(self->stream).cancel();
            }
        };
        Read();
    }

    ~HttpSession() { server.pages.erase(page); }

    void Read() {
        if (server.stopping) {
            Shut();
            return;
        }
        parser.emplace();
        parser->header_limit(kHeadMax);
        // A slow client has this long for the whole head, however it
        // trickles it, so holding a connection costs it as much as us.
        beast::get_lowest_layer(stream).expires_after(std::chrono::milliseconds(server.options.requestMs));
        http::async_read(stream, buffer, *parser,
                         [self = this->shared_from_this()](ErrorCode ec, size_t) { self->Got(ec); });
    }

    void Got(ErrorCode ec) {
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
            ec == asio::error::connection_reset || ec == asio::error::eof) {
            Shut();
            return;
        }
        if (ec == http::error::header_limit) {
            // No end of the first line yet: the target itself is too long.
            auto data = buffer.cdata();
            std::string_view seen(static_cast<const char*>(data.data()), data.size());
            Answer(seen.find('\n') == std::string_view::npos ? PlainAnswer(414, "the address is too long")
                                                              : PlainAnswer(431, "the request's head is too long"),
                   false, false);
            return;
        }
        if (ec) {
            Answer(PlainAnswer(400, "not a request this server takes"), false, false);
            return;
        }
        auto& request = parser->get();
        if (beast::websocket::is_upgrade(request)) {
            Upgrade(parser->release());
            return;
        }
        std::string method(request.method_string());
        std::string target(request.target());
        SiteAnswer answer;
        {
            SiteRequest asked;
            asked.method = method;
            asked.target = target;
            asked.acceptEncoding = View(request[http::field::accept_encoding]);
            asked.ifNoneMatch = View(request[http::field::if_none_match]);
            asked.ifModifiedSince = View(request[http::field::if_modified_since]);
            answer = AnswerSite(server.site, asked);
        }
        Answer(std::move(answer), request.keep_alive(), method == "HEAD");
    }

    void Upgrade(UpgradeRequest request) {
        std::string_view target = View(request.target());
        if (target != kMeetPath) {
            Answer(PlainAnswer(404, "meetings are at /meet"), false, false);
            return;
        }
        auto origin = request.find(http::field::origin);
        if (origin != request.end() &&
            !OriginAllowed(server.options, View(origin->value()), View(request[http::field::host]), secure)) {
            Answer(PlainAnswer(403, "pages of another site may not meet here"), false, false);
            return;
        }
        server.pages.erase(page);
        page = 0;
        Server& owner = server;
        auto slotHolder = std::make_shared<AddressSlot>(std::move(slot));
        AcceptWebSocket(owner, std::move(stream), request, [&owner, slotHolder](std::unique_ptr<Conduit> conduit) {
            if (conduit) {
                StartMeeting(owner, std::move(conduit), std::move(*slotHolder));
            }
        });
    }

    void Answer(SiteAnswer answer, bool keepAlive, bool head) {
        response.emplace();
        response->result(answer.status);
        response->version(11);
        response->set(http::field::server, "kx-server");
        response->set(http::field::date, HttpDate(std::time(nullptr)));
        bool hasLength = false;
        for (auto& [name, value] : answer.headers) {
            response->set(name, value);
            hasLength = hasLength || name == "Content-Length";
        }
        body = answer.body;
        if (body) {
            response->body() = beast::span<const char>(body->data(), body->size());
            if (!hasLength) {
                response->set(http::field::content_length, std::to_string(body->size()));
            }
        } else if (!hasLength && answer.status != 304 && !head) {
            response->set(http::field::content_length, "0");
        }
        response->keep_alive(keepAlive && !server.stopping && answer.status < 400);
        beast::get_lowest_layer(stream).expires_after(std::chrono::milliseconds(server.options.writeMs));
        http::async_write(stream, *response, [self = this->shared_from_this()](ErrorCode ec, size_t) {
            bool again = !ec && self->response->keep_alive();
            self->response.reset();
            self->body.reset();
            if (again) {
                self->Read();
            } else {
                self->Shut();
            }
        });
    }

    void Shut() {
        ErrorCode ignored;
        beast::get_lowest_layer(stream).socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
        beast::get_lowest_layer(stream).close();
    }
};

}  // namespace

bool OriginAllowed(const ServerOptions& options, std::string_view origin, std::string_view host, bool secure) {
    if (!options.origins.empty()) {
        for (const std::string& allowed : options.origins) {
            if (origin == allowed) {
                return true;
            }
        }
        return false;
    }
    std::string own = std::string(secure ? "https://" : "http://") + std::string(host);
    return !host.empty() && origin == own;
}

void StartHttp(Server& server, Plain stream, beast::flat_buffer first, AddressSlot slot) {
    std::make_shared<HttpSession<Plain>>(server, std::move(stream), std::move(first), std::move(slot), false)->Start();
}

void StartHttp(Server& server, Secure stream, beast::flat_buffer first, AddressSlot slot) {
    std::make_shared<HttpSession<Secure>>(server, std::move(stream), std::move(first), std::move(slot), true)->Start();
}

}  // namespace kx::meet
