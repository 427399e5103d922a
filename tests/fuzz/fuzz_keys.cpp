// The players' choice of keys, kx-keys.cfg, as the game and the menu read
// it. Whatever the text, reading it gives a choice that is written back
// and read again as the same choice without a word of warning: the file
// the menu writes is always one the game follows.

#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/window/key_choice_file.h"

using namespace kx;

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> warnings;
    const KeyChoice choice = DecodeKeyChoice(text, warnings);
    std::vector<std::string> again;
    if (!(DecodeKeyChoice(EncodeKeyChoice(choice), again) == choice) || !again.empty()) {
        std::abort();
    }
    return 0;
}
