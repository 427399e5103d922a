#include "sim/projectiles.h"

#include <algorithm>
#include <array>
#include <bit>

#include "platform/display.h"
#include "platform/random.h"
#include "platform/sound.h"
#include "sim/blasts.h"
#include "sim/collision_index.h"
#include "sim/fighter_cells.h"
#include "sim/open_cells.h"
#include "state/numbers.h"
#include "video/pages.h"

namespace kx {

namespace {

constexpr int16_t kFrozenRight = 36;
constexpr int16_t kFreezeFrames = 200;
constexpr int kFirstShotPicture = 32;
constexpr std::array<int, 2> kCornerOffsets = {10, 19};
constexpr std::array<int, 2> kColourOffsets = {1, 6};

// Rebuilt in every pass; kept between frames only to spare the allocation.
CollisionIndex collisionIndex;
FighterCells fighterCells;

int16_t CellOf(int16_t position, int offset) { return IntDiv(Wrap16(position + offset), 10); }

bool IsVertical(int16_t heading) { return heading == kPoseUp || heading == kPoseDown; }
bool IsHorizontal(int16_t heading) { return heading == kPoseRight || heading == kPoseLeft; }

// Facing value to the index of that facing (right, left, down, up), or -1.
int FacingIndex(int16_t heading) {
    switch (heading) {
        case kPoseRight:
            return 0;
        case kPoseLeft:
            return 1;
        case kPoseDown:
            return 2;
        case kPoseUp:
            return 3;
        default:
            return -1;
    }
}

bool CornerInWall(const GameState& game, const Projectile& shot, int ox, int oy) {
    return IsWallTile(TileAt(game, CellOf(shot.x, ox), CellOf(shot.y, oy)));
}

// State of one projectile pass.
struct Pass {
    GameState& game;
    CollisionIndex* index;  // only with UNFAIRFIRE
    // Fighters' corner cells, fixed for the pass: hits change poses, never
    // positions.
    const FighterCells& fighters;
    // The display does not change during the pass.
    const ScreenPage& shown;
};

// Marks the fighters for one pass and clears them again after it.
struct MarkedFighters {
    MarkedFighters(FighterCells& table, const GameState& game) : cells(table) {
        MarkFighters(cells, game);
    }
    ~MarkedFighters() { ClearFighters(cells); }
    MarkedFighters(const MarkedFighters&) = delete;
    MarkedFighters& operator=(const MarkedFighters&) = delete;
    FighterCells& cells;
};

void Wobble(const GameState& game, Projectile& shot) {
    const int16_t r = RandomRange(1, 2);
    if (!IsVertical(shot.heading) && !IsHorizontal(shot.heading)) {
        return;
    }
    const int shift = r == 1 ? 2 : -2;
    int16_t& axis = IsVertical(shot.heading) ? shot.x : shot.y;
    axis = Wrap16(axis + shift);
    // Every corner in a wall takes the shift back once, all four judged where
    // the shift put the projectile: pushed flat against a wall it bounces
    // off to the other side.
    int undo = 0;
    for (int oy : kCornerOffsets) {
        for (int ox : kCornerOffsets) {
            if (CornerInWall(game, shot, ox, oy)) {
                ++undo;
            }
        }
    }
    axis = Wrap16(axis - undo * shift);
}

bool SteeredHere(const GameState& game, int p) {
    return p == game.playerOne || (p == game.playerTwo && game.tookGame == 1);
}

void Move(const GameState& game, int p, Projectile& shot) {
    if (FacingIndex(shot.heading) < 0) {
        return;
    }
    const int16_t speed = game.projectileSpeed[p];
    int16_t& axis = IsVertical(shot.heading) ? shot.y : shot.x;
    const int sign = shot.heading == kPoseRight || shot.heading == kPoseDown ? 1 : -1;
    if (SteeredHere(game, p)) {
        axis = Wrap16(axis + sign * speed);
    } else {
        // The others' shots fly at a speed scaled by the skill setting.
        const double d = static_cast<double>(speed) * game.difficulty / 2.0;
        axis = RoundHalfEven16(static_cast<double>(axis) + sign * d);
    }
}

void Drift(Projectile& shot) {
    if (shot.drift == 0) {
        return;
    }
    if (IsVertical(shot.heading)) {
        shot.x = Wrap16(shot.x + shot.drift);
    } else if (IsHorizontal(shot.heading)) {
        shot.y = Wrap16(shot.y + shot.drift);
    }
}

void Rotate(Projectile& shot) {
    switch (shot.heading) {
        case kPoseRight:
            shot.heading = kPoseDown;
            break;
        case kPoseDown:
            shot.heading = kPoseLeft;
            break;
        case kPoseLeft:
            shot.heading = kPoseUp;
            break;
        case kPoseUp:
            shot.heading = kPoseRight;
            break;
        default:
            break;
    }
}

bool Unharmed(const GameState& game, int p, int target) {
    const bool partners = (p == game.playerOne && target == game.playerTwo) ||
                          (p == game.playerTwo && target == game.playerOne);
    if (game.coop == 1 && partners) {
        return true;
    }
    if (target == game.playerOne && game.shieldOne != 0) {
        return true;
    }
    return target == game.playerTwo && game.shieldTwo != 0;
}

void Strike(GameState& game, int p, int target) {
    PlayerRecord& victim = game.players[target];
    if (game.players[p].freeze != 0) {
        if (victim.pose != kPoseDying) {
            victim.step = 0;
            PendingKill(game, target, p) = 1;
            const int facing = FacingIndex(victim.pose);
            if (facing >= 0) {
                victim.pose = static_cast<int16_t>(kFrozenRight + facing);
            }
            if (victim.freezeTimer == 0) {
                victim.freezeTimer = kFreezeFrames;
            }
        }
        return;
    }
    if (victim.pose != kPoseDying) {
        victim.step = 0;
        SoundEvent(SoundKind::kDeath, victim.x + 5);
    }
    victim.pose = kPoseDying;
    PendingKill(game, target, p) = 1;
}

// Walls and fighters under the four corners. True when something was
// struck; `cell` is then the cell of the last corner that struck.
bool StrikeWallsAndFighters(Pass& pass, int p, const Projectile& shot, MapCell& cell) {
    GameState& game = pass.game;
    bool hit = false;
    for (int cy = 0; cy < 2; ++cy) {
        for (int cx = 0; cx < 2; ++cx) {
            const int16_t column = CellOf(shot.x, kCornerOffsets[cx]);
            const int16_t row = CellOf(shot.y, kCornerOffsets[cy]);
            if (IsWallTile(TileAt(game, column, row))) {
                hit = true;
                cell = {column, row};
            }
            uint16_t under = FightersAt(pass.fighters, 2 * cy + cx, column, row);
            under &= static_cast<uint16_t>(~(1u << p));
            for (; under != 0; under &= static_cast<uint16_t>(under - 1)) {
                const int target = std::countr_zero(under);
                if (Unharmed(game, p, target)) {
                    continue;
                }
                Strike(game, p, target);
                hit = true;
                cell = {column, row};
            }
        }
    }
    return hit;
}

void BlastFor(GameState& game, int owner, const Projectile& shot, int16_t column, int16_t row) {
    const PlayerRecord& fighter = game.players[owner];
    Blast(game, column, row, fighter.explode, static_cast<int16_t>(owner), shot.heading,
          fighter.explodePassWalls);
}

// Projectile against projectile: the first projectile of another fighter in
// the same collision cell. True when they collided (both are gone).
bool Collide(Pass& pass, int p, const Projectile& shot) {
    const CollisionCell cell = CollisionCellOf(shot);
    const CollisionPartner partner = FindPartner(*pass.index, pass.game, p, cell);
    if (partner.fighter == 0) {
        return false;
    }
    BlastFor(pass.game, p, shot, cell.column, cell.row);
    TakePartner(*pass.index, partner, cell);
    const Projectile& other = pass.game.projectiles[partner.fighter][partner.slot];
    const CollisionCell otherCell = CollisionCellOf(other);
    BlastFor(pass.game, partner.fighter, other, otherCell.column, otherCell.row);
    return true;
}

// A pixel off the display reads as 0, never a lethal colour.
uint8_t ShownColour(const ScreenPage& shown, int x, int y) {
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) {
        return 0;
    }
    return shown[static_cast<size_t>(y * kScreenWidth + x)];
}

// Lethal colours on the display (the previous frame). True when the
// projectile exploded on one.
bool TouchLethalColour(Pass& pass, int p, const Projectile& shot, bool hit) {
    for (int oy : kColourOffsets) {
        for (int ox : kColourOffsets) {
            const uint8_t colour = ShownColour(pass.shown, shot.x + ox, shot.y + oy);
            if (colour == kLethalColourA || (colour == kLethalColourB && !hit)) {
                BlastFor(pass.game, p, shot, CellOf(shot.x, ox), CellOf(shot.y, oy));
                return true;
            }
        }
    }
    return false;
}

bool OffThePlayfield(const Projectile& shot) {
    return shot.x < 10 || shot.x > 300 || shot.y < 10 || shot.y > 180;
}

// One step of a projectile of fighter p. True when it is still live
// afterwards; the caller drops it from the row otherwise.
bool StepProjectile(Pass& pass, int p, Projectile& shot) {
    GameState& game = pass.game;
    const PlayerRecord& shooter = game.players[p];
    if (shooter.drunk != 0) {
        Wobble(game, shot);
    }
    Move(game, p, shot);
    Drift(shot);
    if (shooter.rotate != 0) {
        Rotate(shot);
    }
    // A heading that is no facing gives a picture number outside the bank,
    // which draws nothing.
    const int facing = FacingIndex(shot.heading);
    DrawSprite(shot.x, shot.y, game.spriteBanks[p], facing < 0 ? -1 : kFirstShotPicture + facing,
               *game.framePage);

    MapCell cell;
    const bool hit = StrikeWallsAndFighters(pass, p, shot, cell);
    if (pass.index != nullptr) {
        if (Collide(pass, p, shot) || TouchLethalColour(pass, p, shot, hit)) {
            return false;
        }
    }
    if (hit) {
        BlastFor(game, p, shot, cell.column, cell.row);
        return false;
    }
    return !OffThePlayfield(shot);
}

// Fighter p's projectiles in slot order. A removed projectile closes the row
// up behind it; the row is rewritten in place as the pass goes, which no one
// can tell from moving every later projectile down at each removal: only
// this loop reads p's row while it runs.
void StepFighter(Pass& pass, int p) {
    GameState& game = pass.game;
    int16_t& count = game.projectileCount[p];
    const int live = std::min<int>(count, kProjectileSlots - 1);
    if (live <= 0) {
        return;
    }
    auto& row = game.projectiles[p];
    int kept = 0;
    for (int slot = 1; slot <= live; ++slot) {
        Projectile shot = row[slot];
        if (StepProjectile(pass, p, shot)) {
            row[++kept] = shot;
        }
    }
    count = static_cast<int16_t>(kept);
}

}  // namespace

void UpdateProjectiles(GameState& game) {
    const MarkedFighters marked(fighterCells, game);
    Pass pass{game, game.unfairFire != 0 ? &collisionIndex : nullptr, fighterCells, DisplayPixels()};
    if (pass.index != nullptr) {
        for (int d = 1; d <= game.maxPlayers; ++d) {
            IndexFighter(*pass.index, game, d);
        }
    }
    for (int p = 1; p <= game.maxPlayers; ++p) {
        if (pass.index != nullptr) {
            // Projectiles taken by earlier fighters' shots are not handled.
            DropTaken(*pass.index, game, p);
        }
        StepFighter(pass, p);
        // The fighters after p look for p's projectiles where they now are.
        if (pass.index != nullptr) {
            IndexFighter(*pass.index, game, p);
        }
    }
    if (pass.index != nullptr) {
        for (int d = 1; d <= game.maxPlayers; ++d) {
            DropTaken(*pass.index, game, d);
        }
    }
}

}  // namespace kx
