#include "link/serial_link.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/linked_pacing.h"
#include "core/match_timer.h"
#include "input/keyboard_driver.h"
#include "input/scan_codes.h"
#include "link/line_steps.h"
#include "link/link_lines.h"
#include "link/link_trail.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/port/link_wait.h"
#include "platform/port/trail_setting.h"
#include "platform/replay.h"
#include "platform/serial.h"
#include "platform/window/window_status.h"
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

// What a read looks at while it waits: the window, the match timer and
// Esc, which ends the match during any wait for the other side as the
// window's close button does. Until a connection on trial has sent its
// first good line no match has been played: a stop then writes no scores.
//
// Esc is read from the keyboard itself, not from the game's queue of key
// events: when a wait comes and how long it lasts is the network's doing,
// and a playback never waits at all. Taking the queued keys here would
// hand them to the game at moments no replay can find again; left queued,
// they reach the game at its next own read of the keys, in the match and
// in its playback alike. The Esc that ends a wait is noted as the end.
void LookAround(GameState& game, const SerialChannel& channel) {
    PumpEvents();
    if (channel.OnTrial()) {
        if (QuitRequested() || KeyboardTakePress(scan::kEsc)) {
            throw FatalError("stopped while waiting for the other side");
        }
        return;
    }
    TestMatchTimer(game);
    // A look comes only once the read has waited (50 ms without a byte, or
    // a line still unfinished after 50 ms), never in a quick exchange.
    if (ReplayEscInWait(KeyboardTakePress(scan::kEsc))) {
        game.endingMatch = true;
        throw MatchOver{};
    }
}

// A line that no kx sends. From a connection on trial it only shows that
// the caller is no kx: the channel drops it for the next one, and the
// reader starts the line over.
void Malformed(GameState& game, SerialChannel& channel, const std::string& what,
               const std::string& received) {
    if (channel.OnTrial()) {
        channel.Refuse("it sent " + ShowLinkBytes(received) + ", no link line", received);
        return;
    }
    Corrupted(game, what);
}

// How many lines the other side sends a frame: the SLAVE's own fighter to
// the MASTER; the MASTER's fighter and every computer fighter to the SLAVE.
int64_t LinesPerFrame(const GameState& game) {
    int64_t lines = 1;
    if (game.master == 0 && game.maxPlayers > 2) {
        for (int f = 1; f <= game.maxPlayers; ++f) {
            lines += f != game.playerOne && f != game.playerTwo ? 1 : 0;
        }
    }
    return lines;
}

size_t NumbersOfNextLine(const GameState& game) {
    return game.linkTrail.linesIn % LinesPerFrame(game) == 0 ? kLinkLineNumbers : kComputerLineNumbers;
}

// Takes one received byte into the line being read; a whole line is parsed
// and queued. Every byte counts toward the length limit, so that no stream
// of bytes without an end of line can grow the line for ever.
void TakeByte(GameState& game, int byte) {
    LinkTrail& t = game.linkTrail;
    SerialChannel& channel = Channel(game);
    if (byte == kCarriageReturn) {
        std::vector<int16_t> numbers;
        try {
            numbers = ParseLinkLine(t.partial, NumbersOfNextLine(game));
        } catch (const FatalError& error) {
            Malformed(game, channel, error.what(), t.partial);
            t.partial.clear();
            t.partialRaw.clear();
            return;
        }
        t.partial.clear();
        t.partialRaw.clear();
        if (channel.OnTrial()) {
            channel.Trust();
            // The match begins with the other side's first line: time
            // spent on strangers before it is not taken from the match.
            if (game.matchTimerArmed) {
                ArmMatchTimer(game.matchSeconds);
            }
        }
        t.lines.push_back(std::move(numbers));
        ++t.linesIn;
        if (t.linesIn % LinesPerFrame(game) == 0) {
            TrailFrameWhole(t, ClockMicroseconds());
        }
        return;
    }
    t.partialRaw += static_cast<char>(byte);
    // The plain protocol never sends a byte of 128 or more.
    const bool tooLong = t.partialRaw.size() > kLinkLineMaxBytes;
    if (byte >= 128 || tooLong) {
        Malformed(game, channel,
                  "link data corrupted: expected " + std::to_string(NumbersOfNextLine(game)) +
                      " numbers, received " + ShowLinkBytes(t.partialRaw) +
                      (tooLong ? " and no end of line" : ""),
                  t.partialRaw);
        t.partial.clear();
        t.partialRaw.clear();
        return;
    }
    if (byte != kLineFeed) {
        t.partial += static_cast<char>(byte);
    }
}

