/*
 * Turns a data folder into what the menu offers. ReadDataSet lets the game's own readers fill one
 * GameState from the folder, then draws from it the settings, the fighters with their pictures,
 * the maps and the colours; it throws FatalError when the folder cannot be used. WhyNoDataSet
 * takes the line of such a failure and looks for fuller reasons. FitPeople touches settings alone,
 * and brings the people's slots back in step after the fighters or the mode change.
 */
#include "menu/data_set.h"

#include <dirent.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "config/config_scan.h"
#include "config/fighter_entries.h"
#include "config/global_options.h"
#include "kx_tool/check_report.h"
#include "kx_tool/map_render.h"
#include "platform/files.h"
#include "state/errors.h"

namespace kx::menu {

namespace {

// A name of nothing but spaces comes back empty, which ReadDataSet relies on to fall back on
// "FIGHTER" and the slot number.
std::string Trimmed(std::string name) {
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    return name;
}

std::vector<std::string> MapFiles(const std::string& dir, const std::string& current) {
    std::vector<std::string> maps;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* entry = ::readdir(d)) {
            const std::string name = entry->d_name;
            // The length test keeps substr in range and asks for at least one character before the
            // ending, so a file called just ".map" is left out.
            if (name.size() > 4 && UpperLetters(name.substr(name.size() - 4)) == ".MAP" && IsPlainFileName(name)) {
                maps.push_back(name);
            }
        }
        ::closedir(d);
    }
    // The map the settings name is listed even when the folder has no such file, so the current
    // choice can still be shown. The comparison is exact: "ARENA.MAP" is added beside a file
    // "arena.map".
    if (!current.empty() && std::find(maps.begin(), maps.end(), current) == maps.end()) {
        maps.push_back(current);
    }
    std::sort(maps.begin(), maps.end());
    return maps;
}

// Whether an entry {KEY=...} stands in the text, as the global pass finds it.
bool SwitchedOn(std::string_view text, std::string_view key) {
    // The search goes on one past each brace, not past the entry, so a brace inside a broken entry
    // is tried too. Only the text is put in capitals, so the key must be given in them; the value
    // after '=' is not looked at.
    for (size_t p = text.find('{'); p != std::string_view::npos; p = text.find('{', p + 1)) {
        const size_t e = FindFrom(text, '=', p + 1);
        if (e != std::string_view::npos && UpperLetters(TextBetween(text, p + 1, e)) == key) {
            return true;
        }
    }
    return false;
}

// The settings a data set's own KX.DAT describes, in the terms of the front-end.
MatchSettings SettingsOf(const GameState& game) {
    MatchSettings s;
    for (int j = 1; j <= game.maxPlayers; ++j) {
        s.fighters.push_back(j);
    }
    // A slot outside 0..maxPlayers becomes 0, which is no fighter's, as they count from 1.
    s.playerOne = game.playerOne >= 0 && game.playerOne <= game.maxPlayers ? game.playerOne : 0;
    s.playerTwo = game.playerTwo >= 0 && game.playerTwo <= game.maxPlayers ? game.playerTwo : 0;
    if (game.tookGame != 0) {
        s.mode = MatchMode::HotSeat;
    } else if (game.linked != 0) {
        s.mode = game.master != 0 ? MatchMode::Host : MatchMode::Join;
        // The joining side has its two slots exchanged: a file with 1 and 2 gives playerOne 2 and
        // playerTwo 1.
        if (game.master == 0) {
            std::swap(s.playerOne, s.playerTwo);
        }
    }
    if (s.mode == MatchMode::SinglePc) {
        s.playerTwo = 0;
    }
    s.mapFile = game.mapFile;
    s.matchSeconds = std::clamp<int>(game.matchSeconds, 1, 32767);
    s.bloodGore = std::clamp<int>(game.bloodGore, 0, 99);
    s.difficulty = std::clamp<int>(game.difficulty, 0, 99);
    s.grassDirt = game.grassDirt != 0;
    // Read as the file says, before the game turns it off for two people.
    s.popUps = game.popUps != 0 || SwitchedOn(game.configText, "POPUPS");
    s.unfairFire = game.unfairFire != 0;
    s.coop = game.coop != 0;
    return s;
}

}  // namespace

// Only '!' to '~' pass, so spaces and bytes above 127 fail whether char is signed or not. Slashes
// would lead out of the folder, and "." and ".." name folders.
bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return c > ' ' && c <= '~' && c != '/' && c != '\\' && c != '{' && c != '}' && c != '[' && c != ']';
    });
}

