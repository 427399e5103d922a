#pragma once

#include <string>
#include <vector>

#include "platform/window/key_choice.h"

// The choice of keys as a small text file people can read and edit: one
// line an action,
//
//     p1.fire = Space, Left Ctrl
//     p1.pad.fire = a, rightshoulder
//
// keys by the names SDL gives their places (the comma key is "Comma"),
// buttons by the names of SDL's pad mappings.

namespace kx {

// Its name, in the data folder (the folder of KX.DAT).
constexpr const char* kKeyChoiceFile = "kx-keys.cfg";

std::string EncodeKeyChoice(const KeyChoice& choice);

// The choice the text makes. A line that cannot be followed (an unknown
// action, a key with no such name, more keys than an action takes, a key
// another action or the game itself uses) leaves that action as it was by
// default and adds one line to warnings, "kx-keys.cfg line 3: ...". When
// two lines want the same key, the later one gives way.
KeyChoice DecodeKeyChoice(const std::string& text, std::vector<std::string>& warnings);

// The name a key is written by in the file.
std::string KeyFileName(int place);

}  // namespace kx
