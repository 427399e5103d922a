#include "menu/match_folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

// Files of the data folder that are no data of a match.
bool IsOwnFile(const std::string& name) {
    return name == "." || name == ".." || name == "KX.DAT" || name == "KX2.DAT" || name == kMatchFolder || name == kJoinFolder ||
           name == kLeagueFile || name == kRememberedFile;
}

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

std::string MatchFolderOf(const DataSet& set) { return set.dir + "/" + kMatchFolder; }

std::string JoinFolderOf(const DataSet& set) { return set.dir + "/" + kJoinFolder; }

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
        throw FatalError(match + ": cannot make the match folder: " + std::strerror(errno));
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
