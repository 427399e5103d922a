#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "state/game_state.h"

namespace kx {

// The cell two projectiles must share to collide: the map cell holding the
// pixel 18 right of and 18 below the projectile's corner.
struct CollisionCell {
    int16_t column = 0;
    int16_t row = 0;
    bool operator==(const CollisionCell&) const = default;
};

CollisionCell CollisionCellOf(const Projectile& shot);

// Cells near the playfield get a direct table; projectiles far outside it
// (positions are any 16-bit number) are kept in a short list instead.
constexpr int kIndexLeft = -8;
constexpr int kIndexTop = -8;
constexpr int kIndexWidth = 56;
constexpr int kIndexHeight = 48;

// The live projectiles of one fighter by cell. Each projectile gets an id,
// its slot when the row was indexed; ids keep slot order through removals,
// so the lowest id in a cell is the projectile that comes first.
struct CollisionRow {
    std::array<int16_t, kProjectileSlots> tag{};     // id of the projectile now in each slot
    std::array<int16_t, kProjectileSlots> next{};    // next id in the same cell, 0 at the end
    std::array<int16_t, kProjectileSlots> gridOf{};  // table cell of each id, -1 for the list
    std::array<int16_t, kIndexWidth * kIndexHeight> head{};  // lowest id in each table cell
    std::vector<std::pair<CollisionCell, int16_t>> far;      // lowest id in the other cells
    int16_t indexed = 0;
};

struct CollisionIndex {
    std::array<CollisionRow, kMaxFighters + 1> rows;
};

// Indexes fighter d's projectiles where they stand now.
void IndexFighter(CollisionIndex& index, const GameState& game, int d);

struct CollisionPartner {
    int fighter = 0;  // 0: nothing in the cell
    int slot = 0;
};

// The first projectile, fighters 1..maxPlayers other than p and then slots
// in order, whose collision cell is `cell`. Valid while every other
// fighter's projectiles have kept the cells they were indexed with and have
// only lost, through ForgetPartner, the first projectile of a cell.
CollisionPartner FindPartner(const CollisionIndex& index, const GameState& game, int p,
                             CollisionCell cell);

// Takes the partner just found out of its cell; the caller removes it from
// its row.
void ForgetPartner(CollisionIndex& index, int fighter, CollisionCell cell);

// Keeps the ids beside the projectiles when slot `slot` of a row of `count`
// projectiles is removed.
void ShiftTags(CollisionIndex& index, int d, int slot, int count);

}  // namespace kx
