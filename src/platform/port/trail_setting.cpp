/*
 * Looks up an environment variable afresh on each call and copies its value out.
 */
#include "platform/port/trail_setting.h"

#include <cstdlib>

namespace kx {

std::string LinkTrailSetting() {
    const char* value = std::getenv("KX_LINK_TRAIL");
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace kx
