#pragma once

#include "state/game_state.h"

namespace kx {

// Opens the serial port numbered comPort as the link channel when comPort is
// 1..4 (any other number opens nothing; the first exchange then stops the
// program), then gives the remote fighter its start-up shield of 50 frames.
// StartUp calls it for a linked match only. KX_LINK_TRAIL (0..8 or auto)
// sets how many frames the other side's lines may trail; without it a
// network link follows its round trip and any other link trails by none.
void OpenLink(GameState& game);

// One exchange per frame, at its very end. The MASTER sends its own fighter,
// receives the SLAVE's and sends the computer fighters (every fighter but
// its own two, which with the people on 1 and 2 is 3..maxPlayers); the
// SLAVE receives first, then sends, then receives every fighter but its own
// two. Both then make the shots that the received lines signal.
//
// With a trail of k frames a side sends its lines without waiting and
// applies the other side's lines of k frames ago, waiting only when they
// have not arrived; the bytes on the wire are the same, so either side may
// run any trail, a plain lock-step one included.
//
// While a side reads a line it keeps testing the match timer and the window
// close, so it ends on its own clock whatever the other side sends or fails
// to send. Once the match runs, no link failure throws the scores away: the
// other side going away (hang-up, dropped modem lines, a send that timed
// out) ends the match as Esc ends it, and a malformed line ends it with
// kExitLinkCorrupted; both throw MatchOver with a note saying why.
void LinkExchangeMaster(GameState& game);
void LinkExchangeSlave(GameState& game);

// Takes in whatever lines have arrived, without waiting: between exchanges
// a trailing side learns when the other side's lines come.
void LinkTakeIn(GameState& game);

// Closing when no link was opened does nothing.
void CloseLink(GameState& game);

}  // namespace kx
