#include "config/global_options.h"

namespace kx {

void ReadGlobalOptions(GameState&) {}

void ApplyGlobalOptions(GameState&) {}

}  // namespace kx
