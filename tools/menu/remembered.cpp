/*
 * Turns the menu's settings, and the way linked matches meet, into lines of key=value text and
 * back, and reads and writes such text as files. The Encode functions and the Apply functions must
 * agree on keys and words, and both Apply functions parse through Values. Text read back is
 * checked item by item against ranges and the present data set, and an item that fails leaves the
 * caller's value as it was. File errors come back as text to show, not as exceptions.
 */
#include "menu/remembered.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <sstream>

#include "menu/meet_code.h"
#include "platform/files.h"
#include "state/errors.h"

namespace kx::menu {

namespace {

// These words are what the file holds, used for both writing and reading: change one and files
// already written no longer set that mode.
constexpr std::pair<MatchMode, const char*> kModes[] = {
    {MatchMode::SinglePc, "single"}, {MatchMode::HotSeat, "hotseat"}, {MatchMode::Host, "host"}, {MatchMode::Join, "join"}};

// Digits only, so a sign or a blank fails, and at most six of them, so std::stoi cannot overflow.
// On failure value is left untouched, which lets callers ignore the result and keep their default.
bool Number(const std::string& text, int low, int high, int& value) {
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const int v = std::stoi(text);
    if (v < low || v > high) {
        return false;
    }
    value = v;
    return true;
}

// Splits at the first '=', so a value may itself hold one. Lines without '=' are skipped, and of a
// repeated key the last line counts.
std::map<std::string, std::string> Values(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            values[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return values;
}

// Slots count from 1, so the highest equals the number of fighters.
bool HasSlot(const DataSet& set, int slot) { return slot >= 1 && slot <= static_cast<int>(set.fighters.size()); }

}  // namespace

const char* ModeWord(MatchMode mode) {
    for (const auto& [m, word] : kModes) {
        if (m == mode) {
            return word;
        }
    }
    return "single";
}

bool ModeFromWord(const std::string& word, MatchMode& mode) {
    for (const auto& [m, w] : kModes) {
        if (word == w) {
            mode = m;
            return true;
        }
    }
    return false;
}

// The switches are written as 0 or 1, the only two values ApplyRemembered takes for them; fighters
// 1, 3 and 4 become "1,3,4".
std::string EncodeRemembered(const MatchSettings& s, const std::string& address) {
    std::string fighters;
    for (int slot : s.fighters) {
        fighters += (fighters.empty() ? "" : ",") + std::to_string(slot);
    }
    std::ostringstream out;
    out << "mode=" << ModeWord(s.mode) << "\nfighters=" << fighters << "\none=" << s.playerOne
        << "\ntwo=" << s.playerTwo << "\narena=" << s.mapFile << "\ntime=" << s.matchSeconds
        << "\ndifficulty=" << s.difficulty << "\ngore=" << s.bloodGore << "\ngrassdirt=" << s.grassDirt
        << "\npopups=" << s.popUps << "\nunfairfire=" << s.unfairFire << "\ncoop=" << s.coop
        << "\naddress=" << address << "\n";
    return out.str();
}

std::string ReadRemembered(const std::string& file, std::string& problem) {
    struct stat info {};
    // A file not there yet is no problem: the text is empty and problem stays as it was. After any
    // other stat failure info is still zeroed, so the directory test fails and ReadWholeFile gets
    // to report the error.
    if (::stat(file.c_str(), &info) != 0 && errno == ENOENT) {
        return {};
    }
    if (S_ISDIR(info.st_mode)) {
        // Without a '/' in the name, npos + 1 wraps to 0 and the whole name is kept.
        problem = file.substr(file.find_last_of('/') + 1) + " is a directory, not a regular file";
        return {};
    }
    try {
        return ReadWholeFile(file);
    } catch (const FatalError& error) {
        // Named as the player sees it in the folder.
        const std::string what = error.what();
        // Only a message that begins with the path is shortened: "data/x.txt: failed" for
        // data/x.txt becomes "x.txt: failed".
        problem = what.compare(0, file.size(), file) == 0 ? file.substr(file.find_last_of('/') + 1) + what.substr(file.size()) : what;
        return {};
    }
}

// Gives an empty string on success, else the error's text.
std::string WriteRemembered(const std::string& file, const std::string& text) {
    try {
        WriteFileAtomic(file, text);
        return {};
    } catch (const FatalError& error) {
        return error.what();
    }
}

// The order matters: the fighters are settled first, because the players' slots are checked
// against them. A missing key reads as an empty string, which the mode and number checks refuse.
void ApplyRemembered(const std::string& text, const DataSet& set, MatchSettings& s, std::string& address) {
    std::map<std::string, std::string> values = Values(text);
    ModeFromWord(values["mode"], s.mode);
    std::vector<int> fighters;
    std::istringstream list(values["fighters"]);
    for (std::string word; std::getline(list, word, ',');) {
        int slot = 0;
        // Slots must rise, which keeps the list sorted and free of duplicates. With six fighters
        // in the set, "2,5,5,3,9" gives 2 and 5.
        if (Number(word, 1, 99, slot) && HasSlot(set, slot) &&
            (fighters.empty() || slot > fighters.back())) {
            fighters.push_back(slot);
        }
    }
    // A list with no usable slot keeps the fighters already set.
    if (!fighters.empty()) {
        s.fighters = fighters;
    }
    auto taking = [&s](int slot) { return std::find(s.fighters.begin(), s.fighters.end(), slot) != s.fighters.end(); };
    int slot = 0;
    // 0 is accepted without being among the fighters; another slot has to be one taking part.
    if (Number(values["one"], 0, 99, slot) && (slot == 0 || taking(slot))) {
        s.playerOne = slot;
    }
    if (Number(values["two"], 0, 99, slot) && (slot == 0 || taking(slot))) {
        s.playerTwo = slot;
    }
    // The arena is taken only if this data set lists it, as the text may have been saved with
    // another set.
    if (std::find(set.maps.begin(), set.maps.end(), values["arena"]) != set.maps.end()) {
        s.mapFile = values["arena"];
    }
    Number(values["time"], 1, 32767, s.matchSeconds);
    Number(values["difficulty"], 0, 99, s.difficulty);
    Number(values["gore"], 0, 99, s.bloodGore);
    const std::pair<const char*, bool*> switches[] = {
        {"grassdirt", &s.grassDirt}, {"popups", &s.popUps}, {"unfairfire", &s.unfairFire}, {"coop", &s.coop}};
    for (const auto& [key, flag] : switches) {
        int on = 0;
        if (Number(values[key], 0, 1, on)) {
            *flag = on == 1;
        }
    }
    // Presence is tested, not content, so an address saved empty replaces the old one while a
    // missing line does not.
    if (values.count("address") != 0) {
        address = values["address"];
    }
}

std::string EncodeWay(const std::string& server, bool throughServer) {
    return "server=" + server + "\nthrough=" + (throughServer ? "server" : "direct") + "\n";
}

// Without a valid server neither value changes. With one, any word but "server" means the direct
// way, and the server is still kept.
void ApplyWay(const std::string& text, std::string& server, bool& throughServer) {
    std::map<std::string, std::string> values = Values(text);
    if (!IsServerAddress(values["server"])) {
        return;
    }
    server = values["server"];
    throughServer = values["through"] == "server";
}

}  // namespace kx::menu
