/*
 * Builds the match state in two stages: the constructor makes two blank pages, and the per-fighter
 * tables follow once maxPlayers is set.
 */
#include "state/game_state.h"

#include "state/errors.h"

namespace kx {

GameState::GameState()
    : framePage(std::make_unique<ScreenPage>()), backgroundPage(std::make_unique<ScreenPage>()) {
    framePage->fill(0);
    backgroundPage->fill(0);
}

GameState::~GameState() = default;

void CreateFighterTables(GameState& game) {
    if (game.maxPlayers < 0 || game.maxPlayers > kMaxFighters) {
        throw FatalError("KX.DAT: MAXPLAYERS " + std::to_string(game.maxPlayers) +
                         " is outside 0..11");
    }
    // Fighters count from 1, so 11 of them need 12 entries; spriteBanks[0] serves the map tiles.
    const size_t n = static_cast<size_t>(game.maxPlayers) + 1;
    game.spriteBanks.assign(n, SpriteBank{});
    game.players.assign(n, PlayerRecord{});
    game.spriteFiles.assign(n, std::string());
    game.projectileCount.assign(n, 0);
    game.projectileSpeed.assign(n, 0);
    game.projectiles.assign(n, ProjectileRow{});
    game.reloadCounter.assign(n, 0);
    game.deathDirection.assign(n, 0);
    // Flattened square with rows of maxPlayers + 1, matching PendingKill(): 144 entries for 11
    // fighters.
    game.pendingKills.assign(n * n, 0);
    game.aiResting.assign(n, 0);
    game.aiBarCount.assign(n, 0);
    game.fireSignal.assign(n, 0);
}

}  // namespace kx
