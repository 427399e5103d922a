/*
 * Resets the shared platform parts in turn, then seeds the random numbers with the fixed value 1.
 */
#include "platform/backend.h"
#include "platform/random.h"
#include "platform/replay.h"

namespace kx {

void ResetCommonPlatform() {
    ResetReplay();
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
