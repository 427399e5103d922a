#include "menu/link_join.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "config/asset_files.h"
#include "config/fighter_entries.h"
#include "config/global_options.h"
#include "core/standings.h"
#include "kx_tool/map_render.h"
#include "menu/match_folder.h"
#include "platform/files.h"
#include "platform/port/meet_setting.h"
#include "state/errors.h"
#include "state/shown_bytes.h"

namespace kx::menu {

namespace {

std::string ComVariable(const MatchSettings& s) { return "KX_COM" + std::to_string(s.comPort); }

// The names of the files this front-end received into a join folder: only
// those are ever removed from it, never a file the player put there.
constexpr char kReceivedList[] = "kx-received";

std::vector<std::string> ReceivedNames(const std::string& folder) {
    std::vector<std::string> names;
    try {
        std::string text = ReadWholeFile(folder + "/" + kReceivedList);
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) {
                end = text.size();
            }
            const std::string name = text.substr(start, end - start);
            if (IsReceivableName(name) && std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(name);
            }
            start = end + 1;
        }
    } catch (const FatalError&) {
        // None received yet.
    }
    return names;
}

void KeepReceivedNames(const std::string& folder, const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += name + "\n";
    }
    WriteFileAtomic(folder + "/" + kReceivedList, text);
}

bool Received(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsRegularFile(const std::string& path, bool followLinks) {
    struct stat info {};
    const int rc = followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    return rc == 0 && S_ISREG(info.st_mode);
}

// Compares the size before the hash, so a file of another length is not hashed. A file that cannot
// be read counts as not there, which leads to it being fetched.
bool HasFile(const std::string& path, const OfferedFile& f, bool followLinks) {
    if (!IsRegularFile(path, followLinks)) {
        return false;
    }
    try {
        const std::string bytes = ReadWholeFile(path);
        return static_cast<long>(bytes.size()) == f.size && FileHash(bytes) == f.hash;
    } catch (const FatalError&) {
        return false;
    }
}

// The whole call may take the time its bytes take at a slow network's
// pace, on top of its own bound: each count the host announces adds its
// share before the bytes come.
void AllowFor(Connection& c, long size) {
    c.endMs += PaceAllowanceMs(size);
    c.late = c.who + " took more than its time to offer its match and send its files";
}

// The host's offer, as far as the END line.
bool ReadOffer(Connection& c, MatchOffer& o, std::string& why) {
    std::string line;
    if (!ReadLine(c, line, why) || Refusal(c, line, why) || !ParseMatchLine(line, o, why)) {
        return false;
    }
    if (!ReadLine(c, line, why)) {
        return false;
    }
    if (line.compare(0, 6, "ARENA ") != 0 || !IsReceivableName(line.substr(6))) {
        why = "the host's arena is no plain file name";
        return false;
    }
    o.settings.mapFile = line.substr(6);
    long size = -1;
    if (!ReadLine(c, line, why)) {
        return false;
    }
    const std::string count = line.compare(0, 7, "CONFIG ") == 0 ? line.substr(7) : "";
    if (count.empty() || count.size() > 9 || count.find_first_not_of("0123456789") != std::string::npos ||
        (size = std::stol(count)) > kMaxReadBytes) {
        why = "the host's KX.DAT is missing or larger than the game reads";
        return false;
    }
    AllowFor(c, size);
    if (!ReadBytes(c, static_cast<size_t>(size), o.configText, why)) {
        return false;
    }
    long total = 0;
    while (true) {
        if (!ReadLine(c, line, why)) {
            return false;
        }
        if (line == "END") {
            return OffersOnlyMatchFiles(o, why);
        }
        OfferedFile f;
        if (!ParseFileLine(line, f, why)) {
            return false;
        }
        total += f.size;
        if (o.files.size() >= kMaxOfferedFiles || total > kMaxOfferedBytes) {
            why = "the host offers more files than a match reads";
            return false;
        }
        o.files.push_back(f);
    }
}

// Takes the files asked for into the join folder, each checked against
// the offer before it is kept.
bool ReceiveFiles(Connection& c, const std::string& folder, const std::vector<OfferedFile>& files,
                  std::string& why) {
    for (const OfferedFile& f : files) {
        std::string line;
        std::string bytes;
        if (!ReadLine(c, line, why) || Refusal(c, line, why)) {
            return false;
        }
        if (line != "DATA " + std::to_string(f.size) + " " + f.name) {
            why = "the host sent " + ShowBytes(line.substr(0, 40)) + " in place of " + f.name;
            return false;
        }
        if (!ReadBytes(c, static_cast<size_t>(f.size), bytes, why)) {
            if (!c.stopped && c.endMs != 0 && NowMs() >= c.endMs) {
                why = "the host sends " + f.name + " too slowly: the call took more than its time";
            }
            return false;
        }
        if (FileHash(bytes) != f.hash) {
            why = "the host's " + f.name + " arrived damaged";
            return false;
        }
        try {
            KeepReceivedFile(folder, f.name, bytes);
        } catch (const FatalError& error) {
            why = error.what();
            return false;
        }
    }
    return true;
}

// An existing folder is used as it is. lstat is used, so a link is turned away even when it leads
// to a folder. Only the last part of the path is made; the folder above it must exist.
void MakeJoinFolder(const std::string& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            throw FatalError(folder + " is not a folder");
        }
        return;
    }
    if (::mkdir(folder.c_str(), 0755) != 0) {
        throw FatalError(folder + ": cannot make the folder: " + std::strerror(errno));
    }
}

}  // namespace

