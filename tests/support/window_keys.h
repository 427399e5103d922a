#pragma once

#include "platform/window/key_choice.h"
#include "platform/window/present.h"

namespace kx {

// Keys by their places, as SDL numbers them.
constexpr int kPlaceA = 4, kPlaceJ = 13, kPlaceK = 14, kPlaceL = 15, kPlaceEnter = 40, kPlaceEsc = 41,
              kPlaceBackspace = 42, kPlaceSpace = 44, kPlaceSlash = 56, kPlaceF1 = 58, kPlaceRight = 79,
              kPlaceLeft = 80, kPlaceDown = 81, kPlaceUp = 82;

// A key pressed on the keyboard as both window backends tell it: its place,
// and the code the choice of keys in force gives that place.
inline PresentEvent KeyPressAt(int place) {
    PresentEvent event;
    event.kind = PresentEventKind::kKey;
    event.place = place;
    event.code = ChosenCodeOf(place);
    event.down = true;
    return event;
}

}  // namespace kx
