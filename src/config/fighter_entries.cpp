#include "config/fighter_entries.h"

namespace kx {

void ReadFighterEntries(GameState&) {}

}  // namespace kx
