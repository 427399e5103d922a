/*
 * Copies the named files into a sibling folder, then deletes the old ones and renames the copies
 * into place. Check turns a filesystem error into a FatalError with the path, while the closing
 * cleanup may fail silently.
 */
#include "platform/file_set.h"

#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "state/errors.h"

namespace kx {

namespace fs = std::filesystem;

namespace {

void Check(const std::error_code& error, const fs::path& path, const char* what) {
    if (error) {
        throw FatalError(path.string() + ": cannot " + what + ": " + error.message());
    }
}

}  // namespace

void ReplaceFileSet(const std::string& from, const std::vector<std::string>& names, const std::string& into,
                    const std::function<bool(const std::string&)>& kept) {
    const fs::path aside = into + ".new";
    std::error_code error;
    fs::remove_all(aside, error);
    Check(error, aside, "clear the folder");
    fs::create_directories(aside, error);
    Check(error, aside, "make the folder");
    try {
        for (const std::string& name : names) {
            WriteFileAtomic((aside / name).string(), ReadWholeFile((fs::path(from) / name).string()));
        }
    } catch (...) {
        // The cleanup's own error is dropped, so the caller gets the failure that stopped the
        // copying.
        fs::remove_all(aside, error);
        throw;
    }
    fs::create_directories(into, error);
    Check(error, into, "make the folder");
    for (const auto& entry : fs::directory_iterator(into, error)) {
        const std::string name = entry.path().filename().string();
        if (!kept(name) && !entry.is_directory(error)) {
            fs::remove(entry.path(), error);
            Check(error, entry.path(), "remove the file");
        }
    }
    // A folder that could not be opened gives a loop with no turns, so its error shows only here.
    Check(error, into, "read the folder");
    for (const std::string& name : names) {
        // Renaming also replaces a kept file of the same name.
        fs::rename(aside / name, fs::path(into) / name, error);
        Check(error, fs::path(into) / name, "put the file in place");
    }
    fs::remove_all(aside, error);
}

}  // namespace kx
