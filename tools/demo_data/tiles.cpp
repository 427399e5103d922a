#include "demo_data/tiles.h"

#include "demo_data/colours.h"
#include "demo_data/wall_tiles.h"

namespace kx::demo {

namespace {

const Legend kBloodLegend{{'k', kBlood + 1}, {'d', kBlood + 4}, {'m', kBlood + 7},
                          {'l', kBlood + 10}, {'w', kBlood + 11}};

const Legend kBadgeLegend{{'o', kGold + 0}, {'O', kGold + 1}, {'b', kBadgeBlue + 1},
                          {'B', kBadgeBlue + 2}, {'r', kBadgeRed + 1}, {'R', kBadgeRed + 2},
                          {'y', kGold + 3}, {'Y', kGold + 2}, {'w', kSilver + 3},
                          {'s', kSilver + 1}, {'k', kLeather}, {'1', kBright + 0},
                          {'3', kBright + 2}, {'5', kBright + 4}};

// The explosion frames are made of the two colours that kill; nothing
// else in the game may use them.
const Legend kFireLegend{{'o', kLethalOrange}, {'y', kLethalYellow}};

// The animated cell. The game draws the background's copy of 24 at the
// cell's corner once, then every frame one of 24..26 one pixel right and
// one pixel down. So each phase is opaque in rows and columns 0..8 (the
// next phase must hide the last one completely) and transparent in column
// 9 and row 9, which would otherwise spill into the neighbouring cells.
// Only picture 24 keeps two corner pixels, (9, 0) and (0, 9): in the
// corner copy they close the gaps the shifted phases cannot reach.
Picture WaterPhase(int phase) {
    Picture picture;
    for (int row = 0; row < kSide - 1; ++row) {
        for (int column = 0; column < kSide - 1; ++column) {
            const int ripple = (column + 2 * row) % 7 == 0 ? 3 : 2;
            picture.Set(column, row, static_cast<uint8_t>(kWater + ripple));
        }
    }
    // Three short wave crests drifting right, three pixels a phase, so the
    // third phase hands over to the first without a jump.
    struct Crest {
        int row;
        int column;
    };
    for (const Crest crest : {Crest{1, 0}, Crest{4, 5}, Crest{7, 2}}) {
        for (int i = 0; i < 3; ++i) {
            const int column = (crest.column + 3 * phase + i) % (kSide - 1);
            picture.Set(column, crest.row, static_cast<uint8_t>(kWater + (i == 1 ? 9 : 7)));
            picture.Set(column, crest.row + 1, kWater + 4);
        }
    }
    if (phase == 0) {
        picture.Set(kSide - 1, 0, kWater + 2);
        picture.Set(0, kSide - 1, kWater + 2);
    }
    return picture;
}

void AddWaterAndBlood(Bank& bank) {
    for (int phase = 0; phase < 3; ++phase) {
        bank[kWaterTile + phase] = WaterPhase(phase);
    }
    bank[27] = FromArt({"..........",
                        "...kd.....",
                        "..kdmmdk..",
                        ".kdmmlmdk.",
                        ".dmmlwmmd.",
                        ".kmmmmmdk.",
                        "..dmmmdk..",
                        "...kdk....",
                        "..........",
                        ".........."}, kBloodLegend);
    bank[28] = FromArt({"..........",
                        "....m.....",
                        "...dmd....",
                        "....d...k.",
                        "..........",
                        ".k........",
                        "......dm..",
                        "......mk..",
                        "..........",
                        ".........."}, kBloodLegend);
    bank[29] = FromArt({"..........",
                        ".m........",
                        "..........",
                        "......l...",
                        "...k.dmd..",
                        "......d...",
                        "..dm......",
                        "..mk...k..",
                        "..........",
                        ".........."}, kBloodLegend);
    bank[30] = FromArt({"..........",
                        "..........",
                        "...dm.....",
                        "..dmlm..k.",
                        "...mmd....",
                        "....d.....",
                        "........m.",
                        ".k.....dk.",
                        "..........",
                        ".........."}, kBloodLegend);
    bank[31] = FromArt({"..........",
                        "......k...",
                        "..m.......",
                        "..........",
                        ".....dm...",
                        "....dml...",
                        "...k.md...",
                        "..........",
                        ".m......d.",
                        ".........."}, kBloodLegend);
}

void AddPopUps(Bank& bank) {
    // Rapid fire: a bolt of lightning.
    bank[32] = FromArt({"..oOOOOo..",
                        ".obbbbyyo.",
                        "obbbbyybbo",
                        "obbbyybbbo",
                        "obbyyyyybo",
                        "obbbbyybbo",
                        "obbbyybbbo",
                        "obbyybbbbo",
                        ".obybbbbo.",
                        "..oooooo.."}, kBadgeLegend);
    // Shield: the nested boxes a shielded fighter wears, in their colours.
    bank[33] = FromArt({"..oOOOOo..",
                        ".obbbbbbo.",
                        "ob111111bo",
                        "ob133331bo",
                        "ob135531bo",
                        "ob135531bo",
                        "ob133331bo",
                        "ob111111bo",
                        ".obbbbbbo.",
                        "..oooooo.."}, kBadgeLegend);
    // Four-way fire: arrows to every side, their tips through the ring.
    bank[34] = FromArt({"..oOwwOo..",
                        ".obwwwwbo.",
                        "obbbwwbbbo",
                        "wwbbwwbbww",
                        "wwwwwwwwww",
                        "wwwwwwwwww",
                        "wwbbwwbbww",
                        "obbbwwbbbo",
                        ".obwwwwbo.",
                        "..oowwoo.."}, kBadgeLegend);
    // Death to everyone else: a skull.
    bank[35] = FromArt({"..oOOOOo..",
                        ".orrrrrro.",
                        "orrwwwwrro",
                        "orwwwwwwro",
                        "orwkwwkwro",
                        "orwkwwkwro",
                        "orrwwkwrro",
                        "orrwswsrro",
                        ".orrrrrro.",
                        "..oooooo.."}, kBadgeLegend);
}

void AddExplosion(Bank& bank) {
    bank[36] = FromArt({"...o..o...",
                        "..ooyyoo..",
                        ".oyyyyyyo.",
                        "ooyyyyyyoo",
                        ".oyyyyyyyo",
                        "oyyyyyyyo.",
                        "ooyyyyyyoo",
                        ".oyyyyyyo.",
                        "..ooyyoo..",
                        "...o..o..."}, kFireLegend);
    bank[37] = FromArt({"o.oooooo.o",
                        ".ooyyyyoo.",
                        "ooyyyyyyoo",
                        "oyyyyyyyyo",
                        "oyyyyyyyyo",
                        "oyyyyyyyyo",
                        "oyyyyyyyyo",
                        "ooyyyyyyoo",
                        ".ooyyyyoo.",
                        "o.oooooo.o"}, kFireLegend);
    bank[38] = FromArt({"oo.oooo.oo",
                        "ooooyoooo.",
                        ".ooyyyoooo",
                        "oooyoyyooo",
                        "ooyyoooyoo",
                        "oooyyoyoo.",
                        ".ooooyyooo",
                        "oooyooooo.",
                        "o.ooooo.oo",
                        "oo.o.oo.o."}, kFireLegend);
    bank[39] = FromArt({"o..o...o..",
                        "..o..o...o",
                        ".o..oo.o..",
                        "o..o..o..o",
                        "..oo.o.o..",
                        ".o..o..oo.",
                        "o..o.oo..o",
                        "..o..o.o..",
                        ".o..o...o.",
                        "o...o.o..o"}, kFireLegend);
}

}  // namespace

Bank MakeTileBank() {
    Bank bank{};  // picture 0 stays empty: open ground shows the grass
    AddWallTiles(bank);
    AddWaterAndBlood(bank);
    AddPopUps(bank);
    AddExplosion(bank);
    return bank;
}

}  // namespace kx::demo