// Reads until `lines` lines have arrived since the link opened. While it
// waits it keeps looking at the timer and the window by the clock.
void ReceiveLines(GameState& game, int64_t lines) {
    if (game.linkTrail.linesIn >= lines) {
        return;
    }
    SerialChannel& channel = Channel(game);
    LinkWait wait{channel.name};
    bool stoodStill = false;  // the game was told to stand waiting
    int64_t lookedAt = ClockMilliseconds();
    while (game.linkTrail.linesIn < lines) {
        const int byte = channel.ReadByte(kLookEveryMs);
        const int64_t now = ClockMilliseconds();
        if (byte == SerialChannel::kNoByte || now - lookedAt >= kLookEveryMs) {
            lookedAt = now;
            LookAround(game, channel);
        }
        LinkWaitGoesOn(wait, now);
        if (byte == SerialChannel::kNoByte) {
            continue;
        }
        if (byte == SerialChannel::kStartAgain) {
            game.linkTrail.partial.clear();
            game.linkTrail.partialRaw.clear();
            continue;
        }
        if (byte < 0) {
            LinkWaitEnds(wait);
            OtherSideEnded(game, channel);
        }
        if (byte != kCarriageReturn) {
            TakeByte(game, byte);
            continue;
        }
        stoodStill = stoodStill || wait.told;
        LinkWaitEnds(wait);
        const int64_t linesBefore = game.linkTrail.linesIn;
        TakeByte(game, byte);
        // Taps made while the game stood still waiting must not act once
        // it runs on; a line refused from a stranger does not end the wait.
        if (game.linkTrail.linesIn != linesBefore) {
            if (ReplayTapsForgotten(stoodStill)) {
                ForgetKeyTaps(game);
            }
            stoodStill = false;
        }
    }
}

