#pragma once

#include "platform/palette.h"

namespace kx::demo {

// The colours of "GRADIENT.PAL".
ColourTable DemoPalette();

}  // namespace kx::demo
