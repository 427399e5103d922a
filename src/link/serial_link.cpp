#include "link/serial_link.h"

namespace kx {

void OpenLink(GameState&) {}

void LinkExchangeMaster(GameState&) {}

void LinkExchangeSlave(GameState&) {}

void CloseLink(GameState&) {}

}  // namespace kx
