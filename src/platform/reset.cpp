#include "platform/backend.h"
#include "platform/random.h"

namespace kx {

void ResetCommonPlatform() {
    ResetDisplay();
    ResetColourTable();
    ResetKeyboard();
    ResetClock();
    ResetWindowStatus();
    ResetPads();
    ResetSound();
    RandomSeed(1);
}

}  // namespace kx
