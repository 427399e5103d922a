#pragma once

#include <string>

namespace kx {

// The value of KX_LINK_TRAIL, empty when it is not set.
std::string LinkTrailSetting();

}  // namespace kx
