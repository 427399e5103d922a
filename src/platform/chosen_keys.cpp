#include <fstream>
#include <sstream>
#include <vector>

#include "platform/keyboard.h"
#include "platform/replay.h"
#include "platform/warnings.h"
#include "platform/window/key_choice_file.h"

namespace kx {

namespace {

// A hand-edited file of a few lines; anything much larger is no such file.
constexpr std::streamsize kMostBytes = 64 * 1024;

}  // namespace

void KeyboardUseChosenKeys(bool secondPlayerHere) {
    if (ReplayPlaying()) {
        return;
    }
    KeyChoice choice = DefaultKeyChoice();
    // Read past the replay's record of files on purpose: the keys are
    // recorded as the game took them, so a replay must not depend on the
    // file they were chosen in.
    std::ifstream in(kKeyChoiceFile, std::ios::binary);
    if (in) {
        std::string text(static_cast<size_t>(kMostBytes) + 1, '\0');
        in.read(text.data(), kMostBytes + 1);
        text.resize(static_cast<size_t>(in.gcount()));
        if (static_cast<std::streamsize>(text.size()) > kMostBytes) {
            Warn(std::string(kKeyChoiceFile) + ": more than 64 KB, no file of keys; the usual keys are used");
        } else {
            std::vector<std::string> warnings;
            choice = DecodeKeyChoice(text, warnings);
            for (const std::string& warning : warnings) {
                Warn(warning);
            }
        }
    }
    UseKeyChoice(choice, secondPlayerHere);
}

}  // namespace kx
