#pragma once

#include "platform/window/colour_table.h"

namespace kx {

// Sets all 256 entries at once; each component keeps its low 6 bits, as the
// VGA colour table did.
void SetColourTable(const ColourTable& table);
const ColourTable& CurrentColourTable();

}  // namespace kx
