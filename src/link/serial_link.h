#pragma once

#include "state/game_state.h"

namespace kx {

void OpenLink(GameState& game);
void LinkExchangeMaster(GameState& game);
void LinkExchangeSlave(GameState& game);
// Closing when no link was opened does nothing.
void CloseLink(GameState& game);

}  // namespace kx
