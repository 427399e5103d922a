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
// the same, and none in a frame without a line. What this side's screen
// does to such a fighter between its lines (a shot, a freeze, a blast) is
// what lock-step does with it: the next line overwrites its pose and step
// before they are stepped, and only the pending kill and the freeze timer
// stay. A trail thus changes when a line is shown, never how it is
// stepped.

// Whether fighter f's record is set by the other side's lines here.
bool MovedByLines(const GameState& game, int f);

// Whether f takes its reload step in this frame's turn: always, but for a
// fighter moved by lines only when a line came since its last steps.
bool ReloadsThisFrame(GameState& game, int f);

// Whether f takes its state step in this frame's UpdateFighterStates: as
// for ReloadsThisFrame. A hit in a frame without a line is never stepped
// on to the fighter's return, which would score the kill lock-step leaves
// pending.
bool StateStepDue(GameState& game, int f);
void StateStepTaken(GameState& game, int f);

// A line is about to be stored into f: the line before it, stored in this
// same exchange, takes its reload and state steps first.
void BeforeLineStored(GameState& game, int f);
void LineStored(GameState& game, int f);

}  // namespace kx
