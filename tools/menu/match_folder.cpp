#include "menu/match_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

#include "kx_tool/check_report.h"
#include "menu/league.h"
#include "menu/remembered.h"
#include "platform/files.h"
#include "state/errors.h"

namespace kx::menu {

namespace {

constexpr const char* kMatchFolder = "kx-match";
constexpr const char* kJoinFolder = "kx-joined";
constexpr const char* kWatchFolder = "kx-watched";

bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// Files of the data folder that are no data of a match.
bool IsOwnFile(const std::string& name) {
    return name == "." || name == ".." || name == "KX.DAT" || name == "KX2.DAT" || IsFrontEndName(name);
}

std::string Reason() { return std::strerror(errno); }

// ~ for the home folder, so that a path fits a line of the screen.
std::string Shortened(const std::string& path) {
    const char* home = std::getenv("HOME");
    const std::string h = home != nullptr ? home : "";
    return h.size() > 1 && StartsWith(path, h + "/") ? "~" + path.substr(h.size()) : path;
}

// The player's own data folder: $XDG_DATA_HOME, else ~/.local/share.
std::string PlayersDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    std::string h = home != nullptr && home[0] == '/' ? home : "";
    if (h.empty()) {
        if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
            h = user->pw_dir;
        }
    }
    return h.empty() ? "" : h + "/.local/share";
}

// Makes dir and the folders above it that are missing.
bool MakeFolders(const std::string& dir) {
    for (size_t slash = dir.find('/', 1); ; slash = dir.find('/', slash + 1)) {
        const std::string part = slash == std::string::npos ? dir : dir.substr(0, slash);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    struct stat info {};
    return ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && ::access(dir.c_str(), W_OK) == 0;
}

// One folder for each data folder: its name, then a short hash of its
// whole path, so that two data sets of one name keep apart.
std::string HomeNameOf(const std::string& dataDir) {
    uint32_t hash = 2166136261u;
    for (const char c : dataDir) {
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    std::string name = dataDir.substr(dataDir.find_last_of('/') + 1);
    if (name.empty()) {
        name = "root";
    }
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%08x", hash);
    return name + suffix;
}

FrontEndHome DecideHome(const std::string& dataDir) {
    FrontEndHome home;
    home.dir = dataDir;
    if (::access(dataDir.c_str(), W_OK) == 0) {
        return home;
    }
    const std::string why = Reason();
    const std::string own = PlayersDataFolder();
    const std::string dir = own.empty() ? "" : own + "/kx/" + HomeNameOf(dataDir);
    if (!dir.empty() && MakeFolders(dir)) {
        home.dir = dir;
        home.inDataFolder = false;
        home.notice = "The data folder is read-only: the league and matches are kept in " + Shortened(dir);
        return home;
    }
    home.notice = "The data folder cannot be written (" + why + ") nor " +
                  (dir.empty() ? std::string("a folder of your own") : Shortened(dir)) + ": no match can be kept";
    return home;
}

// A match folder no other front-end running uses: the first of base,
// base-2, base-3 ... that this one can lock. The lock goes with the
// program, however it ends.
std::string ClaimFolder(const std::string& home, const std::string& base) {
    static std::map<std::string, std::string> claimed;
    const std::string key = home + "/" + base;
    if (const auto found = claimed.find(key); found != claimed.end()) {
        return found->second;
    }
    std::string why = "no free name";
    for (int n = 1; n <= 99; ++n) {
        const std::string folder = key + (n == 1 ? "" : "-" + std::to_string(n));
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
            why = Reason();
            break;
        }
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            continue;  // a file or link of that name: not a folder to play in
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            claimed[key] = folder;
            return folder;  // fd stays open: the lock lasts while the program runs
        }
        ::close(fd);
    }
    throw FatalError(key + ": cannot make the match folder: " + why);
}

}  // namespace

std::string PlayersKxFolder() {
    const std::string data = PlayersDataFolder();
    return data.empty() ? "" : data + "/kx";
}

std::string ShortPath(const std::string& path) { return Shortened(path); }

