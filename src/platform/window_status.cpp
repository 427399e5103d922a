/*
 * Keeps the one waiting note that the whole program shares; readers get a reference that follows
 * later changes.
 */
#include "platform/window_status.h"

#include "platform/backend.h"

namespace kx {

namespace {

std::string waitingNote;

}  // namespace

void WindowSetWaitingNote(const std::string& note) { waitingNote = note; }

const std::string& WindowWaitingNote() { return waitingNote; }

void ResetWindowStatus() { waitingNote.clear(); }

}  // namespace kx
