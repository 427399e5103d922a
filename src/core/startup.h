#pragma once

#include "state/game_state.h"

namespace kx {

// Plays the one match of this run: start-up, GameLoop, EndMatch. Returns
// the exit status (state/exit_status.h) after "KX2.DAT" has been written;
// failures throw FatalError.
int StartUp(GameState& game);

// Refuses PLAYERONE or PLAYERTWO outside 0..maxPlayers with a FatalError.
void CheckHumanFighters(const GameState& game);

// Closes the link, removes the keyboard driver and writes "KX2.DAT".
void EndMatch(GameState& game);

}  // namespace kx
