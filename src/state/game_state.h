#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "state/link_trail.h"
#include "state/screen_page.h"

namespace kx {

struct SerialChannel;

constexpr int kMaxFighters = 11;
constexpr int kMapColumns = 32;
constexpr int kMapRows = 20;
constexpr int kProjectileSlots = 641;     // slots 0..640 per fighter
constexpr int kMaxLiveProjectiles = 498;  // per fighter
constexpr int kExplosionSlots = 2001;     // entries 0..2000
constexpr int kMaxLiveExplosions = 1998;
constexpr int kAnimatedTileSlots = 641;   // entries 0..640
constexpr int kBankBytes = 4162;          // 40 pictures of 104 bytes and a spare word
constexpr int kPictureBytes = 104;
constexpr int kPicturesPerBank = 40;

// Poses: the first picture of a run in the fighter's bank.
constexpr int16_t kPoseRight = 0;
constexpr int16_t kPoseLeft = 7;
constexpr int16_t kPoseDown = 14;
constexpr int16_t kPoseUp = 19;
constexpr int16_t kPoseDying = 23;

constexpr uint8_t kLethalColourA = 90;
constexpr uint8_t kLethalColourB = 92;

struct PlayerRecord {
    std::string name;        // empty until named; then 20 characters, blank-padded, upper case
    std::string weaponName;  // empty until set; then 40 characters, blank-padded, case kept
    int16_t life = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t oldX = 0;
    int16_t oldY = 0;
    int16_t aiMove = 0;
    int16_t aiBarredMove = 0;
    int16_t aiMoving = 0;
    int16_t speed = 0;
    int16_t pose = 0;
    int16_t step = 0;
    int16_t power = 0;
    int16_t delay = 0;
    int16_t explode = 0;
    int16_t explodePassWalls = 0;
    int16_t freeze = 0;
    int16_t rotate = 0;
    int16_t drunk = 0;
    int16_t spread = 0;
    int16_t readyToFire = 0;
    int16_t score = 0;
    int16_t freezeTimer = 0;
};

struct Projectile {
    int16_t x = 0;
    int16_t y = 0;
    int16_t heading = 0;
    int16_t drift = 0;
};

struct Explosion {
    int16_t x = 0;
    int16_t y = 0;
    int16_t frame = 0;
    int16_t owner = 0;
};

using SpriteBank = std::array<uint8_t, kBankBytes>;
using ProjectileRow = std::array<Projectile, kProjectileSlots>;

// The one match. Every procedure of the game takes it by reference; tables
// are created at start-up and never resized afterwards.
struct GameState {
    GameState();
    ~GameState();
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    // Settings read from "KX.DAT".
    std::string configText;
    int32_t configLength = 0;
    int16_t maxPlayers = 0;
    int16_t playerOne = 0;
    int16_t playerTwo = 0;
    int16_t matchSeconds = 0;
    int16_t bloodGore = 0;
    int16_t difficulty = 0;
    int16_t explodeTileFirst = 0;
    int16_t explodeTileLast = 0;
    std::string tileSetFile;
    std::string mapFile;
    int16_t comPort = 0;
    int16_t linked = 0;
    int16_t master = 0;
    int16_t tookGame = 0;
    int16_t unfairFire = 0;
    int16_t coop = 0;
    int16_t grassDirt = 0;
    int16_t popUps = 0;

    // Fixed-size tables.
    std::array<std::array<int16_t, kMapRows + 2>, kMapColumns + 2> tileMap{};  // [column][row]
    std::array<int16_t, kAnimatedTileSlots> animatedTilesX{};
    std::array<int16_t, kAnimatedTileSlots> animatedTilesY{};
    std::unique_ptr<ScreenPage> framePage;
    std::unique_ptr<ScreenPage> backgroundPage;
    std::array<Explosion, kExplosionSlots> explosions{};

    // Tables sized by maxPlayers (entries 0..maxPlayers).
    std::vector<SpriteBank> spriteBanks;
    std::vector<PlayerRecord> players;
    std::vector<std::string> spriteFiles;
    std::vector<int16_t> projectileCount;
    std::vector<int16_t> projectileSpeed;
    std::vector<ProjectileRow> projectiles;  // projectiles[fighter][slot]
    std::vector<int16_t> reloadCounter;
    std::vector<int16_t> deathDirection;
    std::vector<int16_t> pendingKills;  // (victim, killer), use PendingKill()
    std::vector<int16_t> aiResting;
    std::vector<int16_t> aiBarCount;
    std::vector<int16_t> fireSignal;

    // Match counters.
    int16_t explosionCount = 0;
    int16_t animatedTileCount = 0;
    int16_t tileAnimFrame = 0;
    int16_t tileAnimPhase = 0;
    int16_t shieldOne = 0;
    int16_t shieldTwo = 0;
    int16_t fourWayFire = 0;
    int16_t popUpX = 0;
    int16_t popUpY = 0;
    int16_t popUpPicture = 0;
    int16_t popUpTimer = 0;

    // Values of the game loop, meaningful within one frame or turn.
    int16_t stepPending = 0;
    int16_t protectedPlayer = 0;
    int16_t savedX = 0;
    int16_t savedY = 0;

    // Keyboard driver.
    std::array<int16_t, 129> keyTable{};
    // Presses not yet read (see KeyDown): a bit for this frame and one for
    // the frame before.
    std::array<uint8_t, 129> keyPresses{};
    bool driverBuilt = false;
    bool driverInstalled = false;

    // Match timer and end of match.
    bool matchTimerArmed = false;
    bool endingMatch = false;

    // The link channel, open for the whole of a linked match.
    // Shared only so that the state need not know how a channel is closed:
    // the pointer carries its own way of deleting it.
    std::shared_ptr<SerialChannel> linkChannel;
    // When the current linked frame started, in microseconds of the clock.
    int64_t linkFrameStartUs = 0;
    // The other side's lines that trail on this screen.
    LinkTrail linkTrail;
};

// Creates the tables sized by maxPlayers, zero-filled. Refuses a maxPlayers
// outside 0..11 with a FatalError.
void CreateFighterTables(GameState& game);

// pendingKills(victim, killer).
inline int16_t& PendingKill(GameState& game, int victim, int killer) {
    return game.pendingKills[static_cast<size_t>(victim) * (game.maxPlayers + 1) + killer];
}

// The tile at map cell (column, row); cells outside the table read as open.
inline int16_t TileAt(const GameState& game, int column, int row) {
    if (column < 0 || column > kMapColumns + 1 || row < 0 || row > kMapRows + 1) {
        return 0;
    }
    return game.tileMap[column][row];
}

inline bool IsWallTile(int16_t tile) { return tile >= 1 && tile <= 23; }

}  // namespace kx
