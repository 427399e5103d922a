/*
 * Holds the table of demo fighters, each with its weapon values, its kind of shot and a line of
 * description. The order of the table matters, because a fighter's slot settles both its colours
 * and its sprite file. WriteDemoData walks the list to write one bank per fighter, and
 * MakeFighterBank draws that bank from the look and shot given here.
 */
#include "demo_data/roster.h"

namespace kx::demo {

const std::vector<Fighter>& Roster() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid and later calls cost no rebuilding.
    static const std::vector<Fighter> roster = [] {
        // Designators have to follow the order in which Fighter declares its fields.
        std::vector<Fighter> r = {
            {.name = "ACE", .shot = ShotKind::Bolt, .speed = 5, .weaponName = "Pulse Blaster",
             .power = 20, .delay = 5, .projectileSpeed = 10, .explode = 1,
             .about = "Quick on her feet, fast shots that burst into a small blast."},
            {.name = "FROST", .shot = ShotKind::IceShard, .speed = 2, .weaponName = "Cryo Lance",
             .power = 10, .delay = 8, .projectileSpeed = 5, .freeze = true,
             .about = "Freezes what he hits; the victim thaws into death a while later."},
            {.name = "VORTEX", .shot = ShotKind::Disc, .speed = 2, .weaponName = "Orbit Mine",
             .power = 30, .delay = 40, .projectileSpeed = 10, .explode = 1, .rotate = true,
             .about = "Her discs turn a corner every frame and circle where they were fired: mines."},
            {.name = "BOOZE", .shot = ShotKind::Bubble, .speed = 2, .weaponName = "Bubbly Shaker",
             .power = 10, .delay = 10, .projectileSpeed = 5, .drunk = 3,
             .about = "Three bubbles a shot, each staggering its own way."},
            {.name = "SPRAY", .shot = ShotKind::Pellet, .speed = 5, .weaponName = "Scatter Gun",
             .power = 15, .delay = 9, .projectileSpeed = 10, .spread = 3,
             .about = "Three pellets a shot: one straight, two fanning out."},
            {.name = "BOOM", .shot = ShotKind::Rocket, .speed = 1, .weaponName = "Siege Rocket",
             .power = 50, .delay = 20, .projectileSpeed = 5, .explode = 2, .explodePassWalls = true,
             .about = "Slow and heavy; his rockets blast a wide square, walls or not."},
            {.name = "NEEDLE", .shot = ShotKind::Needle, .speed = 5, .weaponName = "Needle Rifle",
             .power = 5, .delay = 3, .projectileSpeed = 10,
             .about = "Fires thin needles almost without pause; no blast at all."},
        };
        // Each fighter wears its own colours and has its own bank, both by slot.
        for (size_t k = 0; k < r.size(); ++k) {
            // The look selects a block of palette colours, so moving a fighter means moving its
            // line in kLooks too. Files count from 1: ACE gets look 0 and FIGHTER1.SPR, NEEDLE
            // look 6 and FIGHTER7.SPR.
            r[k].look = static_cast<int>(k);
            r[k].spriteFile = "FIGHTER" + std::to_string(k + 1) + ".SPR";
        }
        return r;
    }();
    return roster;
}

}  // namespace kx::demo
