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
// While a side reads a line it keeps testing the match timer and the window
// close, so it ends on its own clock whatever the other side sends or fails
// to send. Once the match runs, no link failure throws the scores away: the
// other side going away (hang-up, dropped modem lines, a send that timed
// out) ends the match as Esc ends it, and a malformed line ends it with
// kExitLinkCorrupted; both throw MatchOver with a note saying why.
void LinkExchangeMaster(GameState& game);
void LinkExchangeSlave(GameState& game);

// Closing when no link was opened does nothing.
void CloseLink(GameState& game);

}  // namespace kx
