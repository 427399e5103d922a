#pragma once

// What two front-ends say to each other before a linked match: the host
// offers its match (settings, its data set's KX.DAT, the files the match
// reads) and the joining side takes what it lacks. Plain lines of text,
// each side's first line naming the version; raw bytes only after a line
// that announces their count. Everything received is held to the limits
// the game's own readers keep.

#include <cstdint>
#include <string>
#include <vector>

#include "config/match_config.h"
#include "platform/files.h"

namespace kx::menu {

constexpr int kMenuVersion = 3;
constexpr const char* kMenuHelloWord = "KX-MENU ";
// Where a host listens for the joining front-end; the game itself then
// uses the next port.
constexpr int kMenuPort = 7777;
// Every step of the exchange: no byte for this long and the other side is
// taken as gone.
constexpr int kStepMs = 5000;
// The whole exchange, the bytes of files aside: a host that trickles its
// lines, each within a step, cannot hold the joining side longer.
constexpr int kJoinMs = 20000;
// The host's KX.DAT and the files asked for add to it the time their
// bytes take at the pace of a slow network, all together.
constexpr long kSlowestBytesPerSecond = 128 * 1024;
int PaceAllowanceMs(long size);
// The key the host draws for kx's own link: 32 hex digits, 128 bits.
bool IsGameKey(const std::string& key);
// After a linked match, how long the joining side waits for the host's
// result, and the host for the joining side's (only to tell whether the
// two saw the match alike): each side's kx ends on its own clock.
constexpr int kHostResultWaitMs = 30000;
constexpr int kJoinerResultWaitMs = 10000;
constexpr size_t kMaxLineBytes = 400;
// The files a match reads: the arena, its tile set, the colours, one
// picture file a fighter (11 at most) and the 7 sounds.
constexpr size_t kMaxOfferedFiles = 24;
constexpr long kMaxOfferedBytes = kMaxReadBytes;  // a file, and all together
constexpr size_t kMatchCodeDigits = 6;

std::string HelloLine();
// The version in another side's first line; false when the line is not a
// front-end's.
bool ReadHello(const std::string& line, int& version);

struct OfferedFile {
    std::string name;
    long size = 0;
    std::string hash;  // BLAKE2b-256 of its bytes, in hex
};

// What the host sends: enough for the joining side to write the mirror of
// the host's KX.DAT and to find the files it needs.
struct MatchOffer {
    MatchSettings settings;  // as the host plays it
    int gamePort = 0;
    std::string configText;  // the host data set's own KX.DAT
    int configFighters = 0;
    std::vector<OfferedFile> files;
};

// "MATCH port=7778 slots=5 fighters=1,2,3 one=1 two=2 time=60 ..."; the
// arena goes on a line of its own.
std::string MatchLine(const MatchOffer& offer);
bool ParseMatchLine(const std::string& line, MatchOffer& offer, std::string& why);
std::string ArenaLine(const std::string& map);
std::string FileLine(const OfferedFile& file);
bool ParseFileLine(const std::string& line, OfferedFile& file, std::string& why);

// A name the joining side may keep a received file under: a plain name of
// the folder itself (no path, no leading dot, no "..") that is none of the
// front-end's or the game's own files.
bool IsReceivableName(const std::string& name);

// Whether every file offered is one the offered match reads, by the kind
// KX.DAT names it as (its arena, tile set and fighters' pictures) or by
// the names the game itself looks for (the colours and the sounds), each
// offered once. False with why for the first that is not.
bool OffersOnlyMatchFiles(const MatchOffer& offer, std::string& why);

// What one side's kx counted in a linked match, fighter by fighter of the
// match's KX.DAT: "RESULT 3 -2 1", or "RESULT NONE" when it played no
// match.
std::string ResultLine(bool played, const std::vector<int16_t>& scores);
bool ParseResultLine(const std::string& line, bool& played, std::vector<int16_t>& scores, std::string& why);

std::string FileHash(const std::string& bytes);

// A fresh code of six digits, from the system's random source.
std::string NewMatchCode();
bool IsMatchCode(const std::string& code);

// The files a match's KX.DAT names: the arena, the tile set, every
// fighter's pictures. Throws FatalError when the text cannot be read as
// the game reads it.
std::vector<std::string> FilesNamedBy(const std::string& matchConfigText);

// The files the match in `folder` reads, each read through the folder's
// links: those its KX.DAT names, and the colours and sounds when there are
// any.
std::vector<std::string> FilesOfMatch(const std::string& folder);

}  // namespace kx::menu
