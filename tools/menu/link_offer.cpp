/*
 * Turns a match offer, its files and its result into single lines of text and reads such lines
 * back, checking everything that comes from the other side. A reader returns false with a one-line
 * reason in `why` where it takes one, and its outputs count only when it returns true. The joining
 * side parses the match line first, adds the arena, the KX.DAT text and the file lines to the same
 * MatchOffer, and then has the whole offer checked at once. That last check reads the mirrored
 * KX.DAT to learn which files the match names, so it needs the settings and the text already in
 * place.
 */
#include "menu/link_offer.h"

#include <sodium.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "config/config_scan.h"
#include "config/fighter_entries.h"
#include "config/global_options.h"
#include "kx_tool/map_render.h"
#include "menu/data_set.h"
#include "platform/sound.h"
#include "state/errors.h"
#include "state/game_state.h"
#include "state/shown_bytes.h"

namespace kx::menu {

namespace {

constexpr const char* kPaletteFile = "GRADIENT.PAL";

// A whole number of at most `digits` digits within low..high.
bool Number(const std::string& text, long low, long high, long& value, size_t digits = 9) {
    // The digit count is checked before the conversion: at most nine digits fit a 32-bit long, so
    // std::stol cannot throw here. Signs, spaces and empty text are refused. `value` is also
    // written when the number is out of range, so it holds only if the result is true.
    if (text.empty() || text.size() > digits || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::stol(text);
    return value >= low && value <= high;
}

// Lower case only, as FileHash writes it: hashes are compared as text, so the same hash in
// capitals would never match.
bool IsHash(const std::string& text) {
    return text.size() == 2 * crypto_generichash_BYTES &&
           text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

std::string HelloLine() { return kMenuHelloWord + std::to_string(kMenuVersion); }

bool ReadHello(const std::string& line, int& version) {
    const std::string word = kMenuHelloWord;
    long v = 0;
    // Any version from 0 to 9999 is read and handed back; whether it suits this side is for the
    // caller to decide. `version` stays untouched when the line is no hello.
    if (line.compare(0, word.size(), word) != 0 || !Number(line.substr(word.size()), 0, 9999, v, 4)) {
        return false;
    }
    version = static_cast<int>(v);
    return true;
}

// ParseMatchLine splits this line at white space and each word at its first '=', so no value may
// hold a space. The arena's name therefore goes on its own line. Fighters are joined by commas:
// slots 1, 3 and 4 give fighters=1,3,4.
std::string MatchLine(const MatchOffer& o) {
    const MatchSettings& s = o.settings;
    std::string fighters;
    for (const int slot : s.fighters) {
        fighters += (fighters.empty() ? "" : ",") + std::to_string(slot);
    }
    std::ostringstream out;
    out << "MATCH port=" << o.gamePort << " slots=" << o.configFighters << " fighters=" << fighters
        << " one=" << s.playerOne << " two=" << s.playerTwo << " com=" << s.comPort << " time=" << s.matchSeconds
        << " difficulty=" << s.difficulty << " gore=" << s.bloodGore << " grassdirt=" << s.grassDirt
        << " popups=" << s.popUps << " unfairfire=" << s.unfairFire << " coop=" << s.coop;
    return out.str();
}

bool ParseMatchLine(const std::string& line, MatchOffer& o, std::string& why) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word != "MATCH") {
        why = "the host sent no match";
        return false;
    }
    std::map<std::string, std::string> values;
    while (in >> word) {
        const size_t eq = word.find('=');
        // A key given twice is refused rather than letting the later value win.
        if (eq == std::string::npos || values.count(word.substr(0, eq)) != 0) {
            why = "the host's match line cannot be read";
            return false;
        }
        values[word.substr(0, eq)] = word.substr(eq + 1);
    }
    MatchSettings s;
    s.mode = MatchMode::Host;
    long v = 0;
    const std::pair<const char*, std::pair<long, long>> fields[] = {
        {"port", {1, 65535}}, {"slots", {1, 99}},   {"one", {1, 99}},     {"two", {1, 99}},
        {"com", {1, 9}},      {"time", {1, 32767}}, {"difficulty", {0, 99}}, {"gore", {0, 99}},
        {"grassdirt", {0, 1}}, {"popups", {0, 1}}, {"unfairfire", {0, 1}}, {"coop", {0, 1}},
    };
    std::map<std::string, long> numbers;
    for (const auto& [key, range] : fields) {
        // A missing key gives an empty value here, which Number refuses, so every key of the table
        // is required. Keys that neither the table nor the fighters' list uses are passed over
        // without an error.
        if (!Number(values[key], range.first, range.second, v)) {
            why = std::string("the host's match has no good ") + key;
            return false;
        }
        numbers[key] = v;
    }
    std::istringstream list(values["fighters"]);
    for (std::string slot; std::getline(list, slot, ',');) {
        // Strictly rising order also rules out a slot named twice: with slots=5, the list 1,3,3
        // fails at its third entry, and 1,6 fails because 6 is above 5. The table has read `slots`
        // before this, so the bound is known.
        if (!Number(slot, 1, numbers["slots"], v, 2) || (!s.fighters.empty() && v <= s.fighters.back())) {
            why = "the host's fighters are not slots of its KX.DAT in rising order";
            return false;
        }
        s.fighters.push_back(static_cast<int>(v));
    }
    if (s.fighters.size() < 2) {
        why = "the host's match has fewer than two fighters";
        return false;
    }
    o.gamePort = static_cast<int>(numbers["port"]);
    o.configFighters = static_cast<int>(numbers["slots"]);
    s.playerOne = static_cast<int>(numbers["one"]);
    s.playerTwo = static_cast<int>(numbers["two"]);
    s.comPort = static_cast<int>(numbers["com"]);
    s.matchSeconds = static_cast<int>(numbers["time"]);
    s.difficulty = static_cast<int>(numbers["difficulty"]);
    s.bloodGore = static_cast<int>(numbers["gore"]);
    s.grassDirt = numbers["grassdirt"] == 1;
    s.popUps = numbers["popups"] == 1;
    s.unfairFire = numbers["unfairfire"] == 1;
    s.coop = numbers["coop"] == 1;
    // The match line carries no arena, so the one already in the offer is kept when the settings
    // are replaced. `o` is changed only from here on, after every check has passed.
    s.mapFile = o.settings.mapFile;
    o.settings = s;
    return true;
}

std::string ArenaLine(const std::string& map) { return "ARENA " + map; }

std::string FileLine(const OfferedFile& f) {
    return "FILE " + std::to_string(f.size) + " " + f.hash + " " + f.name;
}

bool ParseFileLine(const std::string& line, OfferedFile& f, std::string& why) {
    // FILE <size> <hash> <name>; the name is the rest of the line.
    const size_t a = line.find(' ');
    const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
    // The first three spaces cut the line, and later ones stay in the name. In "FILE 1200 <hash>
    // A.PIC" they stand at 4, 9 and 74, as the hash is 64 characters long. If one is missing, `c`
    // ends as npos and the line is refused.
    const size_t c = b == std::string::npos ? b : line.find(' ', b + 1);
    if (line.compare(0, a, "FILE") != 0 || c == std::string::npos) {
        why = "the host's file line cannot be read";
        return false;
    }
    long size = 0;
    f.hash = line.substr(b + 1, c - b - 1);
    f.name = line.substr(c + 1);
    if (!Number(line.substr(a + 1, b - a - 1), 0, kMaxOfferedBytes, size) || !IsHash(f.hash)) {
        why = "the host offers a file larger than the game reads, or with no good checksum";
        return false;
    }
    if (!IsReceivableName(f.name)) {
        why = "the host offers " + ShowBytes(f.name.substr(0, 60)) +
              ", a name that is no plain file name or one the game keeps for itself";
        return false;
    }
    f.size = size;
    return true;
}

// The joining side adds this to its deadline before the bytes come. A negative size adds nothing,
// and a part of a millisecond is dropped.
int PaceAllowanceMs(long size) { return static_cast<int>(std::max(size, 0L) * 1000 / kSlowestBytesPerSecond); }

bool IsGameKey(const std::string& key) {
    return key.size() == 32 && key.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Decides which names from the host may be written to or read from this PC's folders.
bool IsReceivableName(const std::string& name) {
    if (!IsPlainFileName(name) || name.size() > 100 || name.front() == '.' ||
        name.find("..") != std::string::npos) {
        return false;
    }
    // The game's and the front-end's own names: the match's settings and
    // scores, the replays' folder, kx-menu's and kx's files ("kx-..."),
    // and the temporary names files are written under.
    const std::string upper = UpperLetters(name);
    // Compared in capitals, so kx.dat is refused like KX.DAT. The "KX-" rule also covers the join
    // folder's own list of received files: a host's file in its place would change which files
    // PruneJoinFolder removes.
    return upper != "KX.DAT" && upper != "KX2.DAT" && upper != "REPLAYS" && upper.compare(0, 3, "KX-") != 0 &&
           upper.find(".TMP") == std::string::npos;
}

bool OffersOnlyMatchFiles(const MatchOffer& o, std::string& why) {
    std::vector<std::string> named;
    try {
        // The names are taken from the config as this side will play it, mirrored and written out,
        // not from the host's text as it came.
        MatchSettings mirrored = MirroredSettings(o.settings);
        named = FilesNamedBy(WriteMatchConfig(o.configText, o.configFighters, mirrored));
    } catch (const std::exception& error) {
        why = std::string("the host's KX.DAT cannot be read: ") + error.what();
        return false;
    }
    // Every name the host's KX.DAT gives is read here from this PC's own
    // folders: none may lead out of them.
    for (const std::string& name : named) {
        // An empty name stands for no file and is passed over, as in FilesOfMatch.
        if (!name.empty() && !IsReceivableName(name)) {
            why = "the host's KX.DAT names " + ShowBytes(name.substr(0, 60)) +
                  ", which is no plain file name of the match's folder";
            return false;
        }
    }
    // The palette and the sounds are not named by KX.DAT, so they are allowed by their fixed
    // names. They join the list after the check above, which is for the host's names alone.
    named.push_back(kPaletteFile);
    for (int k = 0; k < kSoundKinds; ++k) {
        named.push_back(SoundFileName(static_cast<SoundKind>(k)));
    }
    std::vector<std::string> seen;
    for (const OfferedFile& f : o.files) {
        // A second file of the same name would replace the first in the join folder, so one name
        // may have only one size and hash.
        if (std::find(seen.begin(), seen.end(), f.name) != seen.end()) {
            why = "the host offers " + ShowBytes(f.name) + " twice";
            return false;
        }
        if (std::find(named.begin(), named.end(), f.name) == named.end()) {
            why = "the host offers " + ShowBytes(f.name) + ", which its match does not read";
            return false;
        }
        seen.push_back(f.name);
    }
    return true;
}

// Scores stand in order of fighter number, so 120 and -5 give "RESULT 120 -5". A played match
// needs at least one score: a bare "RESULT" is refused by ParseResultLine.
std::string ResultLine(bool played, const std::vector<int16_t>& scores) {
    if (!played) {
        return "RESULT NONE";
    }
    std::string line = "RESULT";
    for (const int16_t score : scores) {
        line += " " + std::to_string(score);
    }
    return line;
}

bool ParseResultLine(const std::string& line, bool& played, std::vector<int16_t>& scores, std::string& why) {
    scores.clear();
    played = false;
    if (line == "RESULT NONE") {
        return true;
    }
    if (line.compare(0, 7, "RESULT ") != 0) {
        why = "it sent " + ShowBytes(line.substr(0, 40)) + " in place of its result";
        return false;
    }
    std::istringstream in(line.substr(7));
    for (std::string word; in >> word;) {
        const bool negative = word.front() == '-';
        long v = 0;
        // The sign is taken off first, and 32768 is allowed only with a minus, so exactly the
        // range of int16_t passes: -32768 is read, 32768 is not. A lone "-" leaves no digits and
        // is refused.
        if (scores.size() >= 99 || !Number(word.substr(negative ? 1 : 0), 0, 32768, v, 5) || (!negative && v > 32767)) {
            why = "its result cannot be read";
            return false;
        }
        scores.push_back(static_cast<int16_t>(negative ? -v : v));
    }
    // The stream skips extra spaces, so they are looked for in the line itself.
    if (scores.empty() || line.back() == ' ' || line.find("  ") != std::string::npos) {
        why = "its result cannot be read";
        return false;
    }
    played = true;
    return true;
}

std::string FileHash(const std::string& bytes) {
    unsigned char hash[crypto_generichash_BYTES];
    // No key is used, so both PCs get the same hash for the same bytes. The text buffer has one
    // byte more than the digits for the closing zero.
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                       nullptr, 0);
    char text[2 * sizeof hash + 1];
    sodium_bin2hex(text, sizeof text, hash, sizeof hash);
    return text;
}

std::string NewMatchCode() {
    if (sodium_init() < 0) {
        throw FatalError("no random source for the match code (libsodium failed to start)");
    }
    std::string code;
    for (size_t k = 0; k < kMatchCodeDigits; ++k) {
        // randombytes_uniform makes each digit equally likely, which a plain remainder of a random
        // byte would not. The code stays text, so leading zeros are kept.
        code += static_cast<char>('0' + randombytes_uniform(10));
    }
    return code;
}

bool IsMatchCode(const std::string& code) {
    return code.size() == kMatchCodeDigits && code.find_first_not_of("0123456789") == std::string::npos;
}

std::vector<std::string> FilesNamedBy(const std::string& matchConfigText) {
    GameState game;
    game.configText = matchConfigText;
    // The length must match the text before the readers run. They fill one GameState in turn, in
    // the same order StandingsWith uses, and the fighters' pictures are then taken from 1 to
    // maxPlayers. The list may hold empty and repeated names, which callers must deal with.
    game.configLength = static_cast<int32_t>(game.configText.size());
    ApplyGlobalOptions(game);
    CreateFighterTables(game);
    ReadFighterEntries(game);
    std::vector<std::string> names = {game.mapFile, game.tileSetFile};
    for (int j = 1; j <= game.maxPlayers; ++j) {
        names.push_back(game.spriteFiles[j]);
    }
    return names;
}

std::vector<std::string> FilesOfMatch(const std::string& folder) {
    // The reads and checks below use bare file names, so `here` must last until the final one.
    const tool::InDirectory here(folder);
    std::vector<std::string> names = FilesNamedBy(ReadWholeFile("KX.DAT"));
    // Palette and sounds are listed only if the folder has them, while a file KX.DAT names is
    // listed whether it exists or not.
    if (FileExists(kPaletteFile)) {
        names.push_back(kPaletteFile);
    }
    for (int k = 0; k < kSoundKinds; ++k) {
        const char* sound = SoundFileName(static_cast<SoundKind>(k));
        if (FileExists(sound)) {
            names.push_back(sound);
        }
    }
    std::vector<std::string> unique;
    for (const std::string& name : names) {
        // Two fighters may share a picture; it is listed once, since OffersOnlyMatchFiles refuses
        // an offer that names a file twice.
        if (!name.empty() && std::find(unique.begin(), unique.end(), name) == unique.end()) {
            unique.push_back(name);
        }
    }
    return unique;
}

}  // namespace kx::menu
