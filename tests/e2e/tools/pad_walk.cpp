// Plays a hot-seat match on the data set in the current folder with two
// pads that SDL makes in this process (virtual joysticks), through the
// real SDL backend with no window: the pads walk the two fighters, an
// unplugged pad lets go, one plugged in later takes its place, and Back
// with Start ends the match. Prints one "ok:" or "FAIL:" line per check;
// exits non-zero on a failure.

#include <SDL.h>

#include <cstdio>
#include <exception>
#include <string>

#include "config/asset_files.h"
#include "config/fighter_entries.h"
#include "config/global_options.h"
#include "core/game_loop.h"
#include "input/keyboard_driver.h"
#include "platform/display.h"
#include "sim/fighter_states.h"
#include "state/game_state.h"
#include "video/background.h"

namespace {

int failures = 0;

void Check(bool good, const std::string& what) {
    std::printf("%s: %s\n", good ? "ok" : "FAIL", what.c_str());
    failures += good ? 0 : 1;
}

// A pad laid out as SDL's game controllers are, so SDL maps it itself.
SDL_Joystick* AttachPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "kx test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    return index < 0 ? nullptr : SDL_JoystickOpen(index);
}

void Press(SDL_Joystick* pad, SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(pad, button, down ? 1 : 0);
}

bool Frames(kx::GameState& game, int count) {
    for (int i = 0; i < count; ++i) {
        if (!kx::RunFrame(game)) {
            return false;
        }
    }
    return true;
}

void Play(kx::GameState& game) {
    kx::ReadGlobalOptions(game);
    kx::CreateFighterTables(game);
    kx::ReadFighterEntries(game);
    kx::LoadPictureBank(game, game.tileSetFile, 0);
    for (int i = 1; i <= game.maxPlayers; ++i) {
        kx::LoadPictureBank(game, game.spriteFiles[i], i);
        game.players[i].readyToFire = 1;
        game.deathDirection[i] = 1;
    }
    if (game.tookGame != 1 || game.playerOne < 1 || game.playerTwo < 1) {
        Check(false, "KX.DAT is no hot-seat match");
        return;
    }
    SDL_Joystick* first = AttachPad();
    SDL_Joystick* second = AttachPad();
    if (first == nullptr || second == nullptr) {
        Check(false, std::string("no virtual pads: ") + SDL_GetError());
        return;
    }
    kx::DisplayOpen();
    kx::LoadPalette(game);
    kx::LoadMap(game, game.mapFile);
    kx::DrawBackground(game);
    kx::PlaceFighters(game);
    // An open floor, and the two people out of harm's way, so that only the
    // pads move them.
    for (auto& column : game.tileMap) {
        column.fill(0);
    }
    kx::PlayerRecord& one = game.players[game.playerOne];
    kx::PlayerRecord& two = game.players[game.playerTwo];
    one.x = 100;
    one.y = 100;
    two.x = 200;
    two.y = 100;
    game.shieldOne = -1;
    game.shieldTwo = 30000;
    kx::KeyDown(game, -1);
    Frames(game, 3);

    Press(first, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    SDL_JoystickSetVirtualAxis(second, SDL_CONTROLLER_AXIS_LEFTY, 32767);
    Frames(game, 8);
    Check(one.x >= 100 + 6 * one.speed && one.y == 100,
          "the first pad's d-pad walked the first player right, to (" + std::to_string(one.x) + ", " +
              std::to_string(one.y) + ")");
    Check(two.y >= 100 + 6 * two.speed && two.x == 200,
          "the second pad's stick walked the second player down, to (" + std::to_string(two.x) + ", " +
              std::to_string(two.y) + ")");

    Press(first, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    Frames(game, 1);
    const int16_t stoppedX = one.x;
    Frames(game, 4);
    Check(one.x == stoppedX, "the first player stopped when the d-pad was let go");

    // Unplugged with the stick still held down.
    SDL_JoystickClose(second);
    SDL_JoystickDetachVirtual(SDL_NumJoysticks() - 1);
    Frames(game, 1);
    const int16_t stoppedY = two.y;
    Frames(game, 4);
    Check(two.y == stoppedY, "the second player stopped when its pad was unplugged");

    // A pad plugged in during the match takes the free place.
    SDL_Joystick* third = AttachPad();
    Frames(game, 2);
    Press(third, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    Frames(game, 5);
    Press(third, SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    Check(third != nullptr && two.x <= 200 - 3 * two.speed && two.y == stoppedY,
          "a pad plugged in during the match walked the second player left, to (" + std::to_string(two.x) +
              ", " + std::to_string(two.y) + ")");

    Press(first, SDL_CONTROLLER_BUTTON_BACK, true);
    Press(first, SDL_CONTROLLER_BUTTON_START, true);
    Check(!Frames(game, 10), "Back and Start together ended the match");
}

}  // namespace

int main() {
    // The pads must exist before the game's own pad code starts, as pads
    // plugged in before the game do.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        std::printf("FAIL: no joystick support: %s\n", SDL_GetError());
        return 1;
    }
    kx::GameState game;
    try {
        Play(game);
    } catch (const std::exception& error) {
        Check(false, std::string("the match stopped: ") + error.what());
    }
    kx::DisplayClose();
    return failures == 0 ? 0 : 1;
}
