#include "link/serial_link.h"

#include <string>
#include <vector>

#include "core/match_timer.h"
#include "link/link_lines.h"
#include "platform/clock.h"
#include "platform/port/link_wait.h"
#include "platform/serial.h"
#include "sim/firing.h"
#include "state/errors.h"
#include "state/exit_status.h"

namespace kx {

namespace {

// How often a read looks at the match timer, the window and the signals,
// whether bytes arrive or not.
constexpr int kLookEveryMs = 50;
constexpr int kCarriageReturn = 13;
constexpr int kLineFeed = 10;

SerialChannel& Channel(GameState& game) {
    if (!game.linkChannel) {
        // A linked match whose COMPORT named no port.
        throw FatalError("Bad file name or number");
    }
    return *game.linkChannel;
}

// The other side went away: its clock ran out a moment before ours, its
// player pressed Esc, or the cable was pulled. For this side that is the
// end of the match as Esc ends it.
[[noreturn]] void OtherSideEnded(GameState& game, const SerialChannel& channel) {
    game.endingMatch = true;
    throw MatchOver{kExitMatchPlayed, "the other side ended the match (" + channel.GoneReason() + ")"};
}

// A line that no kx sends: noise on the cable, or a peer that is no kx. The
// scores so far stand; the exit status tells that the link failed.
[[noreturn]] void Corrupted(GameState& game, const std::string& what) {
    game.endingMatch = true;
    throw MatchOver{kExitLinkCorrupted, what + "; the match ended, KX2.DAT written"};
}

// Reads one line up to its carriage return, dropping line feeds. Every byte
// counts toward the length limit and the timer is looked at by the clock,
// so that no stream of bytes can hold this side past its own time.
std::string ReceiveLine(GameState& game, size_t count) {
    SerialChannel& channel = Channel(game);
    std::string line;
    std::string received;
    LinkWait wait{channel.name};
    int64_t lookedAt = ClockMilliseconds();
    while (true) {
        const int byte = channel.ReadByte(kLookEveryMs);
        const int64_t now = ClockMilliseconds();
        if (byte == SerialChannel::kNoByte || now - lookedAt >= kLookEveryMs) {
            lookedAt = now;
            PumpEvents();
            TestMatchTimer(game);
        }
        if (byte == SerialChannel::kNoByte) {
            LinkWaitGoesOn(wait, now);
            continue;
        }
        LinkWaitEnds(wait);
        if (byte < 0) {
            OtherSideEnded(game, channel);
        }
        if (byte == kCarriageReturn) {
            return line;
        }
        received += static_cast<char>(byte);
        if (received.size() > kLinkLineMaxBytes) {
            Corrupted(game, "link data corrupted: expected " + std::to_string(count) +
                                " numbers, received " + ShowLinkBytes(received) +
                                " and no end of line");
        }
        if (byte != kLineFeed) {
            line += static_cast<char>(byte);
        }
    }
}

std::vector<int16_t> ReceiveNumbers(GameState& game, size_t count) {
    const std::string line = ReceiveLine(game, count);
    try {
        return ParseLinkLine(line, count);
    } catch (const FatalError& error) {
        Corrupted(game, error.what());
    }
}

void Send(GameState& game, const std::vector<int16_t>& numbers) {
    const std::string text = FormatLinkLine(numbers);
    Channel(game).Write(text.data(), text.size());
}

// The fighters named by PLAYERONE and PLAYERTWO are settings nothing checks
// against MAXPLAYERS. One outside 1..maxPlayers has no row in the tables:
// it is sent as zeros and what arrives for it is dropped, so the line order
// with the other side stays intact.
struct FighterRef {
    PlayerRecord* record;
    int16_t* fireSignal;
};

FighterRef Fighter(GameState& game, int index, PlayerRecord& spare, int16_t& spareSignal) {
    if (index >= 1 && index <= game.maxPlayers) {
        return {&game.players[index], &game.fireSignal[index]};
    }
    spare = PlayerRecord{};
    spareSignal = 0;
    return {&spare, &spareSignal};
}

void SendLinkLine(GameState& game) {
    PlayerRecord spare;
    int16_t spareSignal = 0;
    const FighterRef own = Fighter(game, game.playerOne, spare, spareSignal);
    Send(game, {own.record->x, own.record->y, own.record->pose, own.record->step,
                *own.fireSignal, game.shieldOne});
}

void ReceiveLinkLine(GameState& game) {
    const std::vector<int16_t> n = ReceiveNumbers(game, kLinkLineNumbers);
    PlayerRecord spare;
    int16_t spareSignal = 0;
    const FighterRef remote = Fighter(game, game.playerTwo, spare, spareSignal);
    remote.record->x = n[0];
    remote.record->y = n[1];
    remote.record->pose = n[2];
    remote.record->step = n[3];
    *remote.fireSignal = n[4];
    game.shieldTwo = n[5];
}

void SendComputerLine(GameState& game, int f) {
    const PlayerRecord& fighter = game.players[f];
    Send(game, {fighter.x, fighter.y, fighter.pose, fighter.step, game.fireSignal[f]});
}

void ReceiveComputerLine(GameState& game, int f) {
    const std::vector<int16_t> n = ReceiveNumbers(game, kComputerLineNumbers);
    PlayerRecord& fighter = game.players[f];
    fighter.x = n[0];
    fighter.y = n[1];
    fighter.pose = n[2];
    fighter.step = n[3];
    game.fireSignal[f] = n[4];
}

// Makes the shots signalled since the last exchange: the remote fighter's
// and, on the SLAVE, the computer fighters', from the position and pose just
// received. This PC's own fighters are asked again too; FireWeapon refuses
// them unless they may still fire.
void ProcessFire(GameState& game) {
    for (int f = 1; f <= game.maxPlayers; ++f) {
        if (game.fireSignal[f] != 0) {
            FireWeapon(game, f);
        }
        game.fireSignal[f] = 0;
    }
}

}  // namespace

void OpenLink(GameState& game) {
    if (game.comPort >= 1 && game.comPort <= 4) {
        game.linkChannel = SerialOpen(game.comPort);
    }
    game.shieldTwo = 50;
}

void LinkExchangeMaster(GameState& game) {
    SendLinkLine(game);
    ReceiveLinkLine(game);
    for (int f = 3; f <= game.maxPlayers; ++f) {
        SendComputerLine(game, f);
    }
    ProcessFire(game);
}

void LinkExchangeSlave(GameState& game) {
    ReceiveLinkLine(game);
    SendLinkLine(game);
    if (game.maxPlayers > 2) {
        for (int f = 1; f <= game.maxPlayers; ++f) {
            if (f != game.playerOne && f != game.playerTwo) {
                ReceiveComputerLine(game, f);
            }
        }
    }
    ProcessFire(game);
}

void CloseLink(GameState& game) { game.linkChannel.reset(); }

}  // namespace kx
