/*
 * Keeps the open controllers by instance id and turns SDL's controller events into entries of the
 * caller's queue. A button or stick event only says which pad to look at: its whole state is read
 * anew and given to PadKeysChange, whose result is queued with that state. Pads enter the map by
 * their added event and leave it when unplugged or at SdlPadsClose.
 */
#include "platform/sdl/sdl_pads.h"

#include <map>

#include "platform/window/pad_events.h"

namespace kx {

namespace {

bool opened = false;
std::map<SDL_JoystickID, SDL_GameController*> controllers;

// SDL's mapping database names the buttons the same on every pad it knows;
// SDL_GAMECONTROLLERCONFIG and SDL_GAMECONTROLLERCONFIG_FILE add others.
// Our button numbers are SDL's.
PadState ReadPad(SDL_GameController* controller) {
    // ReadPad casts our button numbers straight to SDL's, so the build stops if one of these
    // sampled ones ever differs.
    static_assert(static_cast<int>(SDL_CONTROLLER_BUTTON_A) == kPadA &&
                  static_cast<int>(SDL_CONTROLLER_BUTTON_START) == kPadStart &&
                  static_cast<int>(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) == kPadRight &&
                  static_cast<int>(SDL_CONTROLLER_BUTTON_TOUCHPAD) == kPadTouchpad);
    PadState state;
    for (int b = 0; b < kPadButtonCount; ++b) {
        if (SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(b)) != 0) {
            state.Press(b);
        }
    }
    state.stickX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    state.stickY = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY);
    return state;
}

void Add(int deviceIndex, std::deque<PresentEvent>& events) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        return;
    }
    // The device index only serves to open the pad and can shift as others come and go; the
    // instance id stays, and later events carry it.
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (controllers.count(id) != 0) {
        // Already open: the open above only raised SDL's count.
        SDL_GameControllerClose(controller);
        return;
    }
    controllers[id] = controller;
    PadKeysConnect(id);
    // Read at once, so a button already held when the pad appears is reported without waiting for
    // its next event.
    const PadState state = ReadPad(controller);
    QueuePadChange(events, id, state, PadKeysChange(id, state));
}

void Remove(SDL_JoystickID id, std::deque<PresentEvent>& events) {
    const auto found = controllers.find(id);
    // A pad that could not be opened was never entered, so its removal has nothing to undo.
    if (found == controllers.end()) {
        return;
    }
    // The empty state reports all buttons up and the stick centred, so nothing stays held by a pad
    // that is gone.
    QueuePadChange(events, id, PadState{}, PadKeysDisconnect(id));
    SDL_GameControllerClose(found->second);
    controllers.erase(found);
}

void Update(SDL_JoystickID id, std::deque<PresentEvent>& events) {
    const auto found = controllers.find(id);
    if (found != controllers.end()) {
        const PadState state = ReadPad(found->second);
        QueuePadChange(events, id, state, PadKeysChange(id, state));
    }
}

}  // namespace

void SdlPadsOpen() {
    // A failed start leaves opened false, so a later call tries again and SdlPadsClose has nothing
    // to do.
    if (opened) {
        return;
    }
    // The pads the system has now arrive as device events at the first
    // pump, like those plugged in later.
    opened = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void SdlPadsClose() {
    if (!opened) {
        return;
    }
    // Nobody reads what the pads let go of now.
    std::deque<PresentEvent> unread;
    // Remove erases the entry it is given, so the first one is a new pad each time and the loop
    // ends. The controllers are closed before their SDL part quits.
    while (!controllers.empty()) {
        Remove(controllers.begin()->first, unread);
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    opened = false;
}

bool SdlPadsHandleEvent(const SDL_Event& event, std::deque<PresentEvent>& events) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // Here which is a device index; in the other events below it is the instance id that
            // the map uses.
            Add(event.cdevice.which, events);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            Remove(event.cdevice.which, events);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            Update(event.cbutton.which, events);
            return true;
        case SDL_CONTROLLERAXISMOTION:
            Update(event.caxis.which, events);
            return true;
        default:
            return false;
    }
}

}  // namespace kx
