#pragma once

#include "state/game_state.h"

namespace kx {

// Opens the serial port numbered comPort as the link channel when comPort is
// 1..4 (any other number opens nothing; the first exchange then stops the
// program), then gives the remote fighter its start-up shield of 50 frames.
// StartUp calls it for a linked match only.
void OpenLink(GameState& game);

// One exchange per frame, at its very end. The MASTER sends its own fighter,
// receives the SLAVE's and sends the computer fighters 3..maxPlayers; the
// SLAVE receives first, then sends, then receives every fighter but its own
// two. Both then make the shots that the received lines signal.
//
// While a side waits for a line it keeps testing the match timer and the
// window close, so it ends on its own clock even when the other side has
// stopped sending; when the other side hangs up, the match ends as Esc ends
// it (MatchOver), after one line on stderr.
void LinkExchangeMaster(GameState& game);
void LinkExchangeSlave(GameState& game);

// Closing when no link was opened does nothing.
void CloseLink(GameState& game);

}  // namespace kx
