#pragma once

#include <cstdint>

// Where every colour of the demo data sits in "GRADIENT.PAL". Some numbers
// are fixed by the game itself (ground, pause and shield, lethal colours);
// the rest are ramps laid out around them, darkest first.
namespace kx::demo {

// Walls.
constexpr uint8_t kStone = 1;    // 1..12 grey
constexpr uint8_t kMoss = 13;    // 13..15
constexpr uint8_t kBrick = 16;   // 16..27 red-brown
constexpr uint8_t kMortar = 28;  // 28..31
constexpr uint8_t kSteel = 32;   // 32..43 blue-grey
constexpr uint8_t kHazardYellow = 44;
constexpr uint8_t kHazardDark = 45;
constexpr uint8_t kRust = 46;  // 46..47

// The second ground variant: dirt specks dotted over colour 128.
constexpr uint8_t kDirtDots = 48;  // 48..52

// Leaves for hedges and trees, on the odd numbers the shield of the second
// player leaves free.
constexpr uint8_t kLeafDark = 53;
constexpr uint8_t kLeaf = 55;
constexpr uint8_t kLeafLight = 57;
constexpr uint8_t kLeafShine = 59;

// The second player's shield boxes, outer to inner.
constexpr uint8_t kShieldTwoOuter = 54;
constexpr uint8_t kShieldTwoMiddle = 56;
constexpr uint8_t kShieldTwoInner = 58;

constexpr uint8_t kSkin = 60;     // 60..63
constexpr uint8_t kLeather = 64;  // 64..67 boots, eyes, belts
constexpr uint8_t kGun = 68;      // 68..71
constexpr uint8_t kWood = 72;     // 72..79
constexpr uint8_t kWater = 80;    // 80..89 deep to foam

// Whatever shows these two on screen kills the fighter standing on it, so
// only the explosion frames may hold them.
constexpr uint8_t kLethalOrange = 90;
constexpr uint8_t kLethalYellow = 92;

constexpr uint8_t kBlood = 96;  // 96..107
constexpr uint8_t kBone = 108;  // 108..111

// Pop-up bonus icons.
constexpr uint8_t kGold = 112;       // 112..115
constexpr uint8_t kBadgeBlue = 116;  // 116..119
constexpr uint8_t kSilver = 120;     // 120..123
constexpr uint8_t kBadgeRed = 124;   // 124..127

// The ground: the screen is filled with 128 and dotted with 128..132.
constexpr uint8_t kGrass = 128;  // 128..132
constexpr uint8_t kShade = 133;  // 133..135 darker greens for shadows

// Pause letters 136..141 and the first player's shield boxes 136, 138, 140.
constexpr uint8_t kBright = 136;  // 136..141

// Seven fighters of eight colours each: suit dark, main, light; helmet
// dark, main, light; visor; a spare.
constexpr uint8_t kFighterColours = 144;  // 144..199
constexpr int kColoursPerFighter = 8;
constexpr int kFighterLooks = 7;

constexpr uint8_t kIce = 200;  // 200..207 frozen fighters

// Projectiles, four colours per kind of shot.
constexpr uint8_t kShotColours = 208;  // 208..235
constexpr int kColoursPerShot = 4;

}  // namespace kx::demo
