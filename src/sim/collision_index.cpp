#include "sim/collision_index.h"

#include <algorithm>

#include "state/numbers.h"

namespace kx {

CollisionCell CollisionCellOf(const Projectile& shot) {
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

static int16_t* HeadOf(CollisionRow& row, CollisionCell cell, bool create) {
    const int grid = GridOf(cell);
    if (grid >= 0) {
        return &row.head[grid];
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

static int16_t HeadId(const CollisionRow& row, CollisionCell cell) {
    const int grid = GridOf(cell);
    if (grid >= 0) {
        return row.head[grid];
    }
    for (const auto& entry : row.far) {
        if (entry.first == cell) {
            return entry.second;
        }
    }
    return 0;
}

void IndexFighter(CollisionIndex& index, const GameState& game, int d) {
    CollisionRow& row = index.rows[d];
    for (int id = 1; id <= row.indexed; ++id) {
        if (row.gridOf[id] >= 0) {
            row.head[row.gridOf[id]] = 0;
        }
    }
    row.far.clear();
    const int count = std::min<int>(game.projectileCount[d], kProjectileSlots - 1);
    // Linking from the last slot down leaves every cell's chain in slot order.
    for (int slot = count; slot >= 1; --slot) {
        const CollisionCell cell = CollisionCellOf(game.projectiles[d][slot]);
        const auto id = static_cast<int16_t>(slot);
        row.tag[slot] = id;
        row.gridOf[slot] = static_cast<int16_t>(GridOf(cell));
        int16_t* head = HeadOf(row, cell, true);
        row.next[slot] = *head;
        *head = id;
    }
    row.indexed = static_cast<int16_t>(std::max(count, 0));
}

CollisionPartner FindPartner(const CollisionIndex& index, const GameState& game, int p,
                             CollisionCell cell) {
    for (int d = 1; d <= game.maxPlayers; ++d) {
        if (d == p) {
            continue;
        }
        const CollisionRow& row = index.rows[d];
        const int16_t id = HeadId(row, cell);
        if (id == 0) {
            continue;
        }
        // Removals keep the ids in ascending slot order.
        const int count = std::min<int>(game.projectileCount[d], kProjectileSlots - 1);
        const auto first = row.tag.begin() + 1;
        const auto found = std::lower_bound(first, first + count, id);
        return {d, static_cast<int>(found - row.tag.begin())};
    }
    return {};
}

void ForgetPartner(CollisionIndex& index, int fighter, CollisionCell cell) {
    CollisionRow& row = index.rows[fighter];
    int16_t* head = HeadOf(row, cell, false);
    if (head != nullptr && *head != 0) {
        *head = row.next[*head];
    }
}

void ShiftTags(CollisionIndex& index, int d, int slot, int count) {
    auto& tag = index.rows[d].tag;
    for (int s = slot; s < count; ++s) {
        tag[s] = tag[s + 1];
    }
}

}  // namespace kx