// Builds the words in a fixed order, and a middling speed of 3 to 7 adds none. Delay 20, speed 9
// and an explode of 1 that passes walls give "slow shots, fast, blast of 1 cell through walls".
std::string WeaponInWords(const PlayerRecord& p, int projectileSpeed) {
    const int delay = p.delay;
    const int explode = p.explode;
    const int drunk = p.drunk;
    const int spread = p.spread;
    std::string words = delay <= 4 ? "rapid fire" : delay <= 12 ? "quick shots" : delay <= 30 ? "slow shots" : "very slow shots";
    words += projectileSpeed >= 8 ? ", fast" : projectileSpeed <= 2 ? ", creeping" : "";
    if (explode > 0) {
        words += ", blast of " + std::to_string(explode) + (explode == 1 ? " cell" : " cells");
        words += p.explodePassWalls != 0 ? " through walls" : "";
    }
    if (p.freeze != 0) {
        words += ", freezes";
    }
    if (p.rotate != 0) {
        words += ", spinning";
    }
    if (drunk > 0) {
        words += ", " + std::to_string(drunk) + " wobbling";
    }
    if (spread > 0) {
        words += ", " + std::to_string(spread) + " fanned";
    }
    return words;
}

DataSet ReadDataSet(const std::string& dir) {
    char full[PATH_MAX];
    if (::realpath(dir.c_str(), full) == nullptr) {
        throw FatalError(dir + ": no such data folder");
    }
    DataSet set;
    set.dir = full;
    // The readers and the palette lookup below take bare file names, so `here` must live until
    // they are done. A relative dir has to be resolved before this, as it would mean another place
    // afterwards.
    const tool::InDirectory here(set.dir);
    GameState game;
    ReadGlobalOptions(game);
    CreateFighterTables(game);
    ReadFighterEntries(game);
    set.configText = game.configText;
    set.configFighters = game.maxPlayers;
    set.settings = SettingsOf(game);
    for (int j = 1; j <= game.maxPlayers; ++j) {
        const PlayerRecord& p = game.players[j];
        FighterInfo f;
        f.slot = j;
        f.name = Trimmed(p.name);
        if (f.name.empty()) {
            f.name = "FIGHTER " + std::to_string(j);
        }
        f.speed = p.speed;
        f.weapon = WeaponInWords(p, game.projectileSpeed[j]);
        f.weaponName = Trimmed(p.weaponName);
        try {
            LoadPictureBank(game, game.spriteFiles[j], j);
            f.picture = PictureAt(game.spriteBanks[j], kPoseDown);
            // Set last, so it is true only when both calls above came through; one fighter's bad
            // picture does not stop the others.
            f.pictureLoaded = true;
        } catch (const FatalError&) {
            // Said by the checks before a match; the picture stays empty.
        }
        set.fighters.push_back(f);
    }
    set.maps = MapFiles(set.dir, game.mapFile);
    if (FileExists("GRADIENT.PAL")) {
        set.colours = DecodePalette(ReadWholeFile("GRADIENT.PAL"));
    } else {
        set.warnings.push_back("No GRADIENT.PAL: the game will be black");
    }
    return set;
}

// Never returns an empty list: `first` goes in when the check throws as well as when it finds no
// errors.
std::vector<std::string> WhyNoDataSet(const std::string& dir, const std::string& first) {
    std::vector<std::string> reasons;
    try {
        for (const tool::Finding& finding : tool::CheckFolder(dir).findings) {
            if (finding.error) {
                reasons.push_back(finding.line);
            }
        }
    } catch (const FatalError&) {
        // The folder cannot be entered: what ReadDataSet said is all.
    }
    if (reasons.empty()) {
        reasons.push_back(first);
    }
    return reasons;
}

}  // namespace kx::menu

namespace kx::menu {

void FitPeople(MatchSettings& s) {
    auto taking = [&s](int slot) { return std::find(s.fighters.begin(), s.fighters.end(), slot) != s.fighters.end(); };
    const bool two = s.mode != MatchMode::SinglePc;
    if (s.fighters.empty()) {
        s.playerOne = s.playerTwo = 0;
        return;
    }
    // Slot 0 is kept for one person alone, but with two people it is replaced by the first fighter
    // taking part.
    if (!taking(s.playerOne) && (two || s.playerOne != 0)) {
        s.playerOne = s.fighters[0];
    }
    if (!two) {
        s.playerTwo = 0;
        return;
    }
    if (!taking(s.playerTwo) || s.playerTwo == s.playerOne) {
        // Cleared before the search, so that with a single fighter the second person gets 0 and
        // not the same one. With fighters 2 and 5 and both people on 5, the second moves to 2.
        s.playerTwo = 0;
        for (int slot : s.fighters) {
            if (slot != s.playerOne) {
                s.playerTwo = slot;
                break;
            }
        }
    }
}

}  // namespace kx::menu
