#include "sim/fighter_states.h"

namespace kx {

void PlaceFighters(GameState&) {}

void UpdateFighterStates(GameState&) {}

}  // namespace kx
