#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "state/game_state.h"

namespace kx::test {

// A match ready for a unit test: fighter tables for maxPlayers, every
// fighter ready to fire with deathDirection +1, every bank holding solid
// 10 x 10 pictures (picture n of bank b in colour 100 + n, never lethal),
// an open map, and a fresh in-memory platform.
std::unique_ptr<GameState> NewGame(int maxPlayers);

// Writes a 10 x 10 picture of one colour (0 makes it fully transparent).
void SetSolidPicture(SpriteBank& bank, int picture, uint8_t colour);

// A picture bank file whose down-facing picture has its first pixel in
// colour: banks of a test's data set told apart by their bytes.
std::string MarkedBankFile(uint8_t colour);

// Sets picture pixels from 10 strings of 10 characters: '.' is colour 0,
// any other character c is colour (unsigned char)c.
void SetPicture(SpriteBank& bank, int picture, const std::vector<std::string>& rows);

// Fills map rows 1..n from text rows of 32 characters:
// '.' open (0), '#' wall (1), '~' animated (24), '+' tile 30 (blocks
// fighters only); any digit d is tile d. Rows not given stay open.
void SetMap(GameState& game, const std::vector<std::string>& rows);

// Places fighter i at pixel (x, y) facing `pose`, step 0.
void PlaceAt(GameState& game, int i, int x, int y, int16_t pose = kPoseDown);

// A fresh temporary directory that is the current directory for the
// lifetime of the object; the old current directory comes back afterwards
// and the directory is removed with its files.
class ScopedTempDir {
public:
    ScopedTempDir();
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

// The message of the FatalError that action throws, or "no error".
std::string FatalMessage(const std::function<void()>& action);

// Writes a file in the current directory.
void WriteFile(const std::string& name, const std::string& bytes);
// Reads a file in the current directory; empty when it is missing.
std::string ReadFile(const std::string& name);

}  // namespace kx::test
