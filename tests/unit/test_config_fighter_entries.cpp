#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/fighter_entries.h"
#include "state/errors.h"
#include "support/fixture.h"

namespace kx {
namespace {

std::unique_ptr<GameState> Scan(const std::string& text, int maxPlayers = 3) {
    auto game = test::NewGame(maxPlayers);
    game->configText = text;
    game->configLength = static_cast<int32_t>(text.size());
    ReadFighterEntries(*game);
    return game;
}

std::string Padded(const std::string& text, size_t width) {
    return text + std::string(width - text.size(), ' ');
}

std::string FatalMessage(const std::string& text, int maxPlayers = 3) {
    try {
        Scan(text, maxPlayers);
    } catch (const FatalError& error) {
        return error.what();
    }
    return "no error";
}

TEST(FighterEntries, NamedFighterTakesItsEntriesWhateverTheCase) {
    auto game = Scan("[PLAYER.bob=1]\r\n[BOB.LIFE=100]\r\n[Bob.WEAPONDATA=POWER:5]");
    EXPECT_EQ(game->players[1].name, Padded("BOB", 20));
    EXPECT_EQ(game->players[1].life, 100);
    EXPECT_EQ(game->players[1].power, 5);
}

TEST(FighterEntries, EveryKeyWritesItsField) {
    auto game = Scan(
        "[PLAYER.BOB=2]"
        "[bob.spritefile=bob.spr][BOB.SPEED=4][BOB.LIFE=-3][BOB.WEAPONNAME=Plasma Gun]"
        "[BOB.WEAPONDATA=POWER:7][BOB.WEAPONDATA=DELAY:12][BOB.WEAPONDATA=EXPLODE:2]"
        "[BOB.WEAPONDATA=SPEED:9][BOB.WEAPONDATA=DRUNK:1.5][BOB.WEAPONDATA=SPREAD:3]"
        "[BOB.WEAPONDATA=EXPLODEPASSWALLS:x][BOB.WEAPONDATA=FREEZE:0][bob.weapondata=rotate:]");
    const PlayerRecord& bob = game->players[2];
    EXPECT_EQ(game->spriteFiles[2], "bob.spr");
    EXPECT_EQ(bob.speed, 4);
    EXPECT_EQ(game->projectileSpeed[2], 9);
    EXPECT_EQ(bob.life, -3);
    EXPECT_EQ(bob.weaponName, Padded("Plasma Gun", 40));
    EXPECT_EQ(bob.power, 7);
    EXPECT_EQ(bob.delay, 12);
    EXPECT_EQ(bob.explode, 2);
    EXPECT_EQ(bob.drunk, 2);
    EXPECT_EQ(bob.spread, 3);
    EXPECT_EQ(bob.explodePassWalls, 1);
    EXPECT_EQ(bob.freeze, 1);
    EXPECT_EQ(bob.rotate, 1);
    // Nothing spilled onto the neighbours.
    EXPECT_EQ(game->players[1].life, 0);
    EXPECT_EQ(game->spriteFiles[3], "");
}

TEST(FighterEntries, SpeedAndProjectileSpeedNeverMix) {
    auto game = Scan("[PLAYER.BOB=1][BOB.SPEED=4]");
    EXPECT_EQ(game->players[1].speed, 4);
    EXPECT_EQ(game->projectileSpeed[1], 0);
    game = Scan("[PLAYER.BOB=1][BOB.WEAPONDATA=SPEED:4]");
    EXPECT_EQ(game->players[1].speed, 0);
    EXPECT_EQ(game->projectileSpeed[1], 4);
}

TEST(FighterEntries, TextFieldsAreCutOrPadded) {
    auto game = Scan(
        "[PLAYER.abcdefghijklmnopqrstuvwxyz=1]"
        "[PLAYER.ANN=2][ANN.WEAPONNAME=The Quite Remarkably Long Weapon Name Of Doom]"
        "[PLAYER.r2-d2=3]");
    EXPECT_EQ(game->players[1].name, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(game->players[2].weaponName, "The Quite Remarkably Long Weapon Name Of");
    EXPECT_EQ(game->players[3].name, Padded("R2-D2", 20));
}

TEST(FighterEntries, WhichNamesCanBeAddressed) {
    struct Case {
        std::string name;
        bool addressable;
    };
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOPQRS", true},    // 19 characters
        {"ABCDEFGHIJKLMNOPQRST", false},  // 20: the field has no blank left
        {"BIG BOB", false},
        {"BIG", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto game = Scan("[PLAYER." + c.name + "=1][" + c.name + ".LIFE=5]");
        EXPECT_EQ(game->players[1].name, Padded(c.name, 20));
        EXPECT_EQ(game->players[1].life, c.addressable ? 5 : 0);
    }
    // Only the whole stored name matches, never the part before a blank.
    EXPECT_EQ(Scan("[PLAYER.BIG BOB=1][BIG.LIFE=5]")->players[1].life, 0);
}

TEST(FighterEntries, EntriesBeforeTheNamingEntryAreIgnored) {
    auto game = Scan("[BOB.LIFE=100][PLAYER.BOB=1]");
    EXPECT_EQ(game->players[1].name, Padded("BOB", 20));
    EXPECT_EQ(game->players[1].life, 0);
}

TEST(FighterEntries, RenamingKeepsWhatWasSet) {
    auto game = Scan("[PLAYER.A=1][A.LIFE=5][PLAYER.B=1][A.LIFE=9][B.SPEED=3]");
    EXPECT_EQ(game->players[1].name, Padded("B", 20));
    EXPECT_EQ(game->players[1].life, 5);
    EXPECT_EQ(game->players[1].speed, 3);
}

TEST(FighterEntries, TheLowestNumberedNamesakeTakesTheEntry) {
    auto game = Scan("[PLAYER.BOB=3][PLAYER.BOB=2][BOB.LIFE=7]");
    EXPECT_EQ(game->players[2].life, 7);
    EXPECT_EQ(game->players[3].life, 0);
}

TEST(FighterEntries, SlotZeroCanBeNamedButNeverMatches) {
    auto game = Scan("[PLAYER.ZED=0][ZED.LIFE=5]");
    EXPECT_EQ(game->players[0].name, Padded("ZED", 20));
    EXPECT_EQ(game->players[0].life, 0);
}

TEST(FighterEntries, UnnamedFightersMatchNothing) {
    // An empty entry name must not address a fighter that was never named.
    auto game = Scan("[.LIFE=5][ .LIFE=6]");
    for (const PlayerRecord& fighter : game->players) {
        EXPECT_EQ(fighter.life, 0);
    }
}

TEST(FighterEntries, SlotNumberIsReadByTheNumberRule) {
    auto game = Scan("[PLAYER.BOB=1.5][PLAYER.ANN= 3 ]");
    EXPECT_EQ(game->players[1].name, "");
    EXPECT_EQ(game->players[2].name, Padded("BOB", 20));
    EXPECT_EQ(game->players[3].name, Padded("ANN", 20));
}

TEST(FighterEntries, UnknownNamesKeysAndSubKeysAreIgnored) {
    // DELAY5 has no ":" of its own, so its sub-key runs up to the ":" of the
    // next entry; the scan still finds that entry.
    auto game = Scan(
        "[PLAYER.BOB=1][NOBODY.LIFE=1][BOB.HEALTH=2][BOB.WEAPONDATA=RANGE:3]"
        "[BOB.WEAPONDATA=DELAY5][BOB.LIFE=4:]");
    EXPECT_EQ(game->players[1].life, 4);
    EXPECT_EQ(game->players[1].delay, 0);
    // An unmatched name needs no "=" at all.
    EXPECT_NO_THROW(Scan("[NOBODY.LIFE]"));
}

TEST(FighterEntries, TheScanStepsIntoValues) {
    auto game = Scan("[PLAYER.BOB=1][BOB.SPRITEFILE=x[BOB.LIFE=4]");
    EXPECT_EQ(game->spriteFiles[1], "x[BOB.LIFE=4");
    EXPECT_EQ(game->players[1].life, 4);
    // The first character of a value is stepped over, "[" or not.
    game = Scan("[PLAYER.BOB=1][BOB.SPRITEFILE=[BOB.LIFE=4]");
    EXPECT_EQ(game->spriteFiles[1], "[BOB.LIFE=4");
    EXPECT_EQ(game->players[1].life, 0);

    // Where the scan resumes after each kind of entry decides which "[" it
    // sees; [BOB.LIFE=3] tells whether it was seen.
    struct Case {
        std::string text;
        int16_t life;
    };
    const Case cases[] = {
        // The character right after a "[" is never looked at, so BOB is
        // never named.
        {"[[PLAYER.BOB=1][BOB.LIFE=3]", 0},
        // A WEAPONDATA number resumes at the second character of its value.
        {"[PLAYER.BOB=1][BOB.WEAPONDATA=DELAY:[BOB.LIFE=3]", 0},
        {"[PLAYER.BOB=1][BOB.WEAPONDATA=DELAY:5[BOB.LIFE=3]", 3},
        // A WEAPONDATA flag or an unknown key leaves the scan inside it.
        {"[PLAYER.BOB=1][BOB.WEAPONDATA=FREEZE:[BOB.LIFE=3]", 3},
        {"[PLAYER.BOB=1][BOB.FOO[BOB.LIFE=3]", 3},
        // A PLAYER entry resumes at the second character of its slot number;
        // "[PLAYER.BOB=1" reads as slot 0, which never matches.
        {"[PLAYER.BOB=1[BOB.LIFE=3]", 3},
        {"[PLAYER.BOB=[PLAYER.BOB=1][BOB.LIFE=3]", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Scan(c.text)->players[1].life, c.life);
    }
}

TEST(FighterEntries, MalformedEntriesStop) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"[PLAYER.BOB=1] [abc", "KX.DAT: entry \"[abc\" at byte 16 has no \".\""},
        {"[PLAYER.BOB]", "KX.DAT: entry \"[PLAYER.BOB]\" at byte 1 has no \"=\""},
        {"[PLAYER.BOB=1", "KX.DAT: entry \"[PLAYER.BOB=1\" at byte 1 has no \"]\""},
        {"[PLAYER.BOB=1][BOB.LIFE", "KX.DAT: entry \"[BOB.LIFE\" at byte 15 has no \"=\""},
        {"[PLAYER.BOB=1][BOB.LIFE=5", "KX.DAT: entry \"[BOB.LIFE=5\" at byte 15 has no \"]\""},
        {"[PLAYER.BOB=1][BOB.WEAPONDATA=POWER",
         "KX.DAT: entry \"[BOB.WEAPONDATA=POWER\" at byte 15 has no \":\""},
        {"[PLAYER.BOB=1][BOB.WEAPONDATA=POWER:5",
         "KX.DAT: entry \"[BOB.WEAPONDATA=POWER:5\" at byte 15 has no \"]\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FatalMessage(c.text), c.message);
    }
}

// The fighter table ends at maxPlayers; a slot outside it is refused rather
// than written past the end.
TEST(FighterEntries, SlotOutsideTheFighterTableStops) {
    EXPECT_EQ(FatalMessage("\r\n[PLAYER.BOB=3]", 2),
              "KX.DAT: entry \"[PLAYER.BOB=3]\" at byte 3 names fighter 3, outside 0..2");
    EXPECT_EQ(FatalMessage("[PLAYER.BOB=-1]", 2),
              "KX.DAT: entry \"[PLAYER.BOB=-1]\" at byte 1 names fighter -1, outside 0..2");
    EXPECT_EQ(FatalMessage("[PLAYER.BOB=1]", 0),
              "KX.DAT: entry \"[PLAYER.BOB=1]\" at byte 1 names fighter 1, outside 0..0");
    EXPECT_EQ(Scan("[PLAYER.BOB=2]", 2)->players[2].name, Padded("BOB", 20));
}

}  // namespace
}  // namespace kx
