#pragma once

#include <array>
#include <cstdint>
#include <utility>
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

// The live projectiles of one fighter by cell, each cell's slots chained in
// slot order. A projectile taken by a collision is only marked: its row is
// closed up later, so that no removal has to move the rest of the row.
struct CollisionRow {
    std::array<int16_t, kProjectileSlots> next{};    // next slot in the same cell, 0 at the end
    std::array<int16_t, kProjectileSlots> gridOf{};  // table cell of each slot, -1 for the list
    std::array<bool, kProjectileSlots> taken{};
    std::array<int16_t, kIndexWidth * kIndexHeight> head{};  // first slot in each table cell
    std::vector<std::pair<CollisionCell, int16_t>> far;      // first slot in the other cells
    int16_t indexed = 0;
    int16_t takenCount = 0;
};

struct CollisionIndex {
    std::array<CollisionRow, kMaxFighters + 1> rows;
};

// Indexes fighter d's projectiles where they stand now; its row must hold
// no taken projectile.
void IndexFighter(CollisionIndex& index, const GameState& game, int d);

struct CollisionPartner {
    int fighter = 0;  // 0: nothing in the cell
    int slot = 0;
};

// The first projectile not yet taken, fighters 1..maxPlayers other than p
// and then slots in order, whose collision cell is `cell`. Valid while every
// other fighter's projectiles keep the cells they were indexed with.
CollisionPartner FindPartner(const CollisionIndex& index, const GameState& game, int p,
                             CollisionCell cell);

// Marks the partner just found as taken out of the match.
void TakePartner(CollisionIndex& index, CollisionPartner partner, CollisionCell cell);

// Closes up fighter d's row over its taken projectiles, keeping the order.
void DropTaken(CollisionIndex& index, GameState& game, int d);

}  // namespace kx
