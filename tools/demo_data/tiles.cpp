#include "demo_data/tiles.h"

#include "demo_data/colours.h"

namespace kx::demo {

namespace {

// Every wall legend runs k (darkest), d, m, l, w (lightest).
const Legend kStoneLegend{{'k', kStone + 0}, {'d', kStone + 3}, {'m', kStone + 6},
                          {'l', kStone + 8}, {'w', kStone + 11}, {'g', kMoss},
                          {'G', kMoss + 1}, {'y', kMoss + 2}};

const Legend kBrickLegend{{'o', kMortar + 2}, {'O', kMortar}, {'r', kBrick + 3},
                          {'b', kBrick + 6}, {'B', kBrick + 8}, {'h', kBrick + 10},
                          {'k', kLeather}, {'g', kMoss}, {'G', kMoss + 1}, {'s', kSteel + 4}};

// The same courses, a shade or two darker, for a sooty wall.
const Legend kDarkBrickLegend{{'o', kMortar + 1}, {'O', kMortar}, {'r', kBrick + 1},
                              {'b', kBrick + 3}, {'B', kBrick + 5}, {'h', kBrick + 7}};

const Legend kSteelLegend{{'k', kSteel + 0}, {'d', kSteel + 3}, {'m', kSteel + 6},
                          {'l', kSteel + 9}, {'w', kSteel + 11}, {'r', kRust},
                          {'R', kRust + 1}, {'y', kHazardYellow}, {'x', kHazardDark}};

const Legend kWoodLegend{{'k', kWood + 0}, {'d', kWood + 2}, {'m', kWood + 4},
                         {'l', kWood + 6}, {'w', kWood + 7}, {'n', kGun + 1}, {'N', kGun + 3}};

const Legend kNatureLegend{{'k', kShade + 2}, {'s', kShade + 1}, {'d', kLeafDark},
                           {'m', kLeaf},     {'l', kLeafLight}, {'w', kLeafShine},
                           {'f', kBadgeRed + 3}, {'F', kGold + 3}, {'b', kWood + 1},
                           {'X', kStone + 1}, {'x', kStone + 4}, {'S', kStone + 7},
                           {'W', kStone + 10}};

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

void AddWalls(Bank& bank) {
    // 1..5 stone: the border and heavy walls.
    bank[1] = FromArt({"wwwwwwwwwm",
                       "wlllllllmd",
                       "wllmlllmld",
                       "wlllllllld",
                       "wlmlllllld",
                       "wllllmllld",
                       "wlllllllmd",
                       "wmllllmlld",
                       "wlllllllld",
                       "mddddddddk"}, kStoneLegend);
    bank[2] = FromArt({"wwwwwwdwwm",
                       "wllllldmmd",
                       "wllmlldlld",
                       "wllllldlld",
                       "wlmlldllld",
                       "wllldllmld",
                       "wlllldllld",
                       "wmllllmlld",
                       "wlllllllld",
                       "mddddddddk"}, kStoneLegend);
    bank[3] = FromArt({"GGywwwwwwm",
                       "gGGylllmld",
                       "gGlllmllld",
                       "wgllllllld",
                       "wlllllmlld",
                       "wlmllllllG",
                       "wllllllGGg",
                       "wmllllGyGg",
                       "wllllGGggd",
                       "mdddgggddk"}, kStoneLegend);
    bank[4] = FromArt({"wwwmdwwwmd",
                       "wllmdwllmd",
                       "wlmmdwmlmd",
                       "mmmddmmmdd",
                       "dddddddddd",
                       "mdwwwmdwww",
                       "mdwllmdwll",
                       "mdwmlmdwlm",
                       "ddmmmddmmm",
                       "dddddddddd"}, kStoneLegend);
    bank[5] = FromArt({"lwwwwlwwwm",
                       "wllmlllmld",
                       "wmlllwllld",
                       "llllmllmld",
                       "wlmlllllld",
                       "mlllllmldd",
                       "wllmlllld.",
                       "wllllmlldd",
                       "mlmllllldd",
                       "dddddddddk"}, kStoneLegend);

    // 6..10 brick.
    const Art bricks{"hhhhohhhho",
                     "bBbbobbBbo",
                     "bbbBobbbbo",
                     "rrrrorrrro",
                     "oooooooooo",
                     "hohhhhohhh",
                     "bobbBbobbb",
                     "bobbbbobBb",
                     "rorrrrorrr",
                     "oooooooooo"};
    bank[6] = FromArt(bricks, kBrickLegend);
    bank[7] = FromArt(bricks, kDarkBrickLegend);
    bank[8] = FromArt({"GGghohhhho",
                       "gGGbobbBbo",
                       "bgbBobbbbo",
                       "rrgrorrrro",
                       "ooooggoooo",
                       "hohhhgGhhh",
                       "bobbBbgGbb",
                       "bobbbbobGg",
                       "rorrrrorrg",
                       "oooooooooo"}, kBrickLegend);
    bank[9] = FromArt({"hhhhohhhho",
                       "bBbbobkBbo",
                       "bbbBokbbbo",
                       "rrrrokrrro",
                       "ooooookooo",
                       "hohhhkohhh",
                       "bobbkbobbb",
                       "bobbkbobBb",
                       "rorrrkorrr",
                       "oooooooooo"}, kBrickLegend);
    // A barred vent set into the bricks.
    bank[10] = FromArt({"hhhhohhhho",
                        "bBbbobbBbo",
                        "bOOOOOOObo",
                        "rOkskskOro",
                        "oOkskskOoo",
                        "hOkskskOhh",
                        "bOkskskObb",
                        "bOOOOOOObb",
                        "rorrrrorrr",
                        "oooooooooo"}, kBrickLegend);

    // 11..15 steel.
    bank[11] = FromArt({"wwwwwwwwwm",
                        "wkllllllkd",
                        "wllllllmld",
                        "wlmlllllld",
                        "wllllllmld",
                        "wllmllllld",
                        "wlllllllld",
                        "wllllmllld",
                        "wkllllllkd",
                        "mddddddddk"}, kSteelLegend);
    bank[12] = FromArt({"wwwwwwwwwm",
                        "wkkkkkkkkd",
                        "wmmmmmmmmd",
                        "wkkkkkkkkd",
                        "wmmmmmmmmd",
                        "wkkkkkkkkd",
                        "wmmmmmmmmd",
                        "wkkkkkkkkd",
                        "wmmmmmmmmd",
                        "mddddddddk"}, kSteelLegend);
    bank[13] = FromArt({"yyxxyyxxyy",
                        "yxxyyxxyyx",
                        "xxyyxxyyxx",
                        "xyyxxyyxxy",
                        "yyxxyyxxyy",
                        "yxxyyxxyyx",
                        "xxyyxxyyxx",
                        "xyyxxyyxxy",
                        "yyxxyyxxyy",
                        "yxxyyxxyyx"}, kSteelLegend);
    const Picture pipe = FromArt({"..........",
                                  "kddddddddk",
                                  "mwwwwwwwwm",
                                  "lwlllllwll",
                                  "llllllllll",
                                  "mmmmmmmmmm",
                                  "mmrmmmmmrm",
                                  "dddddddddd",
                                  "kkkkkkkkkk",
                                  ".........."}, kSteelLegend);
    bank[14] = pipe;
    bank[15] = TurnClockwise(pipe);

    // 16..18 wood.
    bank[16] = FromArt({"wwwwwwwwwd",
                        "wdmmmmmmdk",
                        "wmdmmmmdmk",
                        "wmmdmmdmmk",
                        "wmmmddmmmk",
                        "wmmmddmmmk",
                        "wmmdmmdmmk",
                        "wmdmmmmdmk",
                        "wdmmmmmmdk",
                        "dkkkkkkkkk"}, kWoodLegend);
    bank[17] = FromArt({"wwwwwwwwwd",
                        "wnllllllnk",
                        "wmmmmmmmmk",
                        "dddddddddk",
                        "wnllllllnk",
                        "wmmmmmmmmk",
                        "dddddddddk",
                        "wnllllllnk",
                        "wmmmmmmmmk",
                        "dkkkkkkkkk"}, kWoodLegend);
    bank[18] = FromArt({"..kkkkkk..",
                        ".knnnnnnk.",
                        "knmmllmmnk",
                        "knmlwwlmnk",
                        "knmlwllmnk",
                        "knmllllmnk",
                        "knmmllmmnk",
                        "kknmmmmnkk",
                        ".kknnnnkk.",
                        "..kkkkkk.."}, kWoodLegend);

    // 19..23 hedges, rock, tree, pillar.
    bank[19] = FromArt({".ddmmmdd..",
                        "dmmlmlmmd.",
                        "dmlwlmlmmd",
                        "mmlmmlwlmd",
                        "dmmlmmmlmd",
                        "dmlwlmmmdd",
                        "ddmmlmlmdk",
                        ".dmmmmmddk",
                        "..ddddddk.",
                        "...kkkk..."}, kNatureLegend);
    bank[20] = FromArt({"..dmmmd...",
                        ".dmlfmmdd.",
                        "dmlwmmlmmd",
                        "mmmmlFlmmd",
                        "dmfmmmmfmd",
                        "dmmlwmmmdd",
                        "ddmmmFlmdk",
                        ".dmfmmmddk",
                        "..ddddddk.",
                        "...kkkk..."}, kNatureLegend);
    bank[21] = FromArt({"...xxSx...",
                        "..xSWWSx..",
                        ".xSWWSSSx.",
                        "xSWSSSSSxX",
                        "xSSSSSxSxX",
                        "xSSSSxSSxX",
                        "XxSSSSSxXk",
                        ".XxxSxxXXk",
                        "..XXXXXkk.",
                        "...kkkk..."}, kNatureLegend);
    bank[22] = FromArt({"..dmmmmd..",
                        ".dmlwlmmd.",
                        "dmlwwlmlmd",
                        "dmlllmmlmd",
                        "mmllmbmmmd",
                        "dmlmbbmlmd",
                        "dmmmmmmmdk",
                        ".ddmmmmddk",
                        "..ddddddk.",
                        "...kkkk..."}, kNatureLegend);
    // A pillar on its square plinth, seen from above.
    bank[23] = FromArt({"SWWWWWWWWx",
                        "WxxxxxxxxX",
                        "WxSWWWSxxX",
                        "WxWWWSSxxX",
                        "WxWWSSSxxX",
                        "WxWSSSxxxX",
                        "WxSSSxxxxX",
                        "WxxxxxxxxX",
                        "WxxxxxxxxX",
                        "xXXXXXXXXX"}, kNatureLegend);
}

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
    AddWalls(bank);
    AddWaterAndBlood(bank);
    AddPopUps(bank);
    AddExplosion(bank);
    return bank;
}

}  // namespace kx::demo
