#include "config/asset_files.h"

namespace kx {

void LoadPictureBank(GameState&, const std::string&, int) {}

void LoadPalette(GameState&) {}

void LoadMap(GameState&, const std::string&) {}

}  // namespace kx
