#include "demo_data/arena_map.h"

#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kx::demo {

namespace {

constexpr int kColumns = kMapColumns;
constexpr int kRows = kMapRows;

// The top-left quarter of the arena; the other three quarters are its
// mirror images, so no corner of the map favours anyone.
//   #  stone          B  brick          b  sooty brick    W  brick window
//   M  steel plate    G  grate          Z  hazard plate   =  |  pipes
//   X  crates         O  barrel         *  hedge          @  boulder
//   T  tree           I  pillar         ~  water          .  open ground
constexpr std::array<std::string_view, kRows / 2> kQuarter{
    "################",
    "#*.........#....",
    "#..XO......#....",
    "#..X............",
    "#.......BBWBb...",
    "#...T...B.......",
    "#.......B....I..",
    "#..ZMG..........",
    "#..|.....*....~~",
    "#..|...@......~~",
};

// Which tiles a map character stands for. A cell takes one of them by a
// fixed scramble of its position, so long walls do not look stamped out.
const std::map<char, std::vector<int>>& Tiles() {
    static const std::map<char, std::vector<int>> tiles{
        {'.', {0}},
        {'#', {1, 1, 1, 2, 1, 3, 1, 4, 5, 1, 1}},
        {'B', {6, 6, 6, 8, 6, 9}},
        {'b', {7}},
        {'W', {10}},
        {'M', {11}},
        {'G', {12}},
        {'Z', {13}},
        {'=', {14}},
        {'|', {15}},
        {'X', {16, 17, 16}},
        {'O', {18}},
        {'*', {19, 20}},
        {'@', {21}},
        {'T', {22}},
        {'I', {23}},
        {'~', {24}},
    };
    return tiles;
}

char CellAt(int column, int row) {
    const int quarterRow = row < kRows / 2 ? row : kRows - 1 - row;
    const int quarterColumn = column < kColumns / 2 ? column : kColumns - 1 - column;
    const std::string_view line = kQuarter[quarterRow];
    if (line.size() != kColumns / 2) {
        throw std::logic_error("map row \"" + std::string(line) + "\" is not 16 wide");
    }
    return line[quarterColumn];
}

int TileAt(int column, int row) {
    const char cell = CellAt(column, row);
    const auto found = Tiles().find(cell);
    if (found == Tiles().end()) {
        throw std::logic_error("map character '" + std::string(1, cell) + "' has no tile");
    }
    const std::vector<int>& choices = found->second;
    const unsigned scramble = static_cast<unsigned>(column * 73 + row * 151 + column * row * 7);
    return choices[scramble % choices.size()];
}

}  // namespace

void LayArenaMap(GameState& game) {
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            game.tileMap[column + 1][row + 1] = static_cast<int16_t>(TileAt(column, row));
        }
    }
}

}  // namespace kx::demo
