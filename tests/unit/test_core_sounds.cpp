/*
 * Checks which sounds the game tells and where, and that telling them leaves the match unchanged.
 * Each situation acts on a fresh game of three fighters, and the sounds recorded by the memory
 * backend are compared with the expected list by kind, x and order. A longer scripted match is
 * then played with sound on and with sound off, and its score file and display must agree. The
 * sound switch lies outside the GameState, so code that turns it off turns it on again for
 * whatever runs next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/cheats.h"
#include "core/game_loop.h"
#include "core/overlays.h"
#include "core/startup.h"
#include "core/turn_probes.h"
#include "input/keyboard_driver.h"
#include "input/scan_codes.h"
#include "platform/display.h"
#include "platform/memory/memory_backend.h"
#include "platform/sound.h"
#include "sim/blasts.h"
#include "sim/fighter_states.h"
#include "sim/firing.h"
#include "sim/projectiles.h"
#include "support/fixture.h"

namespace kx {
namespace {

using Heard = std::vector<std::pair<SoundKind, int>>;

// Keeps the order in which the sounds were told, so a comparison also fails when the right sounds
// come in the wrong order.
Heard Sounds() {
    Heard heard;
    for (const MemSound& sound : MemSounds()) {
        heard.emplace_back(static_cast<SoundKind>(sound.kind), sound.x);
    }
    return heard;
}

// ---- Which game situations sound --------------------------------------------

struct Situation {
    // Printed when the comparison fails, as all situations share one loop.
    std::string what;
    std::function<void(GameState&)> act;
    // An empty list demands silence.
    Heard heard;
};

// Three fighters standing at x = 50, 100, 150 on an open map; fighter 1 is
// playerOne.
std::unique_ptr<GameState> ThreeFighters() {
    auto game = test::NewGame(3);
    game->playerOne = 1;
    // A sound is expected at the middle of a ten-pixel picture, so the fighters at 50, 100 and 150
    // are heard at 55, 105 and 155.
    for (int i = 1; i <= 3; ++i) {
        test::PlaceAt(*game, i, 50 * i, 100);
        game->projectileSpeed[i] = 5;
    }
    KeyDown(*game, -1);
    return game;
}

TEST(Sounds, EachSituationTellsItsSoundWhereItHappens) {
    using enum SoundKind;
    // Sounds tied to a cell come from its middle: column 10 covers pixels 90 to 99 and is heard at
    // 95, column 25 starts at 240 and is heard at 245.
    const std::vector<Situation> situations = {
        {"a shot", [](GameState& g) { FireWeapon(g, 2); }, {{kShot, 105}}},
        {"a spread of three shots is one sound",
         [](GameState& g) {
             g.players[2].spread = 3;
             FireWeapon(g, 2);
         },
         {{kShot, 105}}},
        {"a fighter still reloading fires nothing",
         [](GameState& g) {
             g.players[2].readyToFire = 0;
             FireWeapon(g, 2);
         },
         {}},
        {"a blast, at the middle of its cell", [](GameState& g) { Blast(g, 10, 6, 1, 1, 0, 0); }, {{kBlast, 95}}},
        {"a weapon without EXPLODE makes no blast", [](GameState& g) { Blast(g, 10, 6, 0, 1, 0, 0); }, {}},
        {"a shot that hits",
         [](GameState& g) {
             // One shot at x 95 flies right into fighter 2 at 100. The death is heard at the
             // victim, 105, and not at the shot.
             g.projectileCount[1] = 1;
             g.projectiles[1][1] = Projectile{95, 100, kPoseRight, 0};
             UpdateProjectiles(g);
         },
         {{kDeath, 105}}},
        {"a shot into a fighter already dying",
         [](GameState& g) {
             // The same shot as above, but a fighter already dying must not be heard to die twice.
             g.players[2].pose = kPoseDying;
             g.projectileCount[1] = 1;
             g.projectiles[1][1] = Projectile{95, 100, kPoseRight, 0};
             UpdateProjectiles(g);
         },
         {}},
        {"a lethal colour under a fighter",
         [](GameState& g) {
             // The pixel lies inside fighter 3's picture, which starts at (150, 100), so the probe
             // finds it.
             DisplayPlot(151, 101, 90);
             ProbeColoursAndPopUp(g, 3);
         },
         {{kDeath, 155}}},
        {"a frozen fighter whose time runs out",
         [](GameState& g) {
             g.players[3].pose = 38;
             // With 1 left on the timer a single update is enough to run it out.
             g.players[3].freezeTimer = 1;
             UpdateFighterStates(g);
         },
         {{kDeath, 155}}},
        {"a fighter coming back",
         [](GameState& g) {
             g.players[2].pose = kPoseDying;
             g.deathDirection[2] = -1;
             g.players[2].step = 0;
             UpdateFighterStates(g);
         },
         {{kReturn, 105}}},
        {"a bonus placed",
         [](GameState& g) {
             g.popUps = 1;
             MemScriptRandom({0.0, 0.75, 0.5, 0.0});  // 1 in 800, column 25, row 11, bonus 32
             UpdateFighterStates(g);
         },
         {{kBonusAppears, 245}}},
        {"the bonus taken",
         [](GameState& g) {
             // The bonus lies exactly on fighter 1 with time left on its timer, so one probe takes
             // it.
             g.popUpPicture = 33;
             g.popUpTimer = 100;
             g.popUpX = 50;
             g.popUpY = 100;
             ProbeColoursAndPopUp(g, 1);
         },
         {{kBonusTaken, 55}}},
        {"the bonus that kills every other fighter",
         [](GameState& g) {
             // The taking is heard first, then the deaths in fighter order. Fighter 1, who took
             // it, is not among them.
             g.popUpPicture = 35;
             g.popUpTimer = 100;
             g.popUpX = 50;
             g.popUpY = 100;
             ProbeColoursAndPopUp(g, 1);
         },
         {{kBonusTaken, 55}, {kDeath, 105}, {kDeath, 155}}},
        {"the chord that kills every other fighter, held for two frames",
         [](GameState& g) {
             MemPressKey(scan::kCheatPrefixFirst);
             MemPressKey(scan::kCheatPrefixSecond);
             MemPressKey(scan::kM);
             // The keys stay down over both calls, yet each victim may be heard only once.
             CheatChords(g, 1);
             CheatChords(g, 1);
         },
         {{kDeath, 105}, {kDeath, 155}}},
        {"the pause",
         [](GameState& g) {
             // Pause needs this key to end, so it has to be scheduled before the call. The pause
             // belongs to no fighter and is heard at 160, the middle of the display.
             MemScheduleKey(MemCurrentTick() + 3, scan::kP, true);
             Pause(g);
         },
         {{kPause, 160}}},
    };
    for (const Situation& situation : situations) {
        // A new game for each situation keeps the fighters, keys and sounds of one from reaching
        // the next.
        auto game = ThreeFighters();
        situation.act(*game);
        EXPECT_EQ(Sounds(), situation.heard) << situation.what;
    }
}

TEST(Sounds, NoneAreToldWhileTheSoundIsOff) {
    auto game = ThreeFighters();
    SoundSetOn(false);
    FireWeapon(*game, 2);
    Blast(*game, 10, 6, 1, 1, 0, 0);
    EXPECT_EQ(Sounds(), Heard{});
    SoundSetOn(true);
    // Only this last shot may be heard: what happened while the sound was off is dropped, not kept
    // for later. Another fighter fires, so fighter 2's reloading has no say in the result.
    FireWeapon(*game, 3);
    EXPECT_EQ(Sounds(), (Heard{{SoundKind::kShot, 155}}));
}

// ---- Sound changes nothing of the match ------------------------------------

struct MatchResult {
    std::string scores;
    ScreenPage display;
    // Not compared between the two matches, as it is meant to differ. It shows that the switch
    // worked.
    size_t sounds = 0;
};

// Four fighters with blasting weapons among a few walls; the person holds
// fire and walks, the computer fights the rest.
MatchResult PlayScriptedMatch(bool soundOn) {
    // EndMatch writes KX2.DAT under a bare name, so each match gets a directory of its own.
    test::ScopedTempDir dir;
    auto game = test::NewGame(4);
    SoundSetOn(soundOn);
    game->playerOne = 1;
    game->popUps = 1;
    game->unfairFire = 1;
    game->difficulty = 2;
    game->explodeTileFirst = 36;
    game->explodeTileLast = 39;
    test::SetMap(*game, {
                            "################################",
                            "#..............................#",
                            "#......#.............#.........#",
                            "#..............................#",
                            "#..........####................#",
                            "#..............................#",
                            "#..............................#",
                            "#.....................#........#",
                            "#..............................#",
                            "################################",
                        });
    for (int i = 1; i <= 4; ++i) {
        test::PlaceAt(*game, i, 20 + 60 * i, 20 + 10 * i);
        game->players[i].speed = 2;
        game->projectileSpeed[i] = 4;
        game->players[i].delay = 3;
        game->players[i].explode = 1;
    }
    // A lethal explosion picture, so that blasts kill through the screen.
    test::SetSolidPicture(game->spriteBanks[0], 37, 90);
    // Space and the second direction key are never released, so the person keeps firing and, from
    // tick 41 on, keeps pressing right.
    MemScheduleKey(1, scan::kSpace, true);
    MemScheduleKey(5, scan::kDown, true);
    MemScheduleKey(40, scan::kDown, false);
    MemScheduleKey(41, scan::kRight, true);
    KeyDown(*game, -1);
    for (int frame = 0; frame < 400; ++frame) {
        EXPECT_TRUE(RunFrame(*game));
    }
    EndMatch(*game);
    // Read here because the directory with the score file goes away when the function returns.
    MatchResult result{test::ReadFile("KX2.DAT"), DisplayPixels(), MemSounds().size()};
    SoundSetOn(true);
    return result;
}

TEST(Sounds, TheSameMatchWithAndWithoutSoundEndsTheSame) {
    const MatchResult heard = PlayScriptedMatch(true);
    const MatchResult silent = PlayScriptedMatch(false);
    // Guards against an empty proof: two matches in which nothing happened would also be equal.
    EXPECT_GT(heard.sounds, 10u);
    EXPECT_EQ(silent.sounds, 0u);
    EXPECT_EQ(heard.scores, silent.scores);
    EXPECT_NE(heard.scores, "0\r\n0\r\n0\r\n0\r\n");  // someone was killed
    EXPECT_TRUE(heard.display == silent.display);
}

}  // namespace
}  // namespace kx
