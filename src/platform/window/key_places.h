#pragma once

#include <cstdint>
#include <string>

// The keys of the PC keyboard by their place, as SDL numbers them (its
// scancodes, which are the USB keyboard's usage numbers), with the set-1
// code the old keyboard sent from that place and the name SDL gives the
// place. Needs no SDL: the numbers and names are fixed.

namespace kx {

// One past the highest place number.
constexpr int kKeyPlaceCount = 512;

// The set-1 code of the key at this place; 0 for a place the old keyboard
// had no key at.
uint8_t SetOneCodeOfPlace(int place);

// The place's name as SDL spells it ("Left Ctrl", "Keypad 8", "A"); "" for
// a place without a set-1 code.
std::string KeyPlaceName(int place);

// The place of a name, in any case; 0 when no key of ours has it.
int KeyPlaceOfName(const std::string& name);

// The key that sent the same code on the old keyboard (the right Ctrl and
// the left one, an arrow key and the keypad's), or 0.
int TwinPlaceOf(int place);

// Every place with a set-1 code, for those who go through them all.
int KeyPlaceAt(int index);  // 0 past the last

}  // namespace kx
