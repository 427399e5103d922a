/*
 * Builds the small, known world the unit tests start from and gives them a directory for their
 * files. NewGame resets the in-memory platform before it fills a GameState, so a test scripts
 * random numbers after calling it; SetMap, PlaceAt and the picture setters then change single
 * parts of that state. WriteFile and ReadFile use names as given, so relative names belong to the
 * directory of a live ScopedTempDir.
 */
#include "support/fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "config/asset_files.h"
#include "platform/memory/memory_backend.h"
#include "state/errors.h"

namespace kx::test {

// The header of a 10 x 10 picture: width 10 x 8 = 80, height 10.
static size_t WritePictureHeader(SpriteBank& bank, int picture) {
    // Pictures lie end to end, kPictureBytes apart. The two header words have their low byte
    // first, so the high bytes are cleared too.
    const size_t base = static_cast<size_t>(picture) * kPictureBytes;
    bank[base] = 80;
    bank[base + 1] = 0;
    bank[base + 2] = 10;
    bank[base + 3] = 0;
    return base;
}

void SetPicture(SpriteBank& bank, int picture, const std::vector<std::string>& rows) {
    const size_t base = WritePictureHeader(bank, picture);
    for (size_t r = 0; r < 10; ++r) {
        for (size_t c = 0; c < 10; ++c) {
            // Missing rows and short rows count as '.', so a test may give only the part of the
            // picture it needs.
            const char ch = r < rows.size() && c < rows[r].size() ? rows[r][c] : '.';
            // Pixels follow the 4 header bytes row by row: row 2, column 3 is byte 4 + 23 = 27 of
            // the picture.
            bank[base + 4 + r * 10 + c] = ch == '.' ? 0 : static_cast<uint8_t>(ch);
        }
    }
}

void SetSolidPicture(SpriteBank& bank, int picture, uint8_t colour) {
    const size_t base = WritePictureHeader(bank, picture);
    for (size_t k = 0; k < 100; ++k) {
        bank[base + 4 + k] = colour;
    }
}

std::unique_ptr<GameState> NewGame(int maxPlayers) {
    MemReset();
    auto game = std::make_unique<GameState>();
    game->maxPlayers = static_cast<int16_t>(maxPlayers);
    CreateFighterTables(*game);
    for (auto& bank : game->spriteBanks) {
        for (int n = 0; n < kPicturesPerBank; ++n) {
            SetSolidPicture(bank, n, static_cast<uint8_t>(100 + n));
        }
    }
    for (int i = 1; i <= maxPlayers; ++i) {
        game->players[i].readyToFire = 1;
        game->deathDirection[i] = 1;
    }
    return game;
}

void SetMap(GameState& game, const std::vector<std::string>& rows) {
    for (size_t r = 0; r < rows.size() && r < kMapRows; ++r) {
        // Only rows that fit the map are checked, each just before it is stored, so rows ahead of
        // a bad one are already in the map.
        if (rows[r].size() != kMapColumns) {
            throw std::invalid_argument("map rows need 32 characters: " + rows[r]);
        }
        for (size_t c = 0; c < kMapColumns; ++c) {
            const char ch = rows[r][c];
            int16_t tile = 0;
            if (ch == '#') {
                tile = 1;
            } else if (ch == '~') {
                tile = 24;
            } else if (ch == '+') {
                tile = 30;
            } else if (ch >= '0' && ch <= '9') {
                tile = static_cast<int16_t>(ch - '0');
            }
            // The map is indexed column first and counts from 1. The character at r = 10, c = 12
            // goes to tileMap[13][11].
            game.tileMap[c + 1][r + 1] = tile;
        }
    }
}

void PlaceAt(GameState& game, int i, int x, int y, int16_t pose) {
    game.players[i].x = static_cast<int16_t>(x);
    game.players[i].y = static_cast<int16_t>(y);
    game.players[i].pose = pose;
    game.players[i].step = 0;
}

ScopedTempDir::ScopedTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kx-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

ScopedTempDir::~ScopedTempDir() {
    std::error_code ignored;
    // Leaving comes before removing, so the process does not stand in a deleted directory. Both
    // calls take an error_code because an exception leaving a destructor would end the test
    // program.
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string FatalMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const FatalError& error) {
        // Only FatalError is turned into text; another exception passes through to the test.
        return error.what();
    }
    return "no error";
}

void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + name);
    }
}

std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string MarkedBankFile(uint8_t colour) {
    SpriteBank bank{};
    PutPicture(bank, kPoseDown, PicturePixels{colour});
    return EncodePictureBank(bank);
}

}  // namespace kx::test
