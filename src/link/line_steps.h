#pragma once

#include "state/game_state.h"

namespace kx {

// On a linked match the other side's lines set some fighters' records: its
// own fighter, and on the SLAVE the computer fighters. In lock-step every
// frame applies one line to each, and each line is followed by one reload
// step (in the fighter's turn) and one state step (UpdateFighterStates)
// before the next: a line saying "step 1 of dying" draws the gore once, a
// line saying "step 8" makes the collapse jump once, and a shot line finds
// the fighter reloaded as often as the lines before it allow. A trailing
// link applies no line in a frame where its trail grows and two in a frame
// where it shrinks; these keep one reload and one state step per line all
// the same.

// Whether fighter f's record is set by the other side's lines here.
bool MovedByLines(const GameState& game, int f);

// Whether f takes its reload step in this frame's turn: always, but for a
// fighter moved by lines only when a line came since its last steps.
bool ReloadsThisFrame(GameState& game, int f);

// Whether f takes its state step in this frame's UpdateFighterStates, as
// for ReloadsThisFrame, or when something on this PC (a lethal colour, a
// hit) changed its pose or step since its last state step.
bool StateStepDue(GameState& game, int f);
void StateStepTaken(GameState& game, int f);

// A line is about to be stored into f: the line before it, stored in this
// same exchange, takes its reload and state steps first.
void BeforeLineStored(GameState& game, int f);
void LineStored(GameState& game, int f);

}  // namespace kx
