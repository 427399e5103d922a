#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state/game_state.h"

namespace kx {

// "KX2.DAT": each fighter's score, one line each in slot order, ending in
// carriage return and line feed.
std::string EncodeScores(const GameState& game);

// The scores of a "KX2.DAT" as EncodeScores writes them. Throws FatalError
// naming the line for anything else.
std::vector<int16_t> DecodeScores(const std::string& bytes);

}  // namespace kx
