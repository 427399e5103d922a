#include "config/number_rule.h"

namespace kx {

int16_t ReadNumber(std::string_view) { return 0; }

}  // namespace kx
