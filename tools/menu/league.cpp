#include "menu/league.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "platform/files.h"
#include "state/errors.h"

namespace kx::menu {

namespace {

constexpr const char* kColumns = "date,mode,arena,seconds,fighter,steered by,score,place";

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

bool SplitFields(const std::string& row, std::vector<std::string>& fields) {
    fields.assign(1, "");
    bool quoted = false;
    for (size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (quoted) {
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

bool WholeNumber(const std::string& text, int& value) {
    const size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() <= digits || text.size() > digits + 6 ||
        text.find_first_not_of("0123456789", digits) != std::string::npos) {
        return false;
    }
    value = std::stoi(text);
    return true;
}

void WriteAll(int fd, const std::string& file, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            const std::string why = std::strerror(errno);
            ::close(fd);
            throw FatalError(file + ": cannot add the match: " + why);
        }
        done += static_cast<size_t>(n);
    }
}

}  // namespace

std::string LeagueRow(const LeagueLine& l) {
    return Field(l.when) + "," + Field(l.mode) + "," + Field(l.arena) + "," + std::to_string(l.seconds) + "," +
           Field(l.fighter) + "," + (l.person ? "person" : "computer") + "," + std::to_string(l.score) + "," +
           std::to_string(l.place);
}

bool ParseLeagueRow(const std::string& row, LeagueLine& l) {
    std::vector<std::string> f;
    if (!SplitFields(row, f) || f.size() != 8 || (f[5] != "person" && f[5] != "computer") || f[4].empty()) {
        return false;
    }
    l.when = f[0];
    l.mode = f[1];
    l.arena = f[2];
    l.fighter = f[4];
    l.person = f[5] == "person";
    return WholeNumber(f[3], l.seconds) && WholeNumber(f[6], l.score) && WholeNumber(f[7], l.place) && l.place >= 1;
}

void AppendToLeague(const std::string& file, const std::vector<LeagueLine>& lines) {
    // One write in append mode: never a rewrite of what is there.
    const int fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw FatalError(file + ": cannot add the match: " + std::strerror(errno));
    }
    std::string bytes;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    char last = '\n';
    if (size <= 0) {
        bytes = std::string(kColumns) + "\n";
    } else if (::pread(fd, &last, 1, size - 1) == 1 && last != '\n') {
        bytes = "\n";
    }
    for (const LeagueLine& line : lines) {
        bytes += LeagueRow(line) + "\n";
    }
    WriteAll(fd, file, bytes);
    if (::close(fd) != 0) {
        throw FatalError(file + ": cannot add the match: " + std::strerror(errno));
    }
}

std::vector<LeagueLine> ReadLeague(const std::string& file) {
    std::vector<LeagueLine> lines;
    if (!FileExists(file)) {
        return lines;
    }
    const std::string text = ReadWholeFile(file);
    size_t p = 0;
    while (p < text.size()) {
        size_t end = text.find('\n', p);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string row = text.substr(p, end - p);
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

std::vector<LeagueTotal> LeagueTotals(const std::vector<LeagueLine>& lines) {
    std::map<std::string, LeagueTotal> byFighter;
    for (const LeagueLine& l : lines) {
        LeagueTotal& t = byFighter[l.fighter];
        t.fighter = l.fighter;
        t.matches += 1;
        t.wins += l.place == 1 ? 1 : 0;
        t.totalScore += l.score;
    }
    std::vector<LeagueTotal> totals;
    for (auto& [name, t] : byFighter) {
        t.averageScore = static_cast<double>(t.totalScore) / t.matches;
        totals.push_back(t);
    }
    std::stable_sort(totals.begin(), totals.end(), [](const LeagueTotal& a, const LeagueTotal& b) {
        return a.wins != b.wins ? a.wins > b.wins : a.averageScore > b.averageScore;
    });
    return totals;
}

int MatchCount(const std::vector<LeagueLine>& lines) {
    // A match's lines share its time, mode and arena.
    std::set<std::string> matches;
    for (const LeagueLine& l : lines) {
        matches.insert(l.when + "\n" + l.mode + "\n" + l.arena);
    }
    return static_cast<int>(matches.size());
}

void ClearLeague(const std::string& file) {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        throw FatalError(file + ": cannot clear the league: " + std::strerror(errno));
    }
}

}  // namespace kx::menu
