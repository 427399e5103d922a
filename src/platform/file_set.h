#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kx {

// Puts the files named of folder from into folder into, in place of every
// file there that kept(name) does not claim, which stay. The new files are
// written whole beside the folder first (into + ".new"), and the old ones
// go only then: a file that cannot be read or written leaves the old set
// as it was. Throws FatalError naming the file.
void ReplaceFileSet(const std::string& from, const std::vector<std::string>& names, const std::string& into,
                    const std::function<bool(const std::string&)>& kept);

}  // namespace kx
