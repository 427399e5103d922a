#include "sim/firing.h"

namespace kx {

void ReloadStep(GameState&, int) {}

void FireWeapon(GameState&, int) {}

}  // namespace kx
