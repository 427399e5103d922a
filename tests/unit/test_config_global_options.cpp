#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/global_options.h"
#include "state/errors.h"
#include "support/fixture.h"

namespace kx {
namespace {

std::unique_ptr<GameState> Scan(const std::string& text) {
    auto game = std::make_unique<GameState>();
    game->configText = text;
    game->configLength = static_cast<int32_t>(text.size());
    ApplyGlobalOptions(*game);
    return game;
}

struct OptionCase {
    std::string text;
    int16_t GameState::*option;
    int16_t expected;
};

void ExpectAll(const std::vector<OptionCase>& cases) {
    for (const OptionCase& c : cases) {
        SCOPED_TRACE("KX.DAT \"" + c.text + "\"");
        EXPECT_EQ((*Scan(c.text)).*c.option, c.expected);
    }
}

TEST(GlobalOptions, EmptyFileSetsNothing) {
    auto game = Scan("");
    EXPECT_EQ(game->maxPlayers, 0);
    EXPECT_EQ(game->tileSetFile, "");
    EXPECT_EQ(game->mapFile, "");
    EXPECT_EQ(game->linked, 0);
}

TEST(GlobalOptions, TwoCharacterValuesReadExactlyTwoCharacters) {
    ExpectAll({
        {"{maxplayers=04}", &GameState::maxPlayers, 4},
        {"{MaxPlayers=4}", &GameState::maxPlayers, 4},
        {"{MAXPLAYERS=123}", &GameState::maxPlayers, 12},
        {"{MAXPLAYERS= 4}", &GameState::maxPlayers, 4},
        {"{MAXPLAYERS=\r\n4}", &GameState::maxPlayers, 0},
        {"{MAXPLAYERS=7", &GameState::maxPlayers, 7},
        {"{BLOODGORE=x}", &GameState::bloodGore, 0},
        {"{BLOODGORE=3}", &GameState::bloodGore, 3},
        {"{DIFFICULTY=15}", &GameState::difficulty, 15},
    });
}

TEST(GlobalOptions, ExplodeTileTakesTwoTwoCharacterNumbersMinusOne) {
    struct Case {
        std::string text;
        int16_t first;
        int16_t last;
    };
    const Case cases[] = {
        {"{EXPLODETILE=25,28}", 24, 27},
        {"{EXPLODETILE=05,08}", 4, 7},
        // The second number starts three characters after the first, so a
        // one-digit first number pushes it onto "}" and beyond.
        {"{EXPLODETILE=5,8}\r\n", 4, -1},
        {"{EXPLODETILE=25", 24, -1},
        {"{EXPLODETILE=25,2", 24, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto game = Scan(c.text);
        EXPECT_EQ(game->explodeTileFirst, c.first);
        EXPECT_EQ(game->explodeTileLast, c.last);
    }
}

TEST(GlobalOptions, ValuesUpToTheBrace) {
    ExpectAll({
        {"{TIME=300}", &GameState::matchSeconds, 300},
        {"{TIME=1.5}", &GameState::matchSeconds, 2},
        {"{TIME=2.5}", &GameState::matchSeconds, 2},
        {"{TIME=3\r\n0}", &GameState::matchSeconds, 30},
        {"{TIME=abc}", &GameState::matchSeconds, 0},
        {"{TIME=5}{time=7}", &GameState::matchSeconds, 7},
        {"{PLAYERONE=3}", &GameState::playerOne, 3},
        {"{PLAYERTWO=2}", &GameState::playerTwo, 2},
        {"{COMPORT=4}", &GameState::comPort, 4},
        // A value whose "}" is missing runs on into the next entry: only its
        // leading number counts and the next entry is still read.
        {"{TIME=30\r\n{MAXPLAYERS=04}", &GameState::matchSeconds, 30},
        {"{TIME=30\r\n{MAXPLAYERS=04}", &GameState::maxPlayers, 4},
    });
}

TEST(GlobalOptions, FileNamesAreKeptExactly) {
    auto game = Scan("{TILESET= tiles.dat}\r\n{map=Maps/Arena One.MAP}");
    EXPECT_EQ(game->tileSetFile, " tiles.dat");
    EXPECT_EQ(game->mapFile, "Maps/Arena One.MAP");
    EXPECT_EQ(Scan("{MAP=a.map}{MAP=}")->mapFile, "");
}

TEST(GlobalOptions, FlagsNeedTheirEqualsSignAndIgnoreTheValue) {
    ExpectAll({
        {"{MASTER=1}", &GameState::master, 1},
        {"{MASTER=0}", &GameState::master, 1},
        {"{MASTER=}", &GameState::master, 1},
        {"{MASTER} {COOP=}", &GameState::master, 0},
        {"{MASTER=1}{SLAVE=1}", &GameState::master, 0},
        {"{UNFAIRFIRE=0}", &GameState::unfairFire, 1},
        {"{coop=}", &GameState::coop, 1},
        {"{GRASSDIRT=1}", &GameState::grassDirt, 1},
        {"{TOOKGAME=1}", &GameState::tookGame, 1},
        {"{POPUPS=0}", &GameState::popUps, 1},
    });
}

TEST(GlobalOptions, KeysThatMatchNothingAreSkippedAndTheScanGoesOn) {
    // {MASTER} runs its key up to the next "=" in the file; the scan then
    // resumes right after its "{" and still finds {TIME=5}.
    auto game = Scan("{MASTER}{TIME=5}");
    EXPECT_EQ(game->master, 0);
    EXPECT_EQ(game->linked, 0);
    EXPECT_EQ(game->matchSeconds, 5);

    game = Scan("comment { MAP=x} {BOGUS=1} {=3} {TIME=9}");
    EXPECT_EQ(game->mapFile, "");
    EXPECT_EQ(game->matchSeconds, 9);
}

TEST(GlobalOptions, TheScanStepsIntoValues) {
    // The scan resumes at the second character of a value, so a "{" there
    // opens an entry of its own, while one at the very first character does
    // not.
    auto game = Scan("{MAP=a{TIME=5}");
    EXPECT_EQ(game->mapFile, "a{TIME=5");
    EXPECT_EQ(game->matchSeconds, 5);

    game = Scan("{MAP={TIME=5}");
    EXPECT_EQ(game->mapFile, "{TIME=5");
    EXPECT_EQ(game->matchSeconds, 0);

    // Where the scan resumes after each form decides which "{" it sees.
    ExpectAll({
        // The character right after a "{" is never looked at.
        {"{{TIME=5}", &GameState::matchSeconds, 0},
        // A flag leaves the scan inside its key, so its whole value is seen.
        {"{COOP={TIME=5}", &GameState::matchSeconds, 5},
        // A two-character value resumes at its second character.
        {"{DIFFICULTY={TIME=5}", &GameState::matchSeconds, 0},
        {"{DIFFICULTY=1{TIME=5}", &GameState::matchSeconds, 5},
        // EXPLODETILE resumes at the second character of its second number.
        {"{EXPLODETILE=25,{TIME=5}", &GameState::matchSeconds, 0},
        {"{EXPLODETILE=25,2{TIME=5}", &GameState::matchSeconds, 5},
    });
}

TEST(GlobalOptions, LinkFlagsFollowTheOrderOfTheText) {
    struct Case {
        std::string text;
        int16_t linked;
        int16_t master;
    };
    const Case cases[] = {
        {"{PLAYERTWO=2}{TOOKGAME=1}", 1, 0},
        {"{TOOKGAME=1}{PLAYERTWO=2}", 0, 0},
        {"{COMPORT=2}", 1, 0},
        {"{MASTER=1}", 1, 1},
        {"{SLAVE=1}", 1, 0},
        {"{TOOKGAME=1}{COMPORT=1}", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto game = Scan(c.text);
        EXPECT_EQ(game->linked, c.linked);
        EXPECT_EQ(game->master, c.master);
    }
}

TEST(GlobalOptions, PopUpsAreForcedOffInLinkedAndHotSeatMatches) {
    ExpectAll({
        {"{POPUPS=1}", &GameState::popUps, 1},
        {"{POPUPS=1}{TOOKGAME=1}", &GameState::popUps, 0},
        {"{TOOKGAME=1}{POPUPS=1}", &GameState::popUps, 0},
        {"{POPUPS=1}{COMPORT=1}", &GameState::popUps, 0},
        {"{PLAYERTWO=2}{POPUPS=1}", &GameState::popUps, 0},
    });
}

TEST(GlobalOptions, EntryWithoutEqualsSignStops) {
    try {
        Scan("{TIME=5} junk {MAXPLAYERS");
        FAIL() << "no error";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "KX.DAT: entry \"{MAXPLAYERS\" at byte 15 has no \"=\"");
    }
    EXPECT_THROW(Scan("{"), FatalError);
}

TEST(GlobalOptions, ValueUpToBraceWithoutBraceStops) {
    for (const std::string key : {"TILESET", "MAP", "TIME", "PLAYERONE", "PLAYERTWO", "COMPORT"}) {
        SCOPED_TRACE(key);
        try {
            Scan("\r\n{" + key + "=5\r\n");
            FAIL() << "no error";
        } catch (const FatalError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "KX.DAT: entry \"{" + key + "=5\" at byte 3 has no \"}\"");
        }
    }
    // Two-character values and flags read no "}", so they need none.
    EXPECT_NO_THROW(Scan("{MAXPLAYERS=4"));
    EXPECT_NO_THROW(Scan("{MASTER="));
}

TEST(GlobalOptions, ReadGlobalOptionsReadsKxDatFromTheCurrentDirectory) {
    test::ScopedTempDir dir;
    const std::string text = "Arena setup\r\n{MAXPLAYERS=04}\r\n{MAP=arena.map}\r\n";
    test::WriteFile("KX.DAT", text);
    GameState game;
    ReadGlobalOptions(game);
    EXPECT_EQ(game.configText, text);
    EXPECT_EQ(game.configLength, static_cast<int32_t>(text.size()));
    EXPECT_EQ(game.maxPlayers, 4);
    EXPECT_EQ(game.mapFile, "arena.map");
}

TEST(GlobalOptions, MissingKxDatStops) {
    test::ScopedTempDir dir;
    GameState game;
    try {
        ReadGlobalOptions(game);
        FAIL() << "no error";
    } catch (const FatalError& error) {
        EXPECT_NE(std::string(error.what()).find("KX.DAT"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace kx
