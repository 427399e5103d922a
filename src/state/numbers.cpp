#include "state/numbers.h"

#include <cmath>

namespace kx {

int16_t RoundHalfEven16(double v) {
    if (!std::isfinite(v)) {
        return 0;
    }
    double r = std::nearbyint(v);  // default rounding mode: to nearest, ties to even
    if (r > 9.0e18 || r < -9.0e18) {
        return 0;
    }
    return Wrap16(static_cast<long long>(r));
}

}  // namespace kx
