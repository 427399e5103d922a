/*
 * Makes the bytes of a complete demo data set in memory and then puts them on disk. WriteDemoData
 * gathers the configuration files, the map, the tile bank, one picture bank for each fighter of
 * the roster and the palette into a single list. Only then does it make the folder and hand each
 * entry to WriteAtomically. Failures travel up as exceptions.
 */
#include "demo_data/data_set.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "config/asset_files.h"
#include "demo_data/arena_map.h"
#include "demo_data/config_files.h"
#include "demo_data/fighters.h"
#include "demo_data/file_names.h"
#include "demo_data/palette.h"
#include "demo_data/roster.h"
#include "demo_data/tiles.h"

namespace kx::demo {

namespace {

namespace fs = std::filesystem;

// The temporary lies in the same folder as the target, so the rename stays within one file system.
void WriteAtomically(const fs::path& path, const std::string& bytes) {
    fs::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // Flushing pushes buffered bytes out now, so a failed write shows in the stream state
            // before the rename.
            out.flush();
        }
        if (!out) {
            const std::string reason = std::strerror(errno);
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw std::runtime_error("cannot write " + path.string() + ": " + reason);
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        // The error code overload keeps a failed clean-up from throwing in place of the message
        // about the rename.
        fs::remove(temporary, ignored);
        throw std::runtime_error("cannot write " + path.string() + ": " + error.message());
    }
}

}  // namespace

void WriteDemoData(const std::string& dir) {
    // Everything is made before anything is written: a mistake in the art
    // then leaves the directory untouched.
    std::vector<TextFile> files = MakeConfigFiles();
    GameState arena;
    LayArenaMap(arena);
    files.push_back({std::string(kMapFile), EncodeMap(arena)});
    files.push_back({std::string(kTileSetFile), EncodePictureBank(BankImage(MakeTileBank()))});
    for (const Fighter& fighter : Roster()) {
        files.push_back({fighter.spriteFile, EncodePictureBank(BankImage(MakeFighterBank(fighter)))});
    }
    files.push_back({std::string(kPaletteFile), EncodePalette(DemoPalette())});

    const fs::path root(dir);
    std::error_code error;
    fs::create_directories(root, error);
    if (error || !fs::is_directory(root)) {
        const std::string reason = error ? error.message() : "not a directory";
        throw std::runtime_error("cannot create directory " + dir + ": " + reason);
    }
    // Replacement is per file: a failure partway leaves earlier names new and later ones as they
    // were.
    for (const TextFile& file : files) {
        WriteAtomically(root / file.name, file.bytes);
    }
}

}  // namespace kx::demo