bool TakeMatch(Connection& c, const DataSet& own, JoinAnswer& answer, int& gamePort) {
    std::string& why = answer.why;
    MatchOffer offer;
    // The host hears that its offer was refused and a fixed word, never
    // the text of what went wrong here: that text may tell of this PC's
    // files.
    if (!ReadOffer(c, offer, why)) {
        if (!c.stopped) {
            std::string ignored;
            SendLine(c, "REFUSED offer", ignored);
        }
        return false;
    }
    const std::string folder = JoinFolderOf(own);
    MakeJoinFolder(folder);
    PruneJoinFolder(folder, offer.files);
    const std::vector<OfferedFile> lacking = Lacking(own, folder, offer);
    std::string wants;
    long total = 0;
    for (const OfferedFile& f : lacking) {
        wants += "WANT " + f.name + "\n";
        total += f.size;
    }
    AllowFor(c, total);
    std::string line;
    if (!Send(c, wants + "END\n", why) || !ReceiveFiles(c, folder, lacking, why) || !ReadLine(c, line, why) ||
        Refusal(c, line, why)) {
        return false;
    }
    if (line.compare(0, 3, "GO ") != 0 || !IsGameKey(line.substr(3))) {
        why = "the host sent " + ShowBytes(line.substr(0, 40)) + " where it should go";
        return false;
    }
    answer.gameKey = line.substr(3);
    DataSet hosts = own;
    hosts.configText = offer.configText;
    hosts.configFighters = offer.configFighters;
    answer.settings = MirroredSettings(offer.settings);
    const std::vector<std::string> problems = PrepareMatch(hosts, answer.settings, folder);
    if (!problems.empty()) {
        std::string ignored;
        SendLine(c, "REFUSED start", ignored);
        why = "the host's match cannot start here: " + problems[0];
        return false;
    }
    if (!SendLine(c, "READY", why)) {
        return false;
    }
    answer.folder = folder;
    gamePort = offer.gamePort;
    return true;
}

// The call after the connection: the code, then the match.
bool JoinOn(Connection& c, const DataSet& own, const std::string& code, JoinAnswer& answer, int& gamePort) {
    bool wrong = false;
    if (!ProveCode(c, code, wrong, answer.why)) {
        if (wrong) {
            answer.why = "the host refused the match code: enter the code it shows";
        }
        return false;
    }
    return TakeMatch(c, own, answer, gamePort);
}

