// kx-server: serves kx's web page and meets two players by a room number,
// carrying the bytes of their sealed talk and link, which it cannot read.

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <cstdio>
#include <iostream>

#include "server.h"
#include "server_options.h"

int main(int argc, char** argv) {
    using namespace kx::meet;
    ServerOptions options;
    std::string error;
    std::vector<std::string> args(argv + 1, argv + argc);
    switch (ReadServerOptions(args, options, error)) {
        case OptionsOutcome::Help: std::fputs(ServerUsage(), stdout); return 0;
        case OptionsOutcome::Version: std::printf("kx-server %s\n", KX_VERSION); return 0;
        case OptionsOutcome::Error: std::fprintf(stderr, "kx-server: %s\n", error.c_str()); return 2;
        case OptionsOutcome::Run: break;
    }
    boost::asio::io_context io(1);
    std::shared_ptr<Server> server = StartServer(io, options, std::cerr, error);
    if (!server) {
        std::fprintf(stderr, "kx-server: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "kx-server: listening on port %u%s\n", ServerPort(*server),
                 options.site.empty() ? "" : (", serving " + options.site).c_str());
    boost::asio::signal_set signals(io, SIGTERM, SIGINT);
    signals.async_wait([&](const boost::system::error_code& ec, int) {
        if (!ec) {
            std::fputs("kx-server: stopping; running matches go on until they end\n", stderr);
            OnStopped(*server, [&] { signals.cancel(); });
            StopServer(*server);
            // A second signal stops at once.
            signals.async_wait([&](const boost::system::error_code& again, int) {
                if (!again) {
                    io.stop();
                }
            });
        }
    });
    io.run();
    return 0;
}
