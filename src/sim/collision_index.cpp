/*
 * Sorts each fighter's live projectiles by collision cell, so that a partner is found by look-up
 * instead of a scan of every row. IndexFighter builds a row, FindPartner reads the first slot of a
 * cell, and TakePartner unlinks and marks that slot. DropTaken then closes up the game's own
 * array, which renumbers the slots, so a row that lost projectiles must be indexed again before
 * the next search.
 */
#include "sim/collision_index.h"

#include <algorithm>

#include "state/numbers.h"

namespace kx {

CollisionCell CollisionCellOf(const Projectile& shot) {
    // The 28 is the 18 pixel offset plus 10, because cells count from 1: x = 0 gives 28 / 10 = 2,
    // the cell of pixels 10 to 19.
    return {IntDiv(Wrap16(shot.x + 28), 10), IntDiv(Wrap16(shot.y + 28), 10)};
}

static int GridOf(CollisionCell cell) {
    const int gx = cell.column - kIndexLeft;
    const int gy = cell.row - kIndexTop;
    if (gx < 0 || gx >= kIndexWidth || gy < 0 || gy >= kIndexHeight) {
        return -1;
    }
    return gy * kIndexWidth + gx;
}

// With create set, a missing far cell is added with head 0, which ends its chain. The pointer may
// dangle once another far cell is added.
static int16_t* HeadOf(CollisionRow& row, CollisionCell cell, bool create) {
    const int grid = GridOf(cell);
    if (grid >= 0) {
        return &row.head[static_cast<size_t>(grid)];
    }
    for (auto& entry : row.far) {
        if (entry.first == cell) {
            return &entry.second;
        }
    }
    if (!create) {
        return nullptr;
    }
    row.far.emplace_back(cell, int16_t{0});
    return &row.far.back().second;
}

static int16_t HeadSlot(const CollisionRow& row, CollisionCell cell) {
    const int grid = GridOf(cell);
    if (grid >= 0) {
        return row.head[static_cast<size_t>(grid)];
    }
    for (const auto& entry : row.far) {
        if (entry.first == cell) {
            return entry.second;
        }
    }
    return 0;
}

static int LiveSlots(const GameState& game, int d) {
    // Slot 0 is unused, so the last index is kProjectileSlots - 1.
    return std::clamp<int>(game.projectileCount[d], 0, kProjectileSlots - 1);
}

void IndexFighter(CollisionIndex& index, const GameState& game, int d) {
    CollisionRow& row = index.rows[d];
    // Only the table cells filled by the last indexing are emptied, not all 56 * 48 heads.
    for (int slot = 1; slot <= row.indexed; ++slot) {
        if (row.gridOf[slot] >= 0) {
            row.head[static_cast<size_t>(row.gridOf[slot])] = 0;
        }
        row.taken[slot] = false;
    }
    row.far.clear();
    row.takenCount = 0;
    const int count = LiveSlots(game, d);
    // Linking from the last slot down leaves every cell's chain in slot order.
    for (int slot = count; slot >= 1; --slot) {
        const CollisionCell cell = CollisionCellOf(game.projectiles[d][slot]);
        row.gridOf[slot] = static_cast<int16_t>(GridOf(cell));
        int16_t* head = HeadOf(row, cell, true);
        row.next[slot] = *head;
        *head = static_cast<int16_t>(slot);
    }
    row.indexed = static_cast<int16_t>(count);
}

CollisionPartner FindPartner(const CollisionIndex& index, const GameState& game, int p,
                             CollisionCell cell) {
    for (int d = 1; d <= game.maxPlayers; ++d) {
        if (d == p) {
            continue;
        }
        const int16_t slot = HeadSlot(index.rows[d], cell);
        if (slot != 0) {
            return {d, slot};
        }
    }
    return {};
}

void TakePartner(CollisionIndex& index, CollisionPartner partner, CollisionCell cell) {
    CollisionRow& row = index.rows[partner.fighter];
    // Only the first of a cell is ever taken, so the chain simply moves on.
    int16_t* head = HeadOf(row, cell, false);
    if (head != nullptr && *head == partner.slot) {
        *head = row.next[partner.slot];
    }
    row.taken[partner.slot] = true;
    row.takenCount = Wrap16(row.takenCount + 1);
}

void DropTaken(CollisionIndex& index, GameState& game, int d) {
    CollisionRow& row = index.rows[d];
    if (row.takenCount == 0) {
        return;
    }
    auto& shots = game.projectiles[d];
    const int count = LiveSlots(game, d);
    int kept = 0;
    for (int slot = 1; slot <= count; ++slot) {
        // Since kept never passes slot, packing in place is sound: with slot 2 of 4 taken, 3 moves
        // to 2 and 4 to 3.
        if (!row.taken[slot]) {
            shots[++kept] = shots[slot];
        }
        row.taken[slot] = false;
    }
    game.projectileCount[d] = static_cast<int16_t>(kept);
    row.takenCount = 0;
}

}  // namespace kx
