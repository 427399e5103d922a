/*
 * Keeps match results as a CSV file with one row for each fighter, and works out totals from the
 * rows. Writing goes from AppendToLeague through AddToLeague, which opens and locks the file, to
 * AddLocked, which checks it, adds the rows as one block and cuts the file back when that fails.
 * Reading goes the other way: ReadLeague cuts the text into lines, and ParseLeagueRow takes apart
 * what LeagueRow put together, with rows that do not fit left out. LeagueTotals and MatchCount
 * work on rows already in memory and do not touch the file.
 */
#include "menu/league.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include "platform/files.h"
#include "state/errors.h"

namespace kx::menu {

namespace {

// LeagueRow writes its fields in this order and ParseLeagueRow reads them back by index, f[0] to
// f[9], so a column moved here must move in both.
constexpr const char* kColumns = "date,mode,arena,seconds,fighter,steered by,score,place,played,match";

// A field with a comma, quote or line end goes in quotes, quotes doubled.
std::string Field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

// Undoes Field: the row a,"b,c" gives the two fields a and b,c. False means a quote was still open
// at the end, as in a row cut short. An empty row gives one empty field, not none.
bool SplitFields(const std::string& row, std::vector<std::string>& fields) {
    fields.assign(1, "");
    bool quoted = false;
    for (size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (quoted) {
            // The doubled quote has to be looked for before the single one, or the first of the
            // pair would end the quoted part.
            if (c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"' && fields.back().empty()) {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return !quoted;
}

// Takes an optional minus and one to six digits, so std::stoi can neither throw nor overflow:
// -999999 passes, 1000000 and a lone minus do not. On false, value is left as it was.
bool WholeNumber(const std::string& text, int& value) {
    const size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() <= digits || text.size() > digits + 6 ||
        text.find_first_not_of("0123456789", digits) != std::string::npos) {
        return false;
    }
    value = std::stoi(text);
    return true;
}

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Why a file that is there is no regular file, in a few words.
std::string NotARegularFile(const std::string& path, mode_t mode) {
    const char* kind = S_ISDIR(mode)    ? "a directory"
                       : S_ISFIFO(mode) ? "a named pipe"
                       : S_ISCHR(mode)  ? "a device"
                       : S_ISBLK(mode)  ? "a device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "a special file";
    return BaseName(path) + " is " + kind + ", not a regular file";
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write of 0 bytes sets no errno, and AddLocked makes its message from errno, so one
            // is put there.
            if (n == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Adds bytes to the open league, under its lock; why not, or empty.
std::string AddLocked(int fd, const std::string& file, const std::vector<LeagueLine>& lines) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return BaseName(file) + ": " + std::strerror(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return NotARegularFile(file, info.st_mode);
    }
    // Taken while the lock is held. It serves twice: to find the last byte now, and as the length
    // to cut back to if the write fails.
    const off_t size = info.st_size;
    std::string bytes;
    char last = '\n';
    if (size <= 0) {
        bytes = std::string(kColumns) + "\n";
    } else if (::pread(fd, &last, 1, size - 1) == 1 && last != '\n') {
        bytes = "\n";
    }
    for (const LeagueLine& line : lines) {
        bytes += LeagueRow(line) + "\n";
    }
    // A failed sync counts as a failed write, so rows that may not have reached the disk are taken
    // back too. The reason is saved first because ftruncate can change errno.
    if (!WriteAll(fd, bytes) || ::fdatasync(fd) != 0) {
        const std::string why = std::strerror(errno);
        // Half a match is worse than none: what was written goes again.
        if (::ftruncate(fd, size) != 0) {
            return why + " (and the league could not be mended)";
        }
        return why;
    }
    return {};
}

}  // namespace

// A negative played time is written as the match's whole time, so it does not come back as -1:
// with 300 seconds and -1 the column says 300. IsWin judges both forms alike.
std::string LeagueRow(const LeagueLine& l) {
    return Field(l.when) + "," + Field(l.mode) + "," + Field(l.arena) + "," + std::to_string(l.seconds) + "," +
           Field(l.fighter) + "," + (l.person ? "person" : "computer") + "," + std::to_string(l.score) + "," +
           std::to_string(l.place) + "," + std::to_string(l.played < 0 ? l.seconds : l.played) + "," +
           Field(l.match);
}

std::string NewMatchName() {
    unsigned char bytes[6] = {};
    if (::getentropy(bytes, sizeof bytes) != 0) {
        // Without the system's randomness, the process and the time tell apart.
        const auto now = static_cast<unsigned long>(::time(nullptr));
        const auto pid = static_cast<unsigned long>(::getpid());
        // Bytes 0 to 2 take the low 24 bits of the time, bytes 3 to 5 the low 24 bits of the
        // process number.
        for (size_t k = 0; k < sizeof bytes; ++k) {
            bytes[k] = static_cast<unsigned char>((k < 3 ? now >> (8 * k) : pid >> (8 * (k - 3))) & 0xFF);
        }
    }
    static unsigned counter = 0;
    // Makes two names taken one after the other in the same second differ even when the bytes came
    // from time and process number.
    bytes[5] = static_cast<unsigned char>(bytes[5] ^ ++counter);
    char name[16];
    std::snprintf(name, sizeof name, "%02x%02x%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4],
                  bytes[5]);
    return name;
}

// Rows of 8 fields get a played time of -1 and an empty match name, which IsWin and MatchCount
// allow for. The row of column names fails here as well, since its sixth field is neither "person"
// nor "computer", so ReadLeague needs no special case for it. On false, l may already be partly
// overwritten and must not be used.
bool ParseLeagueRow(const std::string& row, LeagueLine& l) {
    std::vector<std::string> f;
    // Lines written before matches had their played time and name hold 8 fields.
    if (!SplitFields(row, f) || (f.size() != 8 && f.size() != 10) || (f[5] != "person" && f[5] != "computer") ||
        f[4].empty()) {
        return false;
    }
    l.when = f[0];
    l.mode = f[1];
    l.arena = f[2];
    l.fighter = f[4];
    l.person = f[5] == "person";
    l.played = -1;
    l.match.clear();
    if (f.size() == 10) {
        l.match = f[9];
        if (!WholeNumber(f[8], l.played) || l.played < 0) {
            return false;
        }
    }
    return WholeNumber(f[3], l.seconds) && WholeNumber(f[6], l.score) && WholeNumber(f[7], l.place) && l.place >= 1;
}

std::string AddToLeague(const std::string& file, const std::vector<LeagueLine>& lines) {
    // Append only, never a rewrite of what is there. Opening neither waits
    // for a pipe nor takes a device: what it is is looked at first.
    const int fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        struct stat info {};
        // A directory cannot be opened for writing and a socket cannot be opened at all, so for
        // these the kind is found out after the failed open; AddLocked looks at what did open.
        if (errno == EISDIR || (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode))) {
            return NotARegularFile(file, S_ISDIR(info.st_mode) || errno == EISDIR ? S_IFDIR : info.st_mode);
        }
        return BaseName(file) + ": " + std::strerror(errno);
    }
    // Two front-ends in one folder take turns, so neither writes the
    // column names twice nor cuts into the other's lines.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    std::string why = AddLocked(fd, file, lines);
    // Closing also gives up the lock. A reason from the write is kept in preference to one from
    // close.
    if (::close(fd) != 0 && why.empty()) {
        why = BaseName(file) + ": " + std::strerror(errno);
    }
    return why;
}

void AppendToLeague(const std::string& file, const std::vector<LeagueLine>& lines) {
    const std::string why = AddToLeague(file, lines);
    if (!why.empty()) {
        throw FatalError(file + ": cannot add the match: " + why);
    }
}

std::vector<LeagueLine> ReadLeague(const std::string& file, std::string* problem) {
    std::vector<LeagueLine> lines;
    struct stat info {};
    // Only a missing file is an empty league without a word; after another stat failure the read
    // below is tried and reports what is wrong.
    if (::stat(file.c_str(), &info) != 0 && errno == ENOENT) {
        return lines;
    }
    std::string text;
    try {
        if (S_ISDIR(info.st_mode)) {
            throw FatalError(NotARegularFile(file, info.st_mode));
        }
        text = ReadWholeFile(file);
    } catch (const FatalError& error) {
        if (problem == nullptr) {
            throw;
        }
        // Named as the player sees it in the folder.
        const std::string what = error.what();
        *problem = what.compare(0, file.size(), file) == 0 ? BaseName(file) + what.substr(file.size()) : what;
        return lines;
    }
    size_t p = 0;
    while (p < text.size()) {
        size_t end = text.find('\n', p);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string row = text.substr(p, end - p);
        // In a file with CR LF line ends the CR would otherwise become part of the last field, the
        // match name.
        if (!row.empty() && row.back() == '\r') {
            row.pop_back();
        }
        LeagueLine line;
        if (ParseLeagueRow(row, line)) {
            lines.push_back(line);
        }
        p = end + 1;
    }
    return lines;
}

bool IsWin(const LeagueLine& l) {
    // For a match of 300 seconds, 149 played is early (298 < 300) and 150 is not. A played time of
    // -1 counts as the whole time.
    const bool early = l.played >= 0 && l.played * 2 < l.seconds;
    return l.place == 1 && l.score > 0 && !early;
}

std::vector<LeagueTotal> LeagueTotals(const std::vector<LeagueLine>& lines) {
    std::map<std::string, LeagueTotal> byFighter;
    for (const LeagueLine& l : lines) {
        LeagueTotal& t = byFighter[l.fighter];
        t.fighter = l.fighter;
        t.matches += 1;
        t.wins += IsWin(l) ? 1 : 0;
        t.totalScore += l.score;
    }
    std::vector<LeagueTotal> totals;
    for (auto& [name, t] : byFighter) {
        // Never divides by zero, since a fighter gets an entry only through a row that also adds a
        // match. Scores of 30 and 45 give 75 / 2 = 37.5.
        t.averageScore = static_cast<double>(t.totalScore) / t.matches;
        totals.push_back(t);
    }
    // The map hands the fighters over in name order and the sort is stable, so those equal in wins
    // and average stay in name order.
    std::stable_sort(totals.begin(), totals.end(), [](const LeagueTotal& a, const LeagueTotal& b) {
        return a.wins != b.wins ? a.wins > b.wins : a.averageScore > b.averageScore;
    });
    return totals;
}

int MatchCount(const std::vector<LeagueLine>& lines) {
    std::set<std::string> matches;
    for (const LeagueLine& l : lines) {
        // The leading line end keeps this made-up key apart from the real names, as a name read
        // from a line of the file holds none.
        matches.insert(l.match.empty() ? "\n" + l.when + "\n" + l.mode + "\n" + l.arena : l.match);
    }
    return static_cast<int>(matches.size());
}

void ClearLeague(const std::string& file) {
    struct stat info {};
    // Looks at the entry itself, not through a link: a link to a directory passes, and unlink then
    // removes the link and not its target.
    if (::lstat(file.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        throw FatalError(file + ": cannot clear the league: " + NotARegularFile(file, info.st_mode));
    }
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        throw FatalError(file + ": cannot clear the league: " + std::strerror(errno));
    }
}

}  // namespace kx::menu
