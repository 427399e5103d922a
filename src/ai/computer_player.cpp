#include "ai/computer_player.h"

namespace kx {

void ComputerStep(GameState&, int) {}

}  // namespace kx
