#pragma once

#include <string>
#include <vector>

#include "config/asset_files.h"
#include "config/match_config.h"
#include "platform/palette.h"
#include "state/game_state.h"

namespace kx::menu {

// One fighter of the data set as a player chooses it.
struct FighterInfo {
    int slot = 0;
    std::string name;  // as the game shows it
    int speed = 0;
    std::string weaponName;      // as the data set names it; may be empty
    std::string weapon;          // what it does, in words
    PicturePixels picture{};     // standing, facing the viewer; colour 0 clear
    bool pictureLoaded = false;  // its picture file could be read
};

// A data folder read as kx reads it: the starting point of every match.
struct DataSet {
    std::string dir;         // absolute
    std::string configText;  // its own KX.DAT, never written
    int configFighters = 0;  // MAXPLAYERS of that file
    std::vector<FighterInfo> fighters;
    std::vector<std::string> maps;  // map files of the folder, sorted
    ColourTable colours{};
    MatchSettings settings;  // what its KX.DAT sets up
    // What kx will do otherwise than a player expects, one line each,
    // though it starts: no colour file, so every colour is black.
    std::vector<std::string> warnings;
};

// Reads dir's KX.DAT through the game's readers. Throws FatalError as kx
// would stop on it.
DataSet ReadDataSet(const std::string& dir);

// Why kx would not start in dir, every reason as kx-tool check finds it;
// `first` is the line ReadDataSet stopped on, said when check finds no more.
std::vector<std::string> WhyNoDataSet(const std::string& dir, const std::string& first);

// What a weapon does, in a few words: "quick shots, blast of 2 cells, freezes".
std::string WeaponInWords(const PlayerRecord& fighter, int projectileSpeed);

// A name that may stand in KX.DAT and that names a file of the folder
// itself: no path, no brace or bracket, printable.
bool IsPlainFileName(const std::string& name);

}  // namespace kx::menu

namespace kx::menu {

// Makes the people's fighters fit the fighters taking part and the mode:
// each person steers a fighter that takes part, two people two different
// ones, one person alone no second.
void FitPeople(MatchSettings& settings);

}  // namespace kx::menu
