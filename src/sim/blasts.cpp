#include "sim/blasts.h"

namespace kx {

void Blast(GameState&, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) {}

void UpdateExplosions(GameState&) {}

}  // namespace kx
