#include "demo_data/fighters.h"

#include <vector>

#include "demo_data/colours.h"

namespace kx::demo {

namespace {

// The body is drawn in roles rather than colours:
//   H h i  helmet main, dark, light      B b L  suit main, dark, light
//   V      visor                         S s    skin, shade
//   K k    near and far boot             G g    gun, gun shadow
//   R r    blood, dark blood             w      bone
Legend BodyLegend(int look) {
    const auto own = [look](int shade) {
        return static_cast<uint8_t>(kFighterColours + look * kColoursPerFighter + shade);
    };
    return {{'b', own(0)}, {'B', own(1)}, {'L', own(2)}, {'h', own(3)}, {'H', own(4)},
            {'i', own(5)}, {'V', own(6)}, {'S', kSkin + 2}, {'s', kSkin + 1},
            {'K', kLeather + 1}, {'k', kLeather + 0}, {'G', kGun + 2}, {'g', kGun + 1},
            {'R', kBlood + 8}, {'r', kBlood + 4}, {'w', kBone + 2}};
}

// A frozen fighter is the same body in shades of ice.
Legend IceLegend() {
    return {{'b', kIce + 0}, {'B', kIce + 1}, {'L', kIce + 3}, {'h', kIce + 0}, {'H', kIce + 1},
            {'i', kIce + 3}, {'V', kIce + 7}, {'S', kIce + 2}, {'s', kIce + 1}, {'K', kIce + 0},
            {'k', kIce + 0}, {'G', kIce + 2}, {'g', kIce + 0}, {'R', kIce + 1}, {'r', kIce + 0},
            {'w', kIce + 7}};
}

using Upper = std::array<std::string_view, 7>;
using Legs = std::array<std::string_view, 3>;
using UpperTall = std::array<std::string_view, 8>;
using Feet = std::array<std::string_view, 2>;

template <size_t N>
Art Stack(const std::array<std::string_view, N>& top,
          const std::array<std::string_view, kSide - N>& bottom) {
    Art art;
    for (size_t i = 0; i < N; ++i) {
        art[i] = top[i];
    }
    for (size_t i = 0; i < kSide - N; ++i) {
        art[N + i] = bottom[i];
    }
    return art;
}

// Seen from the side, facing right; the left-facing pictures are mirrors.
constexpr Upper kSideUpper{"....hHHi..",
                           "...hHHHHi.",
                           "...hHSVVV.",
                           "....sSSs..",
                           "...bBBLB..",
                           "...bBBSGGG",
                           "...bBBBg.."};

// Standing, then the six steps of a stride.
constexpr std::array<Legs, 7> kSideLegs{{
    {"....bBB...", "....bB....", "....kKK..."},
    {"....bBB...", "...b...B..", "..kk...KK."},
    {"....bBB...", "...b..B...", "...kk.KK.."},
    {"....bBB...", "....bB....", "....kKK..."},
    {"....bBB...", "...B...b..", "..KK...kk."},
    {"....bBB...", "...B..b...", "...KK.kk.."},
    {"....bBB...", "....Bb....", "....KKk..."},
}};

constexpr UpperTall kFrontUpper{"...hHHi...",
                                "..hHHHHi..",
                                "..hVVVVi..",
                                "...sSSs...",
                                ".bBBLLBBb.",
                                ".b.BGGB.b.",
                                ".S.bGGb.S.",
                                "...bggb..."};

constexpr UpperTall kBackUpper{"...hHHi.G.",
                               "..hHHHHiG.",
                               "..hHHHHiG.",
                               "...sSSs.g.",
                               ".bBBBBBBb.",
                               ".b.BBBB.b.",
                               ".S.bBBb.S.",
                               "...bbbb..."};

// Standing, then left foot up, together, right foot up, together.
constexpr std::array<Feet, 5> kFrontFeet{{
    {"...B..B...", "..KK..KK.."},
    {"...K..B...", "......KK.."},
    {"...B..B...", "..KK..KK.."},
    {"...B..K...", "..KK......"},
    {"...B..B...", "..KK..KK.."},
}};

// Pictures 24..31: hit, down, lying in blood, then coming apart. Run
// backwards they are also how a fighter pulls itself together at its new
// place; 25 and 26 stay on the ground as remains.
constexpr std::array<Art, 8> kDying{{
    {"...hHHi...",
     "..hHHHHi.R",
     "..hVVVVi..",
     "R..sSSs.r.",
     "..bBBLBb..",
     ".S.BRRB.S.",
     "...bBBb...",
     "...bBBb...",
     "...B..B...",
     "..KK..KK.."},
    {"..........",
     "..........",
     "...R......",
     ".hHi.S....",
     "hHVsbBBbkK",
     "hHHsbBLBKK",
     ".hi..S.R..",
     "...rRRr...",
     "..........",
     ".........."},
    {"..........",
     "..r.......",
     ".rRRr..r..",
     "rhHirRS...",
     "hHVsbBBbkK",
     "hHHsbBLBKK",
     "rhirRRSRr.",
     ".rRRRRRRr.",
     "..rrRRrr..",
     ".........."},
    {"..........",
     ".r..R..r..",
     "rRhH.RbB..",
     "hHVrsbB.kK",
     "hH.RRBL.KK",
     ".rRwRRRrK.",
     "..RRwRRR..",
     ".r.rRRr.r.",
     "..........",
     ".........."},
    {"....R.....",
     ".r.....r..",
     "..hH..bB..",
     "R.Vr.R....",
     "...RwR..K.",
     ".b.RRR.K..",
     "..RwwR....",
     ".r..RR..r.",
     "...r......",
     ".........."},
    {"..........",
     "..r....r..",
     ".....R....",
     "..w..R.w..",
     ".rRRwRRr..",
     "..RwRRwR..",
     "...RRRr...",
     ".r..r...r.",
     "..........",
     ".........."},
    {"..........",
     "...r...r..",
     ".....r....",
     "..r.RR.r..",
     "...RRRR...",
     "..rRRRRr..",
     "....RR....",
     ".r..r..r..",
     "..........",
     ".........."},
    {"..........",
     "..........",
     "....r.....",
     "..r...r...",
     ".....R....",
     "...r..r...",
     "..........",
     "....r.....",
     "..........",
     ".........."},
}};

// Projectiles flying right, in shades a (dark) to d (light); the other
// headings are the same picture turned.
Art ShotArt(ShotKind kind) {
    switch (kind) {
        case ShotKind::Bolt:
            return {"..........", "..........", "..........", "......bc..", "..abbcddc.",
                    "..abbcddc.", "......bc..", "..........", "..........", ".........."};
        case ShotKind::IceShard:
            return {"..........", "..........", "..........", ".....cd...", "..abccddd.",
                    "..abbcddd.", ".....cd...", "..........", "..........", ".........."};
        case ShotKind::Disc:
            return {"..........", "..........", "....ab....", "...bccd...", "..acddcb..",
                    "..bcddca..", "...dccb...", "....ba....", "..........", ".........."};
        case ShotKind::Bubble:
            return {"..........", "..........", "..........", "...bc.....", "..bddb..c.",
                    "..bcdb.cdc", "...bb...c.", "..........", "..........", ".........."};
        case ShotKind::Pellet:
            return {"..........", "..........", "..........", "..........", "....cd....",
                    "....bc....", "..........", "..........", "..........", ".........."};
        case ShotKind::Rocket:
            return {"..........", "..........", "..........", "...a......", ".dcabbbbb.",
                    ".dcabbbba.", "...a......", "..........", "..........", ".........."};
        case ShotKind::Needle:
            return {"..........", "..........", "..........", "..........", "...abbccd.",
                    "..........", "..........", "..........", "..........", ".........."};
    }
    return {};
}

Legend ShotLegend(ShotKind kind) {
    const int first = kShotColours + static_cast<int>(kind) * kColoursPerShot;
    return {{'a', static_cast<uint8_t>(first)}, {'b', static_cast<uint8_t>(first + 1)},
            {'c', static_cast<uint8_t>(first + 2)}, {'d', static_cast<uint8_t>(first + 3)}};
}

// A block of ice with its edges catching the light; the frozen body is
// drawn inside it.
Picture IceBlock() {
    Picture block;
    for (int row = 0; row < kSide; ++row) {
        for (int column = 0; column < kSide; ++column) {
            uint8_t colour = kIce + 5;
            if (row == 0 || column == 0) {
                colour = kIce + 7;
            } else if (row == kSide - 1 || column == kSide - 1) {
                colour = kIce + 4;
            } else if (row + column == 4 || row + column == 5) {
                colour = kIce + 6;  // a glint across the top-left corner
            }
            block.Set(column, row, colour);
        }
    }
    return block;
}

}  // namespace

Bank MakeFighterBank(const Fighter& fighter) {
    const Legend body = BodyLegend(fighter.look);
    const Legend ice = IceLegend();
    Bank bank{};

    for (int step = 0; step < 7; ++step) {
        const Art art = Stack<7>(kSideUpper, kSideLegs[step]);
        bank[0 + step] = FromArt(art, body);
        bank[7 + step] = MirrorLeftRight(bank[0 + step]);
    }
    for (int step = 0; step < 5; ++step) {
        bank[14 + step] = FromArt(Stack<8>(kFrontUpper, kFrontFeet[step]), body);
        // 23, the last step walking up, is also the first picture of dying.
        bank[19 + step] = FromArt(Stack<8>(kBackUpper, kFrontFeet[step]), body);
    }
    for (int i = 0; i < 8; ++i) {
        bank[24 + i] = FromArt(kDying[i], body);
    }

    const Picture right = FromArt(ShotArt(fighter.shot), ShotLegend(fighter.shot));
    const Picture left = MirrorLeftRight(right);
    bank[32] = right;
    bank[33] = left;
    bank[34] = TurnClockwise(right);
    bank[35] = TurnClockwise(left);

    const Picture block = IceBlock();
    const Picture frozenRight = FromArt(Stack<7>(kSideUpper, kSideLegs[0]), ice);
    bank[36] = Overlay(block, frozenRight);
    bank[37] = Overlay(block, MirrorLeftRight(frozenRight));
    bank[38] = Overlay(block, FromArt(Stack<8>(kFrontUpper, kFrontFeet[0]), ice));
    bank[39] = Overlay(block, FromArt(Stack<8>(kBackUpper, kFrontFeet[0]), ice));
    return bank;
}

}  // namespace kx::demo
