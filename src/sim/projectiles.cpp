#include "sim/projectiles.h"

namespace kx {

void UpdateProjectiles(GameState&) {}

}  // namespace kx
