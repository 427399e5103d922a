#pragma once

#include <array>
#include <cstdint>

#include "state/game_state.h"

namespace kx {

// Where the probe corners of every fighter lie, by corner, so that a
// projectile finds the fighters under each of its own corners with one
// look-up. Fighters do not move during the projectile pass.
struct FighterCells {
    static constexpr int kLeft = -8;
    static constexpr int kTop = -8;
    static constexpr int kWidth = 56;
    static constexpr int kHeight = 48;

    // Bit X set: fighter X has corner k in that cell. Corner k = 2 * (row
    // offset 19) + (column offset 19), in the order the corners are tested.
    std::array<std::array<uint16_t, kWidth * kHeight>, 4> mask{};
    // Corner cells of each fighter, and those that fall outside the table.
    std::array<std::array<int16_t, 2>, kMaxFighters + 1> column{};
    std::array<std::array<int16_t, 2>, kMaxFighters + 1> row{};
    std::array<uint16_t, 4> outside{};
    int marked = 0;
};

// Records fighters 1..maxPlayers where they stand now.
void MarkFighters(FighterCells& cells, const GameState& game);

// Empties the table again, for the next pass.
void ClearFighters(FighterCells& cells);

uint16_t FightersOffTable(const FighterCells& cells, int corner, int16_t column, int16_t row);

// The fighters, one bit each, whose corner k lies in map cell (column, row).
// Asked four times for every projectile in every frame, hence inline.
inline uint16_t FightersAt(const FighterCells& cells, int corner, int16_t column, int16_t row) {
    const int gx = column - FighterCells::kLeft;
    const int gy = row - FighterCells::kTop;
    if (gx >= 0 && gx < FighterCells::kWidth && gy >= 0 && gy < FighterCells::kHeight) {
        return cells.mask[static_cast<size_t>(corner)][static_cast<size_t>(gy * FighterCells::kWidth + gx)];
    }
    return FightersOffTable(cells, corner, column, row);
}

}  // namespace kx
