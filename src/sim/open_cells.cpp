/*
 * Picks a random open map cell by rejection: a full scan first proves that one exists, then cells
 * are drawn until one holds 0.
 */
#include "sim/open_cells.h"

#include "platform/random.h"

namespace kx {

static bool AnyOpenCell(const GameState& game) {
    for (int column = 1; column <= kMapColumns; ++column) {
        for (int row = 1; row <= kMapRows; ++row) {
            if (game.tileMap[column][row] == 0) {
                return true;
            }
        }
    }
    return false;
}

bool RandomOpenCell(const GameState& game, MapCell& cell) {
    if (!AnyOpenCell(game)) {
        return false;
    }
    // Ends because the scan covered the same range; on failure above, `cell` keeps its old value.
    for (;;) {
        const int16_t column = RandomRange(1, kMapColumns);
        const int16_t row = RandomRange(1, kMapRows);
        if (TileAt(game, column, row) == 0) {
            cell.column = column;
            cell.row = row;
            return true;
        }
    }
}

}  // namespace kx
