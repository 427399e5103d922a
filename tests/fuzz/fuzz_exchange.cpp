// What one front-end sends the other while they set up a linked match,
// read by the real code over real sockets: a host's offer, files and
// result as the joining side takes them (into a join folder of its own),
// or a caller's first lines and proof as the host takes them on its menu
// port, and the caller's result after a match. The joining side's proof
// of the code is passed over, as no input could answer the host's.
//
// Input: one byte whose lowest bit chooses the side that reads (0: the
// joining side reads what a host sends; 1: the host reads what a caller
// sends), then the other side's bytes, from its first line on.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "config/asset_files.h"
#include "harness.h"
#include "menu/data_set.h"
#include "menu/link_join.h"
#include "menu/host_calls.h"
#include "menu/link_talk.h"
#include "platform/memory/memory_backend.h"
#include "state/errors.h"
#include "support/fixture.h"

using namespace kx;
using namespace kx::menu;

namespace {

// More than a socket holds unread is more than any test of the exchange needs.
constexpr size_t kMaxInput = 100000;

const std::string kConfig =
    "{MAXPLAYERS=03}{PLAYERONE=1}{TIME=60}{TILESET=T.SPR}{MAP=A.MAP}\r\n"
    "[PLAYER.ANNA=1][ANNA.SPRITEFILE=F1.SPR]\r\n"
    "[PLAYER.BERT=2][BERT.SPRITEFILE=F2.SPR]\r\n"
    "[PLAYER.CARL=3][CARL.SPRITEFILE=F1.SPR]\r\n";

std::string Map() {
    GameState game;
    return EncodeMap(game);
}

void Put(const std::string& name, const std::string& bytes) {
    fuzz::PutFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The other side says everything at once and then says no more, so every
// read ends at once: with a line, or with "hung up".
void Say(int fd, const uint8_t* data, size_t size) {
    size = std::min(size, kMaxInput);
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
}

MatchOutcome Counted() {
    MatchOutcome own;
    own.played = true;
    for (int16_t j = 1; j <= 3; ++j) {
        Standing s;
        s.fighter = j;
        s.score = static_cast<int16_t>(j - 2);
        own.standings.push_back(s);
    }
    return own;
}

// The joining side, with a data set of its own in the scratch folder.
void Join(Connection& c) {
    Put("KX.DAT", kConfig);
    Put("A.MAP", Map());
    Put("T.SPR", test::MarkedBankFile(1));
    Put("F1.SPR", test::MarkedBankFile(2));
    Put("F2.SPR", test::MarkedBankFile(3));
    JoinAnswer answer;
    int gamePort = 0;
    if (TradeHellos(c, answer.why) && TakeMatch(c, ReadDataSet("."), answer, gamePort)) {
        SettleLinkedMatch(c, false, Counted(), answer.folder, 1000);
    }
}

// The host's match, without a folder.
HostedMatch Match() {
    HostedMatch match;
    match.code = "123456";
    match.offer.gamePort = 7778;
    match.offer.configText = kConfig;
    match.offer.configFighters = 3;
    MatchSettings& s = match.offer.settings;
    s.mode = MatchMode::Host;
    s.fighters = {1, 2, 3};
    s.playerOne = 1;
    s.playerTwo = 2;
    s.mapFile = "A.MAP";
    s.matchSeconds = 60;
    for (const auto& [name, bytes] :
         {std::pair<std::string, std::string>{"A.MAP", Map()}, {"T.SPR", test::MarkedBankFile(1)},
          {"F1.SPR", test::MarkedBankFile(2)}, {"F2.SPR", test::MarkedBankFile(3)}}) {
        match.offer.files.push_back({name, static_cast<long>(bytes.size()), FileHash(bytes)});
        match.bytes[name] = bytes;
    }
    return match;
}

// The host, on a menu port of its own for each input (so that no guess
// counts against the next), taking one call that says the input; then,
// after a match, the caller's result from its first RESULT line on.
void Host(const uint8_t* said, size_t size) {
    HostListener listener;
    HostListen(listener, "127.0.0.1", 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(listener.port));
    const int caller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (caller < 0 || ::connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(caller);
        return;
    }
    Say(caller, said, size);
    HostedMatch match = Match();
    for (int turn = 0; turn < 400 && TakeCall(listener, match, 5).result == CallResult::None; ++turn) {
    }
    ::close(caller);

    const std::string text(reinterpret_cast<const char*>(said), size);
    const size_t result = text.compare(0, 7, "RESULT ") == 0 ? 0 : text.find("\nRESULT");
    if (result == std::string::npos) {
        return;
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return;
    }
    Say(ends[1], said + result, size - result);
    Connection c(ends[0], "the joining side");
    SettleLinkedMatch(c, true, Counted(), ".", 1000);
    ::close(ends[1]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const fuzz::ScratchFolder folder;
    MemReset();
    try {
        if ((data[0] & 1) == 0) {
            int ends[2];
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
                return 0;
            }
            Say(ends[1], data + 1, size - 1);
            Connection c(ends[0], "the other side");
            c.endMs = NowMs() + kJoinMs;
            Join(c);
            ::close(ends[1]);
        } else {
            Host(data + 1, size - 1);
        }
    } catch (const FatalError&) {
        // A folder that cannot be written is said, not a fault.
    }
    return 0;
}