void CallOn(JoinAnswer& answer, Connection c, const DataSet& own, const std::string& code, const StopCheck& stop,
            Environment game) {
    c.stop = stop;
    c.endMs = NowMs() + kJoinMs;
    c.late = c.who + " took more than " + std::to_string(kJoinMs / 1000) + " seconds to offer its match";
    int gamePort = 0;
    answer.joined = JoinOn(c, own, code, answer, gamePort);
    answer.stopped = c.stopped;
    if (answer.stopped) {
        answer.why = "the call was stopped";
    }
    if (!answer.joined) {
        return;
    }
    answer.game = std::move(game);
    if (answer.game.empty()) {
        // The direct way: kx calls the host's game port, named in the offer.
        answer.game = {{ComVariable(answer.settings), std::to_string(gamePort)}};
    }
    answer.game.push_back({"KX_LINK_KEY", answer.gameKey});
    answer.game.push_back({"KX_LINK_KEY_DRAWN", "1"});
    c.stop = nullptr;
    c.endMs = 0;
    answer.host = std::move(c);
}


void CallThroughRoom(JoinAnswer& answer, Connection c, const DataSet& own, const std::string& server,
                     const RoomCode& code, const std::string& ticket, const StopCheck& stop) {
    CallOn(answer, std::move(c), own, code.digits, stop,
           {{"", "meet:" + server}, {"", MeetSetting(false, code.room, ticket)}});
    if (answer.joined) {
        // The port's number is the mirrored match's, known only now.
        answer.game[0].first = ComVariable(answer.settings);
        answer.game[1].first = ComVariable(answer.settings) + "_MEET";
    }
}

namespace {

// Scores by fighter number, from standings in any order.
std::vector<int16_t> ScoresOf(const std::vector<Standing>& standings) {
    std::vector<int16_t> scores;
    for (const Standing& s : standings) {
        if (s.fighter >= 1) {
            // Grows to the highest number seen and fills gaps with 0. Fighter 3 with 40, then
            // fighter 1 with 25, gives 0, 0, 40 and then 25, 0, 40.
            scores.resize(std::max<size_t>(scores.size(), static_cast<size_t>(s.fighter)), 0);
            scores[static_cast<size_t>(s.fighter) - 1] = s.score;
        }
    }
    return scores;
}

// The standings of the match in folder (names, pictures, people as its
// KX.DAT gives them) with these scores.
std::vector<Standing> StandingsWith(const std::string& folder, const std::vector<int16_t>& scores) {
    // Read by path, not from within the folder: the current folder is the
    // whole program's.
    GameState game;
    // The text and its length go in first, then the options, the tables and the fighter entries,
    // which read from what is set before them. The scores can only be put in after that.
    game.configText = ReadWholeFile(folder + "/KX.DAT");
    game.configLength = static_cast<int32_t>(game.configText.size());
    ApplyGlobalOptions(game);
    CreateFighterTables(game);
    ReadFighterEntries(game);
    // Must come before the loop, which reads one score for each fighter of this match and would
    // run past the end of a shorter list.
    if (static_cast<size_t>(game.maxPlayers) != scores.size()) {
        throw FatalError("the host's result names " + std::to_string(scores.size()) + " fighters, this match " +
                         std::to_string(game.maxPlayers));
    }
    for (int j = 1; j <= game.maxPlayers; ++j) {
        game.players[j].score = scores[static_cast<size_t>(j) - 1];
        try {
            LoadPictureBank(game, folder + "/" + game.spriteFiles[j], j);
        } catch (const FatalError&) {
            // The standings show no picture; the scores stand.
        }
    }
    return RankFighters(game);
}

}  // namespace

std::vector<OfferedFile> Lacking(const DataSet& own, const std::string& folder, const MatchOffer& o) {
    std::vector<OfferedFile> lacking;
    const std::vector<std::string> received = ReceivedNames(folder);
    for (const OfferedFile& f : o.files) {
        const std::string kept = folder + "/" + f.name;
        if (HasFile(own.dir + "/" + f.name, f, true)) {
            if (Received(received, f.name) && IsRegularFile(kept, false)) {
                ::unlink(kept.c_str());
            }
        } else if (!HasFile(kept, f, false)) {
            lacking.push_back(f);
        }
    }
    return lacking;
}

