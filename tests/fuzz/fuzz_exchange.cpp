// What one front-end sends the other while they set up a linked match,
// read by the real code over a real socket: a host's offer, files and
// result as the joining side takes them (into a join folder of its own),
// or a caller's wishes, last word and result as the host takes them. The
// proof of the code is passed over: no input could answer it.
//
// Input: one byte whose lowest bit chooses the side that reads (0: the
// joining side reads what a host sends; 1: the host reads what a caller
// sends), then the other side's bytes, from its first line on.

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "config/asset_files.h"
#include "harness.h"
#include "menu/data_set.h"
#include "menu/link_join.h"
#include "menu/link_talk.h"
#include "platform/memory/memory_backend.h"
#include "state/errors.h"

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

std::string Bank(uint8_t colour) {
    SpriteBank bank{};
    PutPicture(bank, kPoseDown, PicturePixels{colour});
    return EncodePictureBank(bank);
}

std::string Map() {
    GameState game;
    return EncodeMap(game);
}

void Put(const std::string& name, const std::string& bytes) {
    fuzz::PutFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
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
    Put("T.SPR", Bank(1));
    Put("F1.SPR", Bank(2));
    Put("F2.SPR", Bank(3));
    JoinAnswer answer;
    int gamePort = 0;
    if (TradeHellos(c, answer.why) && TakeMatch(c, ReadDataSet("."), answer, gamePort)) {
        SettleLinkedMatch(c, false, Counted(), answer.folder, 1000);
    }
}

// The host, offering a match of its own without a folder.
void Host(Connection& c) {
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
    for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"A.MAP", Map()},
                                      {"T.SPR", Bank(1)}, {"F1.SPR", Bank(2)}, {"F2.SPR", Bank(3)}}) {
        match.offer.files.push_back({name, static_cast<long>(bytes.size()), FileHash(bytes)});
        match.bytes[name] = bytes;
    }
    std::string why;
    if (TradeHellos(c, why) && SendOffer(c, match, why)) {
        SettleLinkedMatch(c, true, Counted(), ".", 1000);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const fuzz::ScratchFolder folder;
    MemReset();
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return 0;
    }
    // The other side says everything at once and then says no more, so
    // every read ends at once: with a line, or with "hung up".
    const size_t said = std::min(size - 1, kMaxInput);
    for (size_t done = 0; done < said;) {
        const ssize_t n = ::write(ends[1], data + 1 + done, said - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    ::shutdown(ends[1], SHUT_WR);
    Connection c(ends[0], "the other side");
    c.endMs = NowMs() + kJoinMs;
    try {
        if ((data[0] & 1) == 0) {
            Join(c);
        } else {
            Host(c);
        }
    } catch (const FatalError&) {
        // A folder that cannot be written is said, not a fault.
    }
    ::close(ends[1]);
    return 0;
}
