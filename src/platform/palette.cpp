#include "platform/palette.h"

#include "platform/backend.h"

namespace kx {

namespace {

ColourTable colourTable{};

}  // namespace

void SetColourTable(const ColourTable& table) {
    // The VGA DAC has 6 bits a component and drops the top two of each write.
    for (size_t i = 0; i < table.size(); ++i) {
        colourTable[i].red = static_cast<uint8_t>(table[i].red & 0x3F);
        colourTable[i].green = static_cast<uint8_t>(table[i].green & 0x3F);
        colourTable[i].blue = static_cast<uint8_t>(table[i].blue & 0x3F);
    }
    BackendMarkDisplayDirty();
}

const ColourTable& CurrentColourTable() { return colourTable; }

void ResetColourTable() { colourTable = ColourTable{}; }

}  // namespace kx
