#pragma once

#include "kx_tool/check_report.h"
#include "state/game_state.h"

namespace kx::tool {

// Where a linked match's port leads in this environment (KX_COM<n> or its
// default device), and that the match waits there for the other side; a
// KX_COM<n> that kx cannot read is the refusal kx gives.
void CheckLinkPort(CheckReport& report, const GameState& game);

}  // namespace kx::tool
