/*
 * Fills entries 1 to 23 of the tile bank from small drawings written as text, ten rows of ten
 * letters each. A legend gives each letter its palette number, so a drawing means nothing without
 * the legend passed beside it: x is a dark hazard stripe in steel but a stone shade in the nature
 * set. Dots stand in no legend and mark pixels left empty. MakeTileBank calls AddWallTiles on its
 * fresh bank, and the places written here stay clear of the ones it fills afterwards.
 */
#include "demo_data/wall_tiles.h"

#include "demo_data/colours.h"

namespace kx::demo {

namespace {

// Every wall legend runs k (darkest), d, m, l, w (lightest).
const Legend kStoneLegend{{'k', kStone + 0}, {'d', kStone + 3}, {'m', kStone + 6},
                          {'l', kStone + 8}, {'w', kStone + 11}, {'g', kMoss},
                          {'G', kMoss + 1}, {'y', kMoss + 2}};

// Brick has its own scale: r, b, B, h climb from dark to light (kBrick + 3, 6, 8, 10), while o is
// the mortar between bricks. The letters k, g, G and s serve the cracked, mossy and vented
// pictures and are missing from the dark legend, so those drawings can't simply be switched over
// to it.
const Legend kBrickLegend{{'o', kMortar + 2}, {'O', kMortar}, {'r', kBrick + 3},
                          {'b', kBrick + 6}, {'B', kBrick + 8}, {'h', kBrick + 10},
                          {'k', kLeather}, {'g', kMoss}, {'G', kMoss + 1}, {'s', kSteel + 4}};

// The same courses, a shade or two darker, for a sooty wall.
const Legend kDarkBrickLegend{{'o', kMortar + 1}, {'O', kMortar}, {'r', kBrick + 1},
                              {'b', kBrick + 3}, {'B', kBrick + 5}, {'h', kBrick + 7}};

// Besides the k to w ramp there are colours from outside it: r puts rust spots on the pipe, and y
// and x make the hazard stripes.
const Legend kSteelLegend{{'k', kSteel + 0}, {'d', kSteel + 3}, {'m', kSteel + 6},
                          {'l', kSteel + 9}, {'w', kSteel + 11}, {'r', kRust},
                          {'R', kRust + 1}, {'y', kHazardYellow}, {'x', kHazardDark}};

// The letter n is taken from the kGun ramp, not the wood one, so that nails and hoop stand out
// against the planks.
const Legend kWoodLegend{{'k', kWood + 0}, {'d', kWood + 2}, {'m', kWood + 4},
                         {'l', kWood + 6}, {'w', kWood + 7}, {'n', kGun + 1}, {'N', kGun + 3}};

// Two materials share this legend, and case tells them apart: w is the shine on a leaf, W the
// brightest stone. X, x, S, W climb the stone ramp (kStone + 1, 4, 7, 10), and f and F are the
// blossoms of the flowering hedge.
const Legend kNatureLegend{{'k', kShade + 2}, {'s', kShade + 1}, {'d', kLeafDark},
                           {'m', kLeaf},     {'l', kLeafLight}, {'w', kLeafShine},
                           {'f', kBadgeRed + 3}, {'F', kGold + 3}, {'b', kWood + 1},
                           {'X', kStone + 1}, {'x', kStone + 4}, {'S', kStone + 7},
                           {'W', kStone + 10}};

}  // namespace

// Each entry is replaced whole, so whatever the bank held at 1 to 23 is lost and the other entries
// are left as they were. The numbers must stay within kFirstWallTile to kLastWallTile, because 24
// already belongs to the water. Most blocks are lit from the top left, with w along the top and
// left edges and d along the right and bottom, which keeps neighbouring blocks apart to the eye.
void AddWallTiles(Bank& bank) {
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
    // The block of picture 1 with a crack: the d pixels enter at column 6 of the top edge, wander
    // to column 4 in row 5 and stop in row 6, short of the bottom edge.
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
    // Moss grows in from two opposite corners, top left and bottom right, over the same lit block.
    // Here g, G, y go from the darkest to the lightest green.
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
    // Small blocks, five pixels wide and five high with their joints. The lower course is shifted
    // by two, so the block that starts at column 7 ends in column 1 of the next cell. Since 10 is
    // a multiple of 5, copies laid side by side join without a seam.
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
    // Rough stone with a chipped edge: the dot in row 6, column 9 leaves one pixel empty there.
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
    // Bricks are four pixels long with one of mortar. The upper course has its joints at columns 4
    // and 9, the lower at 1 and 6, so its second brick runs from column 7 over the edge to column
    // 0 of the next cell. Rows 4 and 9 are all mortar, which lets copies stack as well.
    bank[6] = FromArt(bricks, kBrickLegend);
    // One drawing serves both walls, which works because it uses only letters that both legends
    // define. A new letter in it needs an entry in each.
    bank[7] = FromArt(bricks, kDarkBrickLegend);
    // Moss creeps diagonally from the top left corner to the right edge, over bricks and mortar
    // alike; the courses beneath are those of picture 6.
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
    // The k pixels cut a crack through rows 1 to 8. The outer rows and columns are kept as in
    // picture 6, so the two can be mixed in one wall.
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
    // Slats inside the frame of picture 11: rows 1, 3, 5 and 7 are dark gaps, rows 2, 4, 6 and 8
    // the metal between them.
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
    // Diagonal stripes two pixels wide. A pixel is y when (column + row) % 4 is 0 or 1, else x:
    // column 1 of row 3 gives 4 % 4 = 0, so y.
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
    // Rows 0 and 9 are empty, so the pipe is eight pixels thick, but it reaches both side edges
    // and joins the next one.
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
    // Kept in a variable because the upright pipe is made from it; a change to the drawing alters
    // 14 and 15 together.
    bank[14] = pipe;
    // After the quarter turn the empty rows become empty columns, and the pipe joins the cells
    // above and below instead.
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
    // Three planks of three rows each: a light one with nails at columns 1 and 8, a plain one, and
    // a dark gap. The last plank has no gap of its own, as the bottom edge takes its place.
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
    // Round, with three empty pixels in each corner. Inside the dark rim lies a hoop of n around
    // the wood.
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
    // A hedge in bloom, with four f and two F blossoms scattered among the leaves.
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
    // The rock is lit from the upper left, W fading through S and x to X. Its foot is the same
    // short row of k as under 19, 20 and 22, which gives them all one kind of shadow.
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
    // Three b pixels near the middle let the wood show through the crown.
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

}  // namespace kx::demo
