/*
 * Carries out the host's half of a line-by-line exchange that lets a joining side prove the match
 * code, see the offer, fetch files and start. TakeCall drives it: each pass takes new callers,
 * serves those at hand without blocking, removes the finished ones and hands back the first event
 * waiting in the listener's queue. Serving a caller reads what came, gives whole lines to the
 * handler for its stage, sends what will go and then checks the deadline. Before the proof both
 * sides speak plainly; from the host's confirmation on, all bytes pass through the seal. The guess
 * counts, the pause and the queue sit in the listener, shared by its callers, while a changed code
 * is written back into the match.
 */
#include "menu/host_calls.h"

#include <algorithm>

#include <sodium.h>

#include "menu/host_caller.h"
#include "menu/link_transport.h"
#include "menu/meet_code.h"
#include "platform/port/code_proof.h"
#include "platform/port/link_admission.h"
#include "platform/port/meet_setting.h"
#include "platform/port/tcp_address.h"
#include "state/errors.h"
#include "state/shown_bytes.h"

namespace kx::menu {

namespace {

const char kMenuContext[] = "kx-menu";
// Last words (a refusal) get this long to leave before the call is hung up.
constexpr int kLeavingMs = 1000;

// Comport 2 gives "KX_COM2"; Joined also builds the "_MEET" and "_FROM" names on it.
std::string ComVariable(const MatchSettings& s) { return "KX_COM" + std::to_string(s.comPort); }

// The config text may hold line breaks of its own, so its byte count goes ahead of it: 300 bytes
// make "CONFIG 300", then exactly those bytes. Nothing is added after them, so the first file line
// begins right behind the last config byte.
std::string OfferText(const MatchOffer& o) {
    std::string text = MatchLine(o) + "\n" + ArenaLine(o.settings.mapFile) + "\n";
    text += "CONFIG " + std::to_string(o.configText.size()) + "\n" + o.configText;
    for (const OfferedFile& f : o.files) {
        text += FileLine(f) + "\n";
    }
    return text + "END\n";
}

// What the host says to the caller: sealed once the code is proved.
void Say(HostCaller& c, const std::string& text) {
    if (c.seal) {
        Seal(*c.seal, text, c.out);
    } else {
        c.out += text;
    }
}

// Sixteen fresh random bytes, in hex: the key of kx's own link for one
// match, which no stranger on the game port can guess, as it could six
// digits.
std::string NewGameKey() {
    uint8_t bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    // Two digits for each of the 16 bytes and the closing zero that sodium_bin2hex writes: 33
    // characters.
    char text[2 * sizeof bytes + 1];
    sodium_bin2hex(text, sizeof text, bytes, sizeof bytes);
    sodium_memzero(bytes, sizeof bytes);
    return text;
}

// Says why the call ends, and hangs up once any last words have gone.
void Leave(HostCaller& c, const std::string& lastWords = "") {
    Say(c, lastWords);
    c.stage = CallStage::Leaving;
    c.deadlineMs = NowMs() + kLeavingMs;
    // With nothing left to send the call ends here. Otherwise it stays in Leaving, where
    // ServeCaller takes no more lines from it and goes on sending until all is out or the deadline
    // passes. The host is not told here, so whoever calls this tells it.
    if (c.out.size() == c.sent) {
        c.gone = true;
    }
}

// A caller that held the host's share and did not prove the code has had
// its guess: the next proof waits, longer after each, and after a few the
// code changes.
void CountWrongGuess(HostListener& l, HostedMatch& match, const std::string& line) {
    // Counts first, so that the number in the line below includes this guess, and the pause is
    // already running when the host reads it.
    const WrongGuess guess = CountGuess(l.wrongGuesses, l.wrongSinceFreshCode, l.quietUntilMs);
    HostCall call;
    call.result = CallResult::Dropped;
    call.line = line + " (wrong guess " + std::to_string(l.wrongGuesses) + "; no code is taken for " +
                std::to_string(guess.pauseMs / 1000) + " seconds)";
    if (guess.freshCode) {
        match.code = NewMatchCode();
        call.freshCode = ShownCode(l, match.code);
        call.line += "; a fresh match code is shown";
    }
    l.told.push_back(std::move(call));
}

// Ends a call that broke off; a caller holding the share has guessed.
void Drop(HostListener& l, HostedMatch& match, HostCaller& c, const std::string& why) {
    // Marks the call only: the object stays in l.callers, and references to it stay good, until
    // TakeCall clears out the finished ones. No last words are sent. Clearing `guessing` before
    // counting keeps one call from costing two guesses.
    c.gone = true;
    if (c.guessing) {
        c.guessing = false;
        CountWrongGuess(l, match, "dropped " + c.who + ": " + why);
        return;
    }
    TellHost(l, CallResult::Dropped, "dropped " + c.who + ": " + why);
}

// Sets untilMs only when it returns true. There is at most one such caller to find, since Opening
// gives out no share while another call holds one.
bool AnyoneGuessing(const HostListener& l, int64_t& untilMs) {
    for (const auto& c : l.callers) {
        if (c->guessing && !c->gone) {
            untilMs = c->deadlineMs;
            return true;
        }
    }
    return false;
}

void NextLine(HostCaller& c, CallStage stage) {
    c.stage = stage;
    c.deadlineMs = NowMs() + kStepMs;
}

// The caller's opening of the proof: the host answers with its share, one
// caller at a time, and not while it pauses after a wrong guess.
void Opening(HostListener& l, HostedMatch& match, HostCaller& c, const std::string& line) {
    uint8_t callId[kProofCallIdBytes];
    uint8_t share[kProofShareBytes];
    if (!ReadOpeningLine(line, callId, share)) {
        Drop(l, match, c, "it sent no proof of the match code");
        return;
    }
    const int64_t now = NowMs();
    int64_t holder = 0;
    // Being turned away here, or below because another caller holds the share, is no guess:
    // `guessing` is not yet set, and the caller has learnt nothing about the code.
    if (l.quietUntilMs > now) {
        Leave(c, BusyLine(l.quietUntilMs - now) + "\n");
        // The seconds are rounded up: 1200 ms left gives (1200 + 999) / 1000 = 2, and a single
        // millisecond still gives 1, so the line does not say 0.
        TellHost(l, CallResult::Dropped,
             "turned away " + c.who + ": no code is taken for " +
                 std::to_string((l.quietUntilMs - now + 999) / 1000) + " more seconds");
        return;
    }
    if (AnyoneGuessing(l, holder)) {
        Leave(c, BusyLine(holder - now) + "\n");
        TellHost(l, CallResult::Dropped, "turned away " + c.who + ": another caller is trying a code");
        return;
    }
    if (!AnswerProof(c.proof, match.code, kMenuContext, callId, share, FreshDraw())) {
        Drop(l, match, c, "its share of the code proof is no point of the group");
        return;
    }
    c.out += ShareLine(c.proof) + "\n";
    // From here until Confirm settles it, any end of the call through Drop counts as a wrong
    // guess, be it a hang-up, a missed deadline or a malformed line. Otherwise a caller could take
    // the share, break off and try again at no cost.
    c.guessing = true;
    NextLine(c, CallStage::Confirm);
}

void Confirm(HostListener& l, HostedMatch& match, HostCaller& c, const std::string& line) {
    uint8_t tag[kProofTagBytes];
    uint8_t ours[kProofTagBytes];
    if (!ReadConfirmLine(line, tag)) {
        Drop(l, match, c, "it sent " + ShowBytes(line.substr(0, 40)) + " in place of its proof");
        return;
    }
    // A wrong tag goes through Leave, not Drop, so that the refusal still reaches the caller.
    // `guessing` is cleared first and the guess counted directly, which keeps it at one.
    if (!HostChecks(c.proof, tag, ours)) {
        c.guessing = false;
        Leave(c, "REFUSED wrong match code\n");
        CountWrongGuess(l, match, "refused " + c.who + ": wrong match code");
        return;
    }
    c.guessing = false;
    // Written straight to `out` before the seal exists: the caller needs this tag in plain form to
    // finish its own check. All that follows goes through Say and is sealed.
    c.out += ConfirmLine(ours) + "\n";
    c.seal = std::make_unique<SealedChannel>();
    StartSeal(*c.seal, c.proof);
    // What came after the caller's tag is already sealed.
    std::string early;
    // The swap leaves c.in empty to receive the opened bytes. If they cannot be opened, the reason
    // stays in sealBroken and ServeCaller drops the call by it; that costs no guess, as the code
    // is already proved.
    early.swap(c.in);
    if (!Unseal(*c.seal, early.data(), early.size(), c.in, c.sealBroken)) {
        return;
    }
    Say(c, OfferText(match.offer));
    NextLine(c, CallStage::Wants);
}

void Want(HostListener& l, HostedMatch& match, HostCaller& c, const std::string& line) {
    if (line == "END") {
        // The files go out in the order they were asked for. The lookup cannot fail, because a
        // name enters `wanted` only after it was found in match.bytes.
        for (const std::string& name : c.wanted) {
            const std::string& bytes = match.bytes.at(name);
            Say(c, "DATA " + std::to_string(bytes.size()) + " " + name + "\n" + bytes);
        }
        c.gameKey = NewGameKey();
        Say(c, "GO " + c.gameKey + "\n");
        NextLine(c, CallStage::Ready);
        return;
    }
    // A line that does not start with "WANT " becomes an empty name, so the same lookup deals with
    // it and with a file not offered. Asking twice is refused too, which keeps a caller from
    // making `out` grow without end.
    const std::string name = line.compare(0, 5, "WANT ") == 0 ? line.substr(5) : "";
    if (match.bytes.count(name) == 0 || std::find(c.wanted.begin(), c.wanted.end(), name) != c.wanted.end()) {
        Drop(l, match, c, "it asked for " + ShowBytes(line.substr(0, 60)) + ", which was not offered");
        return;
    }
    c.wanted.push_back(name);
}

void Joined(HostListener& l, const HostedMatch& match, HostCaller& c) {
    const MatchSettings& s = match.offer.settings;
    HostCall call;
    call.result = CallResult::Joined;
    if (!l.server.empty()) {
        call.line = c.who + " joined";
        call.game = {
            {ComVariable(s), "meet:" + l.server},
            {ComVariable(s) + "_MEET", MeetSetting(true, l.room, l.ticket)},
            {"KX_LINK_KEY", c.gameKey},
            {"KX_LINK_KEY_DRAWN", "1"},
        };
    } else {
        const std::string joiner = CallerAddress(c);
        call.line = joiner + " joined";
        call.game = {
            {ComVariable(s), "tcp-listen:" + BracketedHost(l.address) + ":" + std::to_string(match.offer.gamePort)},
            {ComVariable(s) + "_FROM", joiner},
            {"KX_LINK_KEY", c.gameKey},
            {"KX_LINK_KEY_DRAWN", "1"},
        };
    }
    // The connection passes to the HostCall with its seal and any bytes read past READY, which
    // would otherwise be lost to the next reader. Setting fd to -1 keeps HostCaller's destructor
    // from closing the handle now in use elsewhere.
    call.caller = Connection(c.fd, c.who);
    call.caller.ahead = c.in;
    call.caller.seal = std::move(c.seal);
    c.fd = -1;
    l.told.push_back(std::move(call));
    c.gone = true;
}

// One whole line of the caller's.
void Heard(HostListener& l, HostedMatch& match, HostCaller& c, const std::string& line) {
    // Looked for ahead of the stage, since the caller may refuse at different points, such as
    // after reading the offer or when its side cannot start.
    if (line.compare(0, 8, "REFUSED ") == 0) {
        c.guessing = c.guessing && c.stage == CallStage::Confirm;
        // A joining side says only a fixed word of why.
        const std::string word = line.substr(8);
        Drop(l, match, c,
             word == "offer"   ? "it refused the offer"
             : word == "start" ? "the match cannot start on its side"
                               : "it refused: " + ShowBytes(word.substr(0, 40)));
        return;
    }
    switch (c.stage) {
        case CallStage::Hello: {
            int version = 0;
            if (!ReadHello(line, version)) {
                Drop(l, match, c, "it is not a kx-menu: it sent " + ShowBytes(line.substr(0, 40)));
            } else if (version != kMenuVersion) {
                Drop(l, match, c, "it speaks kx-menu version " + std::to_string(version) + ", this one " +
                                      std::to_string(kMenuVersion));
            } else {
                // The opening's own deadline runs from the call's start.
                c.stage = CallStage::Opening;
            }
            return;
        }
        case CallStage::Opening: Opening(l, match, c, line); return;
        case CallStage::Confirm: Confirm(l, match, c, line); return;
        case CallStage::Wants: Want(l, match, c, line); return;
        case CallStage::Ready:
            if (line == "READY") {
                Joined(l, match, c);
            } else {
                Drop(l, match, c, "it sent " + ShowBytes(line.substr(0, 40)) + " where it should be ready");
            }
            return;
        case CallStage::Leaving: return;
    }
}

// Whatever has come, without waiting; false when the caller hung up.
bool ReadWhatCame(HostCaller& c, std::string& why) {
    // Stops once more than one line's worth is held, so a fast sender cannot fill memory; the rest
    // waits in the connection for the next pass. What was read before a hang-up stays in c.in and
    // is still heard.
    while (c.in.size() <= kMaxLineBytes && c.sealBroken.empty()) {
        std::string came;
        switch (ReceiveSome(c.fd, 0, came, why)) {
            case Received::kBytes: break;
            case Received::kNothing: return true;
            case Received::kGone: why = "it hung up"; return false;
            case Received::kBroken: why = "the connection broke (" + why + ")"; return false;
        }
        if (c.seal) {
            Unseal(*c.seal, came.data(), came.size(), c.in, c.sealBroken);
        } else {
            c.in += came;
        }
        c.heard += came.size();
    }
    return true;
}

// Sends what it can without waiting; false when the caller is gone. Bytes
// going out move the deadline: a large file may take long, but not stall.
bool SendWhatGoes(HostCaller& c) {
    while (c.sent < c.out.size()) {
        const long n = SendSome(c.fd, c.out.data() + c.sent, c.out.size() - c.sent);
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        c.sent += static_cast<size_t>(n);
        // Relies on the order of CallStage. Up to Opening the deadline stays fixed from the start
        // of the call, so our greeting going out buys the caller no time; while Leaving, the last
        // words keep their own limit.
        if (c.stage > CallStage::Opening && c.stage != CallStage::Leaving) {
            c.deadlineMs = NowMs() + kStepMs;
        }
    }
    // Emptied only when all has gone. Until then `sent` marks the place: with 60 of 100 bytes
    // taken, the next try starts at byte 60 and offers 40.
    c.out.clear();
    c.sent = 0;
    return true;
}

}  // namespace

// The first count is not reset here, so the pause is worked out from all wrong guesses so far,
// even after a code change. The second starts over with each fresh code.
WrongGuess CountGuess(int& wrongGuesses, int& wrongSinceFreshCode, int64_t& quietUntilMs) {
    WrongGuess guess;
    ++wrongGuesses;
    ++wrongSinceFreshCode;
    guess.pauseMs = WrongGuessPauseMs(wrongGuesses);
    quietUntilMs = NowMs() + guess.pauseMs;
    if (wrongSinceFreshCode >= kWrongGuessesPerCode) {
        wrongSinceFreshCode = 0;
        guess.freshCode = true;
    }
    return guess;
}

void TellHost(HostListener& l, CallResult result, const std::string& line, const std::string& freshCode) {
    HostCall call;
    call.result = result;
    call.line = line;
    call.freshCode = freshCode;
    l.told.push_back(std::move(call));
}

bool Serving(const HostListener& l) {
    return std::any_of(l.callers.begin(), l.callers.end(),
                       [](const std::unique_ptr<HostCaller>& c) { return !c->gone; });
}

HostCaller& TakeCaller(HostListener& l, HostedMatch& match, int handle, const std::string& who,
                       const sockaddr_storage& from) {
    auto c = std::make_unique<HostCaller>();
    c->fd = handle;
    c->from = from;
    c->who = who;
    c->sinceMs = NowMs();
    c->deadlineMs = c->sinceMs + kOpeningMs;
    c->out = HelloLine() + "\n";
    // Listed before it is served, with the greeting already in `out`. Serving only marks a call as
    // gone and does not remove it, so the reference returned is good even when the call has ended
    // at once.
    l.callers.push_back(std::move(c));
    HostCaller& taken = *l.callers.back();
    ServeCaller(l, match, taken);
    return taken;
}

// The order matters: lines already received are heard before a hang-up is acted on, and sending
// comes before the deadline check because bytes going out may move that deadline.
void ServeCaller(HostListener& l, HostedMatch& match, HostCaller& c) {
    std::string why;
    const bool open = ReadWhatCame(c, why);
    while (!c.gone && c.stage != CallStage::Leaving) {
        const size_t end = c.in.find('\n');
        // A line end beyond the limit counts as none; the check on c.in's size below then drops
        // the call.
        if (end == std::string::npos || end > kMaxLineBytes) {
            break;
        }
        std::string line = c.in.substr(0, end);
        // Taken out before Heard runs, because Confirm treats all that is left in c.in as sealed
        // bytes following the tag.
        c.in.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        Heard(l, match, c, line);
    }
    if (c.gone) {
        return;
    }
    if (!c.sealBroken.empty() && c.stage != CallStage::Leaving) {
        Drop(l, match, c, c.sealBroken);
        return;
    }
    if (c.stage != CallStage::Leaving && c.in.size() > kMaxLineBytes) {
        Drop(l, match, c, "it sent " + ShowBytes(c.in.substr(0, 40)) + " and no end of line");
        return;
    }
    if (!SendWhatGoes(c)) {
        if (c.stage == CallStage::Leaving) {
            c.gone = true;
        } else {
            Drop(l, match, c, "it hung up");
        }
        return;
    }
    if (c.stage == CallStage::Leaving) {
        c.gone = c.out.empty() || NowMs() >= c.deadlineMs;
        return;
    }
    if (!open) {
        Drop(l, match, c, why);
        return;
    }
    if (NowMs() >= c.deadlineMs) {
        const std::string seconds = std::to_string(kStepMs / 1000);
        // Whether `out` is empty tells the two late cases apart: nothing left to send means the
        // caller owed us a line, while bytes left over mean it stopped reading.
        Drop(l, match, c,
             c.stage == CallStage::Hello && c.heard == 0
                 ? "it said nothing in " + std::to_string(kOpeningMs / 1000) + " seconds"
             : c.stage <= CallStage::Opening
                 ? "it did not open the proof within " + std::to_string(kOpeningMs / 1000) + " seconds"
             : c.out.empty() ? "it did not go on within " + seconds + " seconds"
                             : "it took nothing for " + seconds + " seconds");
    }
}

namespace {

HostCall Next(HostListener& l) {
    HostCall call = std::move(l.told.front());
    l.told.pop_front();
    // Clearing the list hangs up on the others through their destructors, without a word to the
    // host. The joined caller's handle has already moved into `call`. Events still queued stay for
    // later calls.
    if (call.result == CallResult::Joined) {
        // The match starts: the port stays for the next one, but anyone
        // else on it now is too late.
        l.callers.clear();
    }
    return call;
}


}  // namespace

// Defined here and not in the header, where HostCaller is only declared: destroying the
// unique_ptrs needs the whole type.
HostListener::HostListener() = default;
HostListener::~HostListener() {
    Close();
    ForgetWatchRoom(watch);
}

// Events not yet told and the guess counts are kept. Clearing `server` along with the handles is
// what makes IsOpen false.
void HostListener::Close() {
    for (const int fd : fds) {
        CloseHandle(fd);
    }
    fds.clear();
    if (waitingFd >= 0) {
        CloseHandle(waitingFd);
        waitingFd = -1;
    }
    server.clear();
    callers.clear();
}

std::string ShownCode(const HostListener& listener, const std::string& code) {
    return listener.server.empty() ? code : RoomCodeText(listener.room, code);
}

HostedMatch HostedMatchOf(const DataSet& set, const MatchSettings& settings, const std::string& folder,
                          int gamePort, const std::string& code) {
    HostedMatch match;
    match.code = code;
    match.offer.settings = settings;
    match.offer.gamePort = gamePort;
    match.offer.configText = set.configText;
    match.offer.configFighters = set.configFighters;
    long total = 0;
    for (const std::string& name : FilesOfMatch(folder)) {
        if (!IsReceivableName(name)) {
            throw FatalError(name + " cannot be sent to the other side: it is no plain file name");
        }
        const std::string bytes = ReadWholeFile(folder + "/" + name);
        total += static_cast<long>(bytes.size());
        // Both limits may be reached but not passed: the total already includes this file, while
        // the count is of those added before it.
        if (total > kMaxOfferedBytes || match.offer.files.size() >= kMaxOfferedFiles) {
            throw FatalError("the match's files are more than can be sent to the other side");
        }
        // Size, hash and the bytes kept for sending all come from the one read, so they agree even
        // if the file on disk changes later.
        match.offer.files.push_back({name, static_cast<long>(bytes.size()), FileHash(bytes)});
        match.bytes[name] = bytes;
    }
    return match;
}

HostCall TakeCall(HostListener& listener, HostedMatch& match, int waitMs) {
    // Each call tells one event, the oldest first, and serves nobody while any are waiting.
    if (!listener.told.empty()) {
        return Next(listener);
    }
    if (!listener.IsOpen()) {
        return {};
    }
    if (!CodeProofReady()) {
        throw FatalError("the match code cannot be checked (libsodium failed to start)");
    }
    // A zero or negative wait still gives one full pass over the callers.
    const int64_t until = NowMs() + std::max(waitMs, 0);
    while (true) {
        // New callers are added before the loop below, not during it, since growing the vector
        // there would upset its iteration; finished ones are removed after it for the same reason.
        HearCallers(listener, match);
        for (const auto& c : listener.callers) {
            if (!c->gone) {
                ServeCaller(listener, match, *c);
            }
        }
        listener.callers.erase(std::remove_if(listener.callers.begin(), listener.callers.end(),
                                              [](const std::unique_ptr<HostCaller>& c) { return c->gone; }),
                               listener.callers.end());
        if (!listener.told.empty()) {
            return Next(listener);
        }
        const int64_t left = until - NowMs();
        if (left <= 0) {
            return {};
        }
        AwaitCallers(listener, left);
    }
}

void HostMeet(HostListener& listener, const std::string& server) {
    listener.Close();
    listener.server = server;
    std::string why;
    // No match is on yet, so null is passed and there is no new code to tell. On failure `server`
    // is cleared again, or IsOpen would report a room that was not opened.
    OpenRoom(listener, nullptr, why);
    if (!why.empty()) {
        listener.server.clear();
        throw FatalError("the meeting server " + server + ": " + why);
    }
}

}  // namespace kx::menu
