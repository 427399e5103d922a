#include "demo_data/palette.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "demo_data/colours.h"

namespace kx::demo {

namespace {

struct Rgb {
    int red;
    int green;
    int blue;
};

using Table = std::array<Rgb, 256>;

void Ramp(Table& table, int first, int count, Rgb from, Rgb to) {
    for (int i = 0; i < count; ++i) {
        const int span = count > 1 ? count - 1 : 1;
        const auto mix = [&](int a, int b) { return a + (b - a) * i / span; };
        table[first + i] = {mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue)};
    }
}

// Suit dark, main, light; helmet dark, main, light; visor. One line per
// fighter look, in the order of the roster.
constexpr std::array<std::array<Rgb, 7>, kFighterLooks> kLooks{{
    // red suit, white helmet
    {{{36, 4, 4}, {54, 10, 8}, {62, 30, 24}, {38, 38, 42}, {52, 52, 56}, {63, 63, 63}, {10, 40, 60}}},
    // ice-blue suit, white helmet
    {{{6, 20, 40}, {14, 36, 58}, {36, 52, 63}, {38, 40, 46}, {54, 56, 60}, {63, 63, 63}, {50, 20, 4}}},
    // purple suit and helmet
    {{{22, 6, 34}, {36, 14, 52}, {52, 32, 62}, {16, 4, 24}, {28, 10, 40}, {44, 26, 56}, {63, 50, 20}}},
    // amber suit, bottle-green helmet
    {{{26, 14, 4}, {40, 24, 8}, {54, 40, 18}, {6, 22, 6}, {12, 36, 10}, {30, 52, 24}, {63, 54, 20}}},
    // yellow suit, black helmet
    {{{42, 32, 2}, {58, 48, 8}, {63, 60, 32}, {6, 6, 8}, {14, 14, 16}, {28, 28, 32}, {60, 10, 10}}},
    // black suit, red helmet
    {{{8, 8, 10}, {16, 16, 20}, {30, 30, 36}, {36, 6, 4}, {52, 14, 8}, {62, 34, 28}, {63, 56, 20}}},
    // pink suit, teal helmet
    {{{40, 6, 28}, {56, 16, 44}, {63, 38, 56}, {4, 26, 28}, {8, 42, 44}, {30, 58, 58}, {63, 63, 40}}},
}};

// Four colours per kind of shot, darkest first, in the order of ShotKind.
constexpr std::array<std::array<Rgb, 4>, 7> kShots{{
    {{{50, 10, 30}, {60, 24, 44}, {63, 44, 58}, {63, 60, 63}}},  // bolt
    {{{20, 40, 60}, {36, 52, 63}, {50, 60, 63}, {63, 63, 63}}},  // ice shard
    {{{30, 10, 50}, {44, 22, 63}, {56, 40, 63}, {63, 58, 63}}},  // spinning disc
    {{{10, 40, 10}, {24, 54, 20}, {44, 62, 36}, {60, 63, 54}}},  // bubble
    {{{24, 24, 28}, {38, 38, 44}, {52, 52, 58}, {63, 63, 63}}},  // pellet
    {{{20, 24, 16}, {36, 40, 30}, {63, 40, 14}, {63, 62, 40}}},  // rocket
    {{{10, 40, 44}, {24, 56, 60}, {44, 63, 63}, {63, 63, 63}}},  // needle
}};

Table BuildTable() {
    Table t{};
    // Unused numbers get a quiet grey ramp rather than black, so a stray
    // colour in a picture shows up instead of vanishing.
    Ramp(t, 0, 256, {8, 8, 8}, {56, 56, 56});
    t[0] = {0, 0, 0};

    Ramp(t, kStone, 12, {8, 8, 10}, {50, 50, 54});
    t[kMoss] = {10, 20, 6};
    t[kMoss + 1] = {16, 28, 8};
    t[kMoss + 2] = {24, 36, 12};
    Ramp(t, kBrick, 12, {14, 4, 2}, {56, 32, 22});
    Ramp(t, kMortar, 4, {20, 18, 16}, {44, 42, 38});
    Ramp(t, kSteel, 12, {6, 8, 12}, {48, 54, 62});
    t[kHazardYellow] = {58, 46, 6};
    t[kHazardDark] = {10, 8, 4};
    t[kRust] = {34, 16, 6};
    t[kRust + 1] = {24, 10, 4};

    // Dry earth specks; they have to sit well on the grass colour 128.
    t[kDirtDots + 0] = {24, 20, 10};
    t[kDirtDots + 1] = {28, 24, 12};
    t[kDirtDots + 2] = {20, 17, 8};
    t[kDirtDots + 3] = {32, 28, 16};
    t[kDirtDots + 4] = {17, 22, 8};

    t[kLeafDark] = {5, 15, 4};
    t[kLeaf] = {10, 26, 6};
    t[kLeafLight] = {18, 38, 10};
    t[kLeafShine] = {32, 50, 18};
    t[kShieldTwoOuter] = {0, 26, 40};
    t[kShieldTwoMiddle] = {10, 44, 58};
    t[kShieldTwoInner] = {40, 63, 63};

    Ramp(t, kSkin, 4, {30, 18, 12}, {60, 48, 38});
    Ramp(t, kLeather, 4, {5, 4, 4}, {28, 24, 18});
    Ramp(t, kGun, 4, {10, 11, 13}, {50, 52, 56});
    Ramp(t, kWood, 8, {14, 8, 3}, {52, 38, 20});
    Ramp(t, kWater, 10, {2, 6, 20}, {44, 58, 63});

    t[kLethalOrange] = {63, 30, 0};
    t[kLethalOrange + 1] = {40, 14, 0};
    t[kLethalYellow] = {63, 56, 6};
    t[kLethalYellow + 1] = {48, 20, 0};

    Ramp(t, kBlood, 12, {14, 0, 0}, {56, 6, 6});
    Ramp(t, kBone, 4, {36, 34, 28}, {62, 61, 56});
    Ramp(t, kGold, 4, {36, 24, 0}, {63, 60, 30});
    Ramp(t, kBadgeBlue, 4, {4, 6, 20}, {24, 32, 56});
    Ramp(t, kSilver, 4, {30, 30, 34}, {63, 63, 63});
    Ramp(t, kBadgeRed, 4, {20, 2, 4}, {60, 24, 28});

    t[kGrass + 0] = {13, 27, 8};
    t[kGrass + 1] = {11, 24, 7};
    t[kGrass + 2] = {16, 31, 10};
    t[kGrass + 3] = {19, 34, 11};
    t[kGrass + 4] = {9, 21, 6};
    Ramp(t, kShade, 3, {9, 19, 6}, {5, 11, 4});

    // Pale gold to white: readable pause letters over any ground, and a
    // shield that no one mistakes for the orange of an explosion.
    Ramp(t, kBright, 6, {63, 50, 22}, {63, 63, 63});

    for (int look = 0; look < kFighterLooks; ++look) {
        for (int shade = 0; shade < 7; ++shade) {
            t[kFighterColours + look * kColoursPerFighter + shade] = kLooks[look][shade];
        }
        t[kFighterColours + look * kColoursPerFighter + 7] = kLooks[look][1];
    }
    Ramp(t, kIce, 7, {14, 26, 42}, {54, 62, 63});
    t[kIce + 7] = {63, 63, 63};
    for (size_t kind = 0; kind < kShots.size(); ++kind) {
        for (int shade = 0; shade < kColoursPerShot; ++shade) {
            t[kShotColours + kind * kColoursPerShot + shade] = kShots[kind][shade];
        }
    }
    return t;
}

}  // namespace

ColourTable DemoPalette() {
    const Table table = BuildTable();
    ColourTable colours{};
    for (size_t i = 0; i < table.size(); ++i) {
        colours[i].red = static_cast<uint8_t>(table[i].red);
        colours[i].green = static_cast<uint8_t>(table[i].green);
        colours[i].blue = static_cast<uint8_t>(table[i].blue);
    }
    return colours;
}

}  // namespace kx::demo
