#include "link/line_steps.h"

#include "sim/fighter_states.h"
#include "sim/firing.h"

namespace kx {

namespace {

// What lineStepped holds: the steps after the last line were taken; a line
// was stored and its steps are owed; nothing stored yet, the start-up place
// takes its steps in the first frame, but no exchange owes them.
constexpr uint8_t kStepped = 1;
constexpr uint8_t kOwed = 0;
constexpr uint8_t kStartUp = 2;

// Grown to the tables' size on first use.
LinkTrail& Sized(GameState& game) {
    LinkTrail& t = game.linkTrail;
    const size_t size = static_cast<size_t>(game.maxPlayers) + 1;
    if (t.lineStepped.size() < size) {
        t.lineStepped.resize(size, kStartUp);
    }
    return t;
}

}  // namespace

bool MovedByLines(const GameState& game, int f) {
    return game.linked == 1 && game.tookGame == 0 && game.linkChannel != nullptr && f >= 1 &&
           f <= game.maxPlayers && f != game.playerOne && (f == game.playerTwo || game.master == 0);
}

bool ReloadsThisFrame(GameState& game, int f) {
    return !MovedByLines(game, f) || Sized(game).lineStepped[static_cast<size_t>(f)] != kStepped;
}

bool StateStepDue(GameState& game, int f) { return ReloadsThisFrame(game, f); }

void StateStepTaken(GameState& game, int f) {
    if (!MovedByLines(game, f)) {
        return;
    }
    Sized(game).lineStepped[static_cast<size_t>(f)] = kStepped;
}

void BeforeLineStored(GameState& game, int f) {
    if (!MovedByLines(game, f) || Sized(game).lineStepped[static_cast<size_t>(f)] != kOwed) {
        return;
    }
    ReloadStep(game, f);
    UpdateFighterState(game, f);
    StateStepTaken(game, f);
}

void LineStored(GameState& game, int f) {
    if (MovedByLines(game, f)) {
        Sized(game).lineStepped[static_cast<size_t>(f)] = kOwed;
    }
}

}  // namespace kx