std::vector<int16_t> NextLine(GameState& game) {
    std::vector<int16_t> numbers = std::move(game.linkTrail.lines.front());
    game.linkTrail.lines.pop_front();
    return numbers;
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

void StoreLinkLine(GameState& game, const std::vector<int16_t>& n) {
    PlayerRecord spare;
    int16_t spareSignal = 0;
    BeforeLineStored(game, game.playerTwo);
    const FighterRef remote = Fighter(game, game.playerTwo, spare, spareSignal);
    LineStored(game, game.playerTwo);
    remote.record->x = n[0];
    remote.record->y = n[1];
    remote.record->pose = n[2];
    remote.record->step = n[3];
    *remote.fireSignal = n[4];
    game.shieldTwo = n[5];
}

// Whether the MASTER sends fighter f as a computer fighter. The SLAVE
// reads every fighter but its own two, and the MASTER steers every fighter
// but its own two, so those are the fighters sent: with the people on 1
// and 2 that is 3..maxPlayers, as on the cable, and with the people on
// other numbers (kx-menu numbers the fighters of a match as they were
// picked) it keeps a person's line from standing in for a computer
// fighter on the SLAVE. People that name no fighter, or both the same one,
// keep 3..maxPlayers, so that the count of lines stays the cable's.
bool SentAsComputer(const GameState& game, int f) {
    const auto inTable = [&](int p) { return p >= 1 && p <= game.maxPlayers; };
    const bool twoPeople = inTable(game.playerOne) && inTable(game.playerTwo) && game.playerOne != game.playerTwo;
    if (!twoPeople) {
        return f >= 3;
    }
    return f != game.playerOne && f != game.playerTwo;
}

void SendComputerLine(GameState& game, int f) {
    const PlayerRecord& fighter = game.players[f];
    Send(game, {fighter.x, fighter.y, fighter.pose, fighter.step, game.fireSignal[f]});
}

void StoreComputerLine(GameState& game, int f, const std::vector<int16_t>& n) {
    BeforeLineStored(game, f);
    LineStored(game, f);
    PlayerRecord& fighter = game.players[f];
    fighter.x = n[0];
    fighter.y = n[1];
    fighter.pose = n[2];
    fighter.step = n[3];
    game.fireSignal[f] = n[4];
}

// One frame of the other side's lines, in the order they were sent.
void ApplyFrame(GameState& game) {
    StoreLinkLine(game, NextLine(game));
    if (game.master == 0 && game.maxPlayers > 2) {
        for (int f = 1; f <= game.maxPlayers; ++f) {
            if (f != game.playerOne && f != game.playerTwo) {
                StoreComputerLine(game, f, NextLine(game));
            }
        }
    }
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

// The exchange of frame n with a trail of k: our lines leave at once and
// the other side's lines of frame n - k are applied, each frame's with its
// own fire processing, so that a shot is made once from the line that
// carried it. With k = 0 this is the lock-step exchange, read for read and
// write for write: the SLAVE reads the MASTER's line before it answers,
// the MASTER reads the SLAVE's before it sends the computer fighters.
void Exchange(GameState& game) {
    LinkTrail& t = game.linkTrail;
    const bool master = game.master == 1;
    const int64_t perFrame = LinesPerFrame(game);
    const int64_t n = t.frame;
    // Chosen by the clock, so a replay keeps the recorded choice.
    t.trail = ReplayLinkTrail(t.trail);
    const int k = t.trail;
    const int64_t startUs = ClockMicroseconds();
    const int64_t dueUs = game.linkFrameStartUs + kTickMicroseconds;
    if (!master && k == 0) {
        ReceiveLines(game, n * perFrame + 1);
    }
    const int64_t sentUs = ClockMicroseconds();
    SendLinkLine(game);
    if (master) {
        if (k == 0) {
            ReceiveLines(game, (n + 1) * perFrame);
        }
        for (int f = 1; f <= game.maxPlayers; ++f) {
            if (SentAsComputer(game, f)) {
                SendComputerLine(game, f);
            }
        }
    }
    TrailFrameSent(t, sentUs, dueUs);
    if (k > 0) {
        LinkTakeIn(game);
    }
    const int64_t upTo = n - k;  // the other side's last frame to apply now
    if (upTo >= 0) {
        ReceiveLines(game, (upTo + 1) * perFrame);
    }
    const int64_t endUs = ClockMicroseconds();
    // This side's own fighters are asked to fire again once a frame, with
    // the first frame applied or alone.
    bool anyApplied = false;
    for (; t.applied <= upTo; ++t.applied) {
        ApplyFrame(game);
        ProcessFire(game);
        anyApplied = true;
    }
    if (!anyApplied) {
        ProcessFire(game);
    }
    TrailAdjust(t, endUs - std::max(startUs, dueUs));
    ++t.frame;
    if (t.network) {
        WindowSetLinkNote(TrailNote(t));
    }
}

}  // namespace

void OpenLink(GameState& game) {
    // A wrong setting is told before the wait for the other side. A
    // playback takes the trail from the replay, whatever the watcher's
    // setting says.
    const TrailSetting setting = ReplayPlaying() ? TrailSetting{} : ParseTrailSetting(LinkTrailSetting());
    if (game.comPort >= 1 && game.comPort <= 4) {
        game.linkChannel = SerialOpen(game.comPort);
        StartTrail(game.linkTrail, setting, game.linkChannel->IsNetwork());
    }
    game.shieldTwo = 50;
}

void LinkExchangeMaster(GameState& game) { Exchange(game); }

void LinkExchangeSlave(GameState& game) { Exchange(game); }

void LinkTakeIn(GameState& game) {
    if (!game.linkChannel) {
        return;
    }
    while (true) {
        const int byte = game.linkChannel->ReadByte(0);
        if (byte == SerialChannel::kStartAgain) {
            game.linkTrail.partial.clear();
            game.linkTrail.partialRaw.clear();
            continue;
        }
        if (byte < 0) {
            return;  // nothing more now; a side that is gone is found when a line is needed
        }
        TakeByte(game, byte);
    }
}

void CloseLink(GameState& game) { game.linkChannel.reset(); }

}  // namespace kx
