/*
 * Turns a match, seen frame by frame, into lines of text about kills, deaths and bonuses.
 * WatchFrame compares the game with the copies kept in TimelineWatch, appends an event for a
 * change it recognises, then renews the copies. Each match needs its own TimelineWatch and its
 * frames in order, since a change shows only against the call before.
 */
#include "kx_tool/replay_timeline.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/replay/replay_file.h"

namespace kx::tool {

namespace {

const char* BonusName(int16_t picture) {
    switch (picture) {
        case 32:
            return "rapid fire";
        case 33:
            return "shield";
        case 34:
            return "four-way fire";
        case 35:
            return "death of every other fighter";
        default:
            return "bonus";
    }
}

// The distance must be under 20 on both axes: offsets of 19 and 19 match, 20 on either does not.
// Explosions are numbered from 1.
bool BlastOfIn(const GameState& game, int owner, const PlayerRecord& victim) {
    for (int e = 1; e <= game.explosionCount; ++e) {
        const Explosion& blast = game.explosions[static_cast<size_t>(e)];
        if (blast.owner == owner && std::abs(blast.x - victim.x) < 20 && std::abs(blast.y - victim.y) < 20) {
            return true;
        }
    }
    return false;
}

}  // namespace

// A number outside 1 to maxPlayers is never looked up; it gives "fighter N", as does a name of
// blanks alone.
std::string FighterName(const GameState& game, int i) {
    std::string name = i >= 1 && i <= game.maxPlayers ? game.players[i].name : "";
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    return name.empty() ? "fighter " + std::to_string(i) : name;
}

std::string MatchTime(uint32_t frame) {
    // Frame 1 is time zero. Frame 0 is caught first because frame - 1 would wrap round in unsigned
    // arithmetic.
    const double seconds = frame == 0 ? 0.0 : (frame - 1) / kReplayFramesPerSecond;
    // Rounded to tenths before the minutes are taken, so that 59.98 s reads
    // 1:00.0 and never 0:60.0.
    const long tenths = std::lround(seconds * 10);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, tenths % 600 / 10, tenths % 10);
    return text;
}

void WatchFrame(TimelineWatch& watch, const GameState& game, uint32_t frame) {
    const int n = game.maxPlayers;
    const auto say = [&](const std::string& text) { watch.events.push_back({frame, text}); };
    // The first call only takes the baseline and reports nothing. poses is sized here alone, so
    // maxPlayers must not grow later.
    if (!watch.started) {
        watch.started = true;
        watch.pending.assign(game.pendingKills.begin(), game.pendingKills.end());
        watch.poses.assign(static_cast<size_t>(n) + 1, 0);
        for (int i = 1; i <= n; ++i) {
            watch.poses[static_cast<size_t>(i)] = game.players[i].pose;
        }
        watch.popUpTimer = game.popUpTimer;
        return;
    }
    for (int victim = 1; victim <= n; ++victim) {
        const PlayerRecord& v = game.players[victim];
        bool credited = false;
        for (int killer = 1; killer <= n; ++killer) {
            // One row per victim, one column per killer: with n = 4, victim 2 and killer 3 give 2
            // * 5 + 3 = 13. Only a step from zero to non-zero is a new kill.
            const size_t k = static_cast<size_t>(victim) * (n + 1) + killer;
            if (game.pendingKills[k] != 0 && watch.pending[k] == 0) {
                credited = true;
                const char* how = BlastOfIn(game, killer, v) ? "blast" : "shot";
                if (killer == victim) {
                    say(FighterName(game, victim) + " killed itself (" + how + ")");
                } else {
                    say(FighterName(game, killer) + " killed " + FighterName(game, victim) + " (" + how + ")");
                }
            }
        }
        const int16_t before = watch.poses[static_cast<size_t>(victim)];
        if (v.pose == kPoseDying && before != kPoseDying && !credited) {
            // An entry still non-zero from an earlier frame means this death was already reported
            // as a kill, so the map is not named.
            bool owed = false;
            for (int killer = 1; killer <= n; ++killer) {
                owed = owed || game.pendingKills[static_cast<size_t>(victim) * (n + 1) + killer] != 0;
            }
            if (!owed) {
                say(FighterName(game, victim) + " died by the map");
            }
        }
        watch.poses[static_cast<size_t>(victim)] = v.pose;
    }
    watch.pending.assign(game.pendingKills.begin(), game.pendingKills.end());
    // A rising timer is a new bonus; a drop from 40 to 0 reads as taken, from 1 to 0 as run out.
    if (game.popUpPicture > 0 && game.popUpTimer > watch.popUpTimer) {
        say(std::string("bonus appears: ") + BonusName(game.popUpPicture) + " at cell " +
            std::to_string(game.popUpX / 10 + 1) + "," + std::to_string(game.popUpY / 10 + 1));
    } else if (watch.popUpTimer > 1 && game.popUpTimer == 0) {
        say(std::string("bonus taken by ") + FighterName(game, game.playerOne) + ": " +
            BonusName(game.popUpPicture));
    } else if (watch.popUpTimer == 1 && game.popUpTimer == 0) {
        say("bonus gone unclaimed");
    }
    watch.popUpTimer = game.popUpTimer;
}

}  // namespace kx::tool
