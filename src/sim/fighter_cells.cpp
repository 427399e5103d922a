/*
 * Enters the four probe corners of each fighter as bits in per-cell masks, with corners beyond the
 * table gathered in `outside`. MarkFighters only adds bits to the masks, so ClearFighters must run
 * before the next marking or old positions would still be found.
 */
#include "sim/fighter_cells.h"

#include <bit>

#include "state/numbers.h"

namespace kx {

static constexpr int kOffsets[2] = {10, 19};

static int GridOf(int16_t column, int16_t row) {
    const int gx = column - FighterCells::kLeft;
    const int gy = row - FighterCells::kTop;
    if (gx < 0 || gx >= FighterCells::kWidth || gy < 0 || gy >= FighterCells::kHeight) {
        return -1;
    }
    return gy * FighterCells::kWidth + gx;
}

void MarkFighters(FighterCells& cells, const GameState& game) {
    cells.outside = {};
    cells.marked = game.maxPlayers;
    for (int x = 1; x <= game.maxPlayers; ++x) {
        const auto bit = static_cast<uint16_t>(1u << x);
        for (int k = 0; k < 2; ++k) {
            // A fighter at x = 5 gets columns 15 / 10 = 1 and 24 / 10 = 2.
            cells.column[x][k] = IntDiv(Wrap16(game.players[x].x + kOffsets[k]), 10);
            cells.row[x][k] = IntDiv(Wrap16(game.players[x].y + kOffsets[k]), 10);
        }
        for (int corner = 0; corner < 4; ++corner) {
            const int grid = GridOf(cells.column[x][corner % 2], cells.row[x][corner / 2]);
            if (grid >= 0) {
                cells.mask[corner][static_cast<size_t>(grid)] |= bit;
            } else {
                cells.outside[corner] |= bit;
            }
        }
    }
}

void ClearFighters(FighterCells& cells) {
    for (int x = 1; x <= cells.marked; ++x) {
        for (int corner = 0; corner < 4; ++corner) {
            // The stored cells are used, not the fighters' positions, so clearing works even after
            // they have moved.
            const int grid = GridOf(cells.column[x][corner % 2], cells.row[x][corner / 2]);
            if (grid >= 0) {
                cells.mask[corner][static_cast<size_t>(grid)] = 0;
            }
        }
    }
    cells.marked = 0;
}

uint16_t FightersOffTable(const FighterCells& cells, int corner, int16_t column, int16_t row) {
    // A cell off the table can only hold corners that are off it too.
    uint16_t found = 0;
    // Each round drops the lowest set bit: 0b0110 yields fighter 1, then 0b0100 yields fighter 2.
    for (uint16_t rest = cells.outside[corner]; rest != 0; rest &= static_cast<uint16_t>(rest - 1)) {
        const int x = std::countr_zero(rest);
        if (cells.column[x][corner % 2] == column && cells.row[x][corner / 2] == row) {
            found |= static_cast<uint16_t>(1u << x);
        }
    }
    return found;
}

}  // namespace kx