void KeepReceivedFile(const std::string& folder, const std::string& name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
        throw FatalError(path + " is in the way of the host's file");
    }
    // A fresh file of our own renamed over whatever stood there: neither a
    // link's target nor an old file's permissions carry over.
    // Named before it is written: a run cut short between the two leaves
    // at worst a name of a file that is not there.
    std::vector<std::string> received = ReceivedNames(folder);
    if (!Received(received, name)) {
        received.push_back(name);
        KeepReceivedNames(folder, received);
    }
    WriteFileAtomicWithMode(path, bytes, LessUmask(0644));
}

void PruneJoinFolder(const std::string& folder, const std::vector<OfferedFile>& keep) {
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr) {
        return;
    }
    const std::vector<std::string> received = ReceivedNames(folder);
    std::vector<std::string> gone;
    std::vector<std::string> stays;
    while (const dirent* entry = ::readdir(d)) {
        const std::string name = entry->d_name;
        const bool kept = std::any_of(keep.begin(), keep.end(), [&](const OfferedFile& f) { return f.name == name; });
        // Files this front-end received, and the half-written files of a
        // run cut short; nothing else is the host's.
        const bool halfWritten = name.compare(0, 10, ".received-") == 0 || name.find(".tmp-") != std::string::npos;
        if (!IsRegularFile(folder + "/" + name, false)) {
            continue;
        }
        if (!kept && (Received(received, name) || halfWritten)) {
            gone.push_back(name);
        } else if (Received(received, name)) {
            stays.push_back(name);
        }
    }
    ::closedir(d);
    for (const std::string& name : gone) {
        ::unlink((folder + "/" + name).c_str());
    }
    if (stays != received) {
        KeepReceivedNames(folder, stays);
    }
}

SettledMatch SettleLinkedMatch(Connection& other, bool host, const MatchOutcome& own, const std::string& folder,
                               int waitMs, const StopCheck& stop) {
    SettledMatch settled;
    settled.outcome = own;
    std::string why;
    std::string line;
    other.stop = stop;
    other.endMs = NowMs() + waitMs;
    other.late = other.who + " sent no result within " + std::to_string(waitMs / 1000) + " seconds";
    const std::vector<int16_t> ownScores = ScoresOf(own.standings);
    bool played = false;
    std::vector<int16_t> scores;
    if (!other.IsOpen()) {
        why = "the other side's connection is gone";
    }
    bool came = other.IsOpen() && SendLine(other, ResultLine(own.played, ownScores), why);
    // The other side's kx may still be playing: its result has the whole
    // wait, not a step.
    while (came && other.ahead.find('\n') == std::string::npos && other.ahead.size() <= kMaxLineBytes) {
        came = ReadMore(other, other.endMs, why);
    }
    came = came && ReadLine(other, line, why);
    if (came && !ParseResultLine(line, played, scores, why)) {
        why = other.who + ": " + why;
        came = false;
    }
    other.Close();
    const bool alike = came && played == own.played && (!played || scores == ownScores);
    if (host) {
        if (!came && why.find("sealed message") != std::string::npos) {
            // Changed on the way: said, as nothing of it is taken.
            settled.note = why + "; this PC's count is kept";
        }
        if (came && !alike) {
            settled.note = "the two PCs saw the match differently; this PC's count is kept";
            try {
                settled.joinerView = played ? StandingsWith(folder, scores) : std::vector<Standing>{};
            } catch (const FatalError&) {
                // Its count names other fighters: the line says enough.
            }
        }
        return settled;
    }
    if (other.stopped) {
        why = "the host's result was not waited for";
    }
    if (!came || !played) {
        settled.note = !came ? why + "; this PC's own count is kept"
                             : "the host has no result of this match; this PC's own count is kept";
        return settled;
    }
    try {
        settled.outcome.standings = StandingsWith(folder, scores);
        settled.outcome.played = true;
    } catch (const FatalError& error) {
        settled.note = std::string(error.what()) + "; this PC's own count is kept";
        return settled;
    }
    if (!alike) {
        settled.joinerView = own.standings;
        settled.note = "the two PCs saw the match differently; the host's count is kept";
    }
    return settled;
}

}  // namespace kx::menu
