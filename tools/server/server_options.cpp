/*
 * Turns the command line into a ServerOptions, one option and its value at a time.
 * ReadServerOptions checks the name against a list, takes the next argument as its value whatever
 * it looks like, and stores it through a chain of comparisons; numbers go through Count, which
 * also holds them to a range. It stops at the first fault, --help or --version, and what was
 * stored before that stays in `options`. ServerUsage is the matching text, kept by hand.
 */
#include "server_options.h"

#include <charconv>

namespace kx::meet {

namespace {

// from_chars skips no blanks and takes no plus sign, and the test on `end` refuses leftovers, so
// "12x", " 12" and "" all fail, as does a number too large for long long. `value` may have been
// written even when the result is false.
bool Count(const std::string& text, long long low, long long high, long long& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

}  // namespace

// The defaults in brackets are typed out here, not read from ServerOptions, so a changed default
// must be changed in both places.
const char* ServerUsage() {
    return "usage: kx-server [OPTION]...\n"
           "Serves kx's web page and meets players by a room number, carrying their bytes.\n"
           "  --listen HOST:PORT       where to listen (127.0.0.1:8080; [::]:443, 0.0.0.0:8080)\n"
           "  --site DIR               the page's folder (build-web/site); none serves no page\n"
           "  --origin ORIGIN          a page allowed to meet (https://kx.example.org); again for more;\n"
           "                           by default only the page this server serves\n"
           "  --tls-cert FILE          PEM certificate chain: serve https and wss on the same port\n"
           "  --tls-key FILE           its PEM private key\n"
           "  --shard INDEX/COUNT      make only room numbers n with n % COUNT == INDEX\n"
           "  --rooms-per-address N    rooms one address may hold at once (8)\n"
           "  --connections-per-address N  connections one address may hold at once (32)\n"
           "  --calls-per-minute N     rooms one address may call (JOIN) a minute (20)\n"
           "  --max-rooms N            rooms in all (100000)\n"
           "  --watchers-per-room N    watchers of one room's match at once (200)\n"
           "  --watchers-per-address N watchers one address may hold at once (16)\n"
           "  --stop-seconds N         after SIGTERM, how long running matches go on (600)\n"
           "  --opening-seconds N      a new connection's time to say what it is (5)\n"
           "  --request-seconds N      an HTTP request head's time to come whole (15)\n"
           "  --help, --version\n";
}

OptionsOutcome ReadServerOptions(const std::vector<std::string>& args, ServerOptions& options, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            return OptionsOutcome::Help;
        }
        if (arg == "--version") {
            return OptionsOutcome::Version;
        }
        // A name added to this list needs its own branch below. Without one its value would be
        // stored as the limit on rooms in all, since the last branch takes whatever is left.
        static const char* const kWithValue[] = {"--listen",         "--site",
                                                 "--origin",         "--tls-cert",
                                                 "--tls-key",        "--shard",
                                                 "--rooms-per-address", "--connections-per-address",
                                                 "--max-rooms",      "--stop-seconds",
                                                 "--opening-seconds", "--request-seconds",
                                                 "--calls-per-minute", "--watchers-per-room",
                                                 "--watchers-per-address"};
        bool known = false;
        for (const char* name : kWithValue) {
            known = known || arg == name;
        }
        if (!known) {
            error = "unknown option " + arg + " (kx-server --help lists them)";
            return OptionsOutcome::Error;
        }
        if (i + 1 >= args.size()) {
            error = arg + " needs a value";
            return OptionsOutcome::Error;
        }
        const std::string& value = args[++i];
        long long n = 0;
        if (arg == "--listen") {
            options.listen = value;
        } else if (arg == "--site") {
            options.site = value;
        } else if (arg == "--origin") {
            // The missing "://" is tested first, so back() is never called on an empty value. A
            // browser's Origin header carries no trailing slash, which is why one is refused here.
            if (value.find("://") == std::string::npos || value.back() == '/') {
                error = "--origin takes a page's origin, as https://kx.example.org: " + value;
                return OptionsOutcome::Error;
            }
            options.origins.push_back(value);
        } else if (arg == "--tls-cert") {
            options.tlsCert = value;
        } else if (arg == "--tls-key") {
            options.tlsKey = value;
        } else if (arg == "--shard") {
            size_t slash = value.find('/');
            long long index = 0, count = 0;
            // "1/4" gives index 1 and count 4. "4/4" is refused because no number leaves 4 when
            // divided by 4, and "/4" because Count fails on the empty index.
            if (slash == std::string::npos || !Count(value.substr(0, slash), 0, 999, index) ||
                !Count(value.substr(slash + 1), 1, 1000, count) || index >= count) {
                error = "--shard takes INDEX/COUNT with INDEX below COUNT: " + value;
                return OptionsOutcome::Error;
            }
            options.shard.index = static_cast<uint32_t>(index);
            options.shard.count = static_cast<uint32_t>(count);
        } else if (arg == "--stop-seconds") {
            // Zero is allowed and makes stopTimer expire at once; 600 is stored as 600000 ms.
            if (!Count(value, 0, 86400, n)) {
                error = "--stop-seconds takes 0 to 86400: " + value;
                return OptionsOutcome::Error;
            }
            options.stopMs = n * 1000;
        } else if (arg == "--opening-seconds" || arg == "--request-seconds") {
            // Zero is refused here, since a limit of 0 ms would leave a client no time to send
            // anything.
            if (!Count(value, 1, 3600, n)) {
                error = arg + " takes 1 to 3600: " + value;
                return OptionsOutcome::Error;
            }
            (arg == "--opening-seconds" ? options.openingMs : options.requestMs) = n * 1000;
        } else {
            // The upper bound fits an int, so the casts below lose nothing.
            if (!Count(value, 1, 10000000, n)) {
                error = arg + " takes a number from 1: " + value;
                return OptionsOutcome::Error;
            }
            if (arg == "--rooms-per-address") {
                options.rooms.roomsPerAddress = static_cast<int>(n);
            } else if (arg == "--calls-per-minute") {
                options.rooms.callsPerMinute = static_cast<int>(n);
            } else if (arg == "--watchers-per-room") {
                options.rooms.watch.watchersPerRoom = static_cast<int>(n);
            } else if (arg == "--watchers-per-address") {
                options.rooms.watch.watchersPerAddress = static_cast<int>(n);
            } else if (arg == "--connections-per-address") {
                options.connectionsPerAddress = static_cast<int>(n);
            } else {
                options.rooms.rooms = static_cast<size_t>(n);
            }
        }
    }
    return OptionsOutcome::Run;
}

}  // namespace kx::meet
