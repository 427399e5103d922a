#pragma once

#include <string>
#include <vector>

namespace kx::demo {

struct TextFile {
    std::string name;
    std::string bytes;
};

// "KX.DAT" for one player against the computer, and the files a player
// copies over it for the other ways to play: "KX-HOTSEAT.DAT",
// "KX-MASTER.DAT" and "KX-SLAVE.DAT". Commented, CR LF line ends.
std::vector<TextFile> MakeConfigFiles();

}  // namespace kx::demo
