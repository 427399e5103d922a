/*
 * Checks the configuration text a match is started with by writing it and then parsing it with the
 * game's own readers. WriteMatchConfig turns a hand-edited data set plus a MatchSettings into new
 * text, and ReadBack loads that text into a fresh GameState whose fields are compared with the
 * settings. Only the test about carried-over entries looks at the text itself. Chosen fighters are
 * renumbered from 1 in the order given, so expected slot numbers differ from those in the data
 * set.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "config/fighter_entries.h"
#include "config/global_options.h"
#include "config/match_config.h"

namespace kx {
namespace {

// A hand-edited data set: comments, a key the game does not know, switches
// the match may want off, and four fighters, one of them renamed on the way.
const std::string kDataSet =
    "My own settings, edited by hand.\r\n"
    "{MAXPLAYERS=04}{TIME=180}{TILESET=TILES.SPR}{EXPLODETILE=37,40}\r\n"
    "{TOOKGAME=1}{PLAYERONE=1}{PLAYERTWO=2}{UNFAIRFIRE=1}{GRASSDIRT=1}\r\n"
    "{MAP=ARENA.MAP}{DIFFICULTY=02}{BLOODGORE=03}{SOUNDTRACK=loud}\r\n"
    "[PLAYER.ANNA=1][ANNA.SPRITEFILE=A.SPR][ANNA.SPEED=2][ANNA.WEAPONDATA=DELAY:9]\r\n"
    "[PLAYER.OLD=2][OLD.SPEED=5][PLAYER.BERT=2][BERT.SPRITEFILE=B.SPR]\r\n"
    "[PLAYER.CARL=3][CARL.SPRITEFILE=C.SPR][CARL.SPEED=1][CARL.WEAPONDATA=FREEZE:1]\r\n"
    "[PLAYER.DORA=4][DORA.SPRITEFILE=D.SPR][DORA.SPEED=10][DORA.WEAPONNAME=Big Gun]\r\n";

// The order matters: ApplyGlobalOptions takes maxPlayers from the text, and ReadFighterEntries
// refuses a slot above it, so the fighter tables are made in between.
std::unique_ptr<GameState> ReadBack(const std::string& text) {
    auto game = std::make_unique<GameState>();
    game->configText = text;
    game->configLength = static_cast<int32_t>(text.size());
    ApplyGlobalOptions(*game);
    CreateFighterTables(*game);
    ReadFighterEntries(*game);
    return game;
}

// Fighters and both people are given by their data set numbers, with 0 for nobody. Map, time,
// blood and difficulty all differ from kDataSet, so a value left over from the data set shows up
// as a mismatch.
MatchSettings Settings(MatchMode mode, std::vector<int> fighters, int one, int two) {
    MatchSettings s;
    s.mode = mode;
    s.fighters = std::move(fighters);
    s.playerOne = one;
    s.playerTwo = two;
    s.mapFile = "OTHER.MAP";
    s.matchSeconds = 60;
    s.bloodGore = 1;
    s.difficulty = 4;
    return s;
}

TEST(MatchConfig, EverySettingReadsBackAsSet) {
    // The expected playerOne and playerTwo are positions in the fighters list, not data set
    // numbers: out of {2, 3, 4}, fighter 4 reads back as 3 and fighter 2 as 1. Join also swaps the
    // people, so 1 and 4 out of {1, 2, 4} come back as 3 and 1.
    struct Case {
        const char* what;
        MatchSettings settings;
        int16_t playerOne, playerTwo, tookGame, linked, master;
    };
    MatchSettings withSwitches = Settings(MatchMode::SinglePc, {1, 2, 3, 4}, 4, 0);
    withSwitches.grassDirt = withSwitches.popUps = withSwitches.unfairFire = withSwitches.coop = true;
    // The largest value the int16_t field in GameState can hold.
    withSwitches.matchSeconds = 32767;
    const Case cases[] = {
        {"single PC", Settings(MatchMode::SinglePc, {1, 3}, 3, 0), 2, 0, 0, 0, 0},
        {"computer alone", Settings(MatchMode::SinglePc, {2, 3, 4}, 0, 0), 0, 0, 0, 0, 0},
        {"switches", withSwitches, 4, 0, 0, 0, 0},
        {"hot seat", Settings(MatchMode::HotSeat, {2, 3, 4}, 4, 2), 3, 1, 1, 0, 0},
        {"host", Settings(MatchMode::Host, {1, 2, 4}, 1, 4), 1, 3, 0, 1, 1},
        {"join", Settings(MatchMode::Join, {1, 2, 4}, 1, 4), 3, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MatchSettings& s = c.settings;
        auto game = ReadBack(WriteMatchConfig(kDataSet, 4, s));
        EXPECT_EQ(game->maxPlayers, static_cast<int16_t>(s.fighters.size()));
        EXPECT_EQ(game->playerOne, c.playerOne);
        EXPECT_EQ(game->playerTwo, c.playerTwo);
        EXPECT_EQ(game->tookGame, c.tookGame);
        EXPECT_EQ(game->linked, c.linked);
        EXPECT_EQ(game->master, c.master);
        EXPECT_EQ(game->comPort, c.linked ? 1 : 0);
        EXPECT_EQ(game->mapFile, s.mapFile);
        EXPECT_EQ(game->matchSeconds, s.matchSeconds);
        EXPECT_EQ(game->bloodGore, s.bloodGore);
        EXPECT_EQ(game->difficulty, s.difficulty);
        // The reader sets a switch whatever its value, so a switch that is off must have no entry
        // in the text. The data set's own GRASSDIRT=1 has to disappear for this to read 0.
        EXPECT_EQ(game->grassDirt, s.grassDirt ? 1 : 0);
        // The reader forces pop-ups off in hot-seat and linked matches, even when the settings ask
        // for them.
        EXPECT_EQ(game->popUps, s.popUps && c.tookGame == 0 && c.linked == 0 ? 1 : 0);
        EXPECT_EQ(game->unfairFire, s.unfairFire ? 1 : 0);
        EXPECT_EQ(game->coop, s.coop ? 1 : 0);
        // What the match does not choose stays as the data set has it.
        EXPECT_EQ(game->tileSetFile, "TILES.SPR");
        // The reader subtracts one from each number, so 37,40 becomes 36 and 39.
        EXPECT_EQ(game->explodeTileFirst, 36);
        EXPECT_EQ(game->explodeTileLast, 39);
    }
}

TEST(MatchConfig, ChosenFightersKeepEverythingTheDataSetSaysOfThem) {
    const MatchSettings s = Settings(MatchMode::SinglePc, {2, 3, 4}, 3, 0);
    auto game = ReadBack(WriteMatchConfig(kDataSet, 4, s));
    // Stops here on failure, because the lines below index slots up to 3.
    ASSERT_EQ(game->maxPlayers, 3);
    EXPECT_EQ(game->players[1].name, "BERT                ");
    // Set while the slot was still called OLD.
    EXPECT_EQ(game->players[1].speed, 5);
    EXPECT_EQ(game->spriteFiles[1], "B.SPR");
    EXPECT_EQ(game->spriteFiles[2], "C.SPR");
    EXPECT_EQ(game->players[2].freeze, 1);
    EXPECT_EQ(game->players[3].speed, 10);
    // The eighth character is a blank, which shows the name ends there and is padded.
    EXPECT_EQ(game->players[3].weaponName.substr(0, 8), "Big Gun ");
    EXPECT_EQ(game->playerOne, 2);
}

// Both sides must number the fighters alike, as playerOne and playerTwo are slot numbers; only the
// two people and the master role change places.
TEST(MatchConfig, TheMirroredFileOfALinkedMatchSwapsThePeople) {
    const MatchSettings host = Settings(MatchMode::Host, {1, 2, 3, 4}, 2, 3);
    auto hostGame = ReadBack(WriteMatchConfig(kDataSet, 4, host));
    auto joinGame = ReadBack(WriteMatchConfig(kDataSet, 4, MirroredSettings(host)));
    EXPECT_EQ(hostGame->playerOne, joinGame->playerTwo);
    EXPECT_EQ(hostGame->playerTwo, joinGame->playerOne);
    EXPECT_EQ(hostGame->master, 1);
    EXPECT_EQ(joinGame->master, 0);
    EXPECT_EQ(joinGame->linked, 1);
    EXPECT_EQ(hostGame->maxPlayers, joinGame->maxPlayers);
    for (int j = 1; j <= 4; ++j) {
        EXPECT_EQ(hostGame->players[j].name, joinGame->players[j].name);
        EXPECT_EQ(hostGame->spriteFiles[j], joinGame->spriteFiles[j]);
    }
}

TEST(MatchConfig, CommentsAndUnknownEntriesAreCarriedOver) {
    const std::string text = WriteMatchConfig(kDataSet, 4, Settings(MatchMode::SinglePc, {1, 2}, 1, 0));
    EXPECT_NE(text.find("My own settings, edited by hand.\r\n"), std::string::npos);
    EXPECT_NE(text.find("{SOUNDTRACK=loud}"), std::string::npos);
    // Dora is not chosen, yet her entry may stay: the reader ignores entries whose name matches no
    // fighter.
    EXPECT_NE(text.find("[DORA.WEAPONNAME=Big Gun]"), std::string::npos);
    // Replaced entries are gone, not merely outvoted: a switch cannot be turned off later.
    EXPECT_EQ(text.find("{TOOKGAME=1}"), std::string::npos);
    EXPECT_EQ(text.find("{UNFAIRFIRE=1}"), std::string::npos);
    EXPECT_EQ(text.find("{TIME=180}"), std::string::npos);
}

TEST(MatchConfig, AnEntryRunningOnLosesOnlyItsBrace) {
    // TIME has no brace of its own: its value runs on to the next "}".
    const std::string dataSet = "{MAXPLAYERS=01}{TIME=5\r\n{TILESET=T.SPR}[PLAYER.A=1][A.SPRITEFILE=A.SPR]";
    auto game = ReadBack(WriteMatchConfig(dataSet, 1, Settings(MatchMode::SinglePc, {1}, 1, 0)));
    EXPECT_EQ(game->matchSeconds, 60);
    // Removing TIME up to the brace that ends its value would have taken this entry along.
    EXPECT_EQ(game->tileSetFile, "T.SPR");
    EXPECT_EQ(game->spriteFiles[1], "A.SPR");
}

// Each case breaks one rule, starting from settings that are otherwise acceptable.
TEST(MatchConfig, RefusesWhatTheFileCannotCarry) {
    auto refused = [](MatchSettings s) {
        EXPECT_THROW(WriteMatchConfig(kDataSet, 4, s), std::invalid_argument);
    };
    MatchSettings s = Settings(MatchMode::SinglePc, {1, 2}, 1, 0);
    // A "}" would end the MAP value early, leaving "A" as the file name.
    s.mapFile = "A}.MAP";
    refused(s);
    s = Settings(MatchMode::SinglePc, {1, 2}, 1, 0);
    s.matchSeconds = 0;
    refused(s);
    // The data set has only four fighters, so there is no number 5.
    refused(Settings(MatchMode::SinglePc, {1, 5}, 1, 0));
    // Fighters must be listed in ascending order.
    refused(Settings(MatchMode::SinglePc, {2, 1}, 1, 0));
    // A person must play one of the chosen fighters.
    refused(Settings(MatchMode::SinglePc, {1, 2}, 3, 0));
    // Hot seat needs two people on two different fighters; the next case leaves the second one
    // out.
    refused(Settings(MatchMode::HotSeat, {1, 2}, 1, 1));
    refused(Settings(MatchMode::HotSeat, {1, 2}, 1, 0));
    s = Settings(MatchMode::SinglePc, {1, 2}, 1, 0);
    // BLOODGORE is read as exactly two characters, so 100 would come back as 10.
    s.bloodGore = 100;
    refused(s);
}

}  // namespace
}  // namespace kx