bool IsFrontEndName(const std::string& name) {
    return StartsWith(name, kMatchFolder) || StartsWith(name, kJoinFolder) || StartsWith(name, kWatchFolder) ||
           name == kLeagueFile ||
           name == kRememberedFile;
}

const FrontEndHome& HomeOf(const std::string& dataDir) {
    static std::map<std::string, FrontEndHome> homes;
    auto found = homes.find(dataDir);
    if (found == homes.end()) {
        found = homes.emplace(dataDir, DecideHome(dataDir)).first;
    }
    return found->second;
}

const FrontEndHome& HomeOf(const DataSet& set) { return HomeOf(set.dir); }

std::string LeagueFileOf(const DataSet& set) { return HomeOf(set).dir + "/" + kLeagueFile; }

std::string RememberedFileOf(const DataSet& set) { return HomeOf(set).dir + "/" + kRememberedFile; }

std::string LeagueFileIn(const std::string& dataDir) {
    char full[PATH_MAX];
    if (::realpath(dataDir.c_str(), full) == nullptr) {
        return dataDir + "/" + kLeagueFile;
    }
    return HomeOf(std::string(full)).dir + "/" + kLeagueFile;
}

namespace {

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
        throw FatalError(dir + ": cannot read the folder: " + std::strerror(errno));
    }
    while (const dirent* entry = ::readdir(d)) {
        names.emplace_back(entry->d_name);
    }
    ::closedir(d);
    return names;
}

// Links in the match folder to every file of the data folder, made afresh
// each match so that files added or removed since are seen.
void LinkDataFiles(const std::string& data, const std::string& match) {
    for (const std::string& name : Entries(match)) {
        struct stat info {};
        const std::string path = match + "/" + name;
        if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            ::unlink(path.c_str());
        }
    }
    for (const std::string& name : Entries(data)) {
        if (IsOwnFile(name)) {
            continue;
        }
        const std::string link = match + "/" + name;
        if (::symlink((data + "/" + name).c_str(), link.c_str()) != 0 && errno != EEXIST) {
            throw FatalError(link + ": cannot link the data file: " + std::strerror(errno));
        }
    }
}

}  // namespace

std::string MatchFolderOf(const DataSet& set) { return ClaimFolder(HomeOf(set).dir, kMatchFolder); }

std::string JoinFolderOf(const DataSet& set) { return ClaimFolder(HomeOf(set).dir, kJoinFolder); }

std::string PrepareWatchFolder(const DataSet& set) {
    const std::string folder = ClaimFolder(HomeOf(set).dir, kWatchFolder);
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        throw FatalError(folder + ": cannot make the folder to watch in: " + Reason());
    }
    LinkDataFiles(set.dir, folder);
    // The match brings its own KX.DAT; one of the last match watched is no part of it.
    ::unlink((folder + "/KX.DAT").c_str());
    ::unlink((folder + "/KX2.DAT").c_str());
    return folder;
}

std::vector<std::string> PrepareMatch(const DataSet& set, const MatchSettings& settings) {
    return PrepareMatch(set, settings, MatchFolderOf(set));
}

std::vector<std::string> PrepareMatch(const DataSet& set, const MatchSettings& settings,
                                      const std::string& match) {
    std::string text;
    try {
        text = WriteMatchConfig(set.configText, set.configFighters, settings);
    } catch (const std::invalid_argument& refused) {
        return {refused.what()};
    }
    if (::mkdir(match.c_str(), 0755) != 0 && errno != EEXIST) {
        throw FatalError(match + ": cannot make the match folder: " + Reason());
    }
    LinkDataFiles(set.dir, match);
    ::unlink((match + "/KX2.DAT").c_str());
    WriteFileAtomic(match + "/KX.DAT", text);
    std::vector<std::string> problems;
    for (const tool::Finding& finding : tool::CheckFolder(match).findings) {
        if (finding.error) {
            problems.push_back(finding.line);
        }
    }
    return problems;
}

}  // namespace kx::menu
