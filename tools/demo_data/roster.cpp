#include "demo_data/roster.h"

namespace kx::demo {

const std::vector<Fighter>& Roster() {
    static const std::vector<Fighter> roster = [] {
        std::vector<Fighter> r;

        Fighter ace;
        ace.name = "ACE";
        ace.spriteFile = "FIGHTER1.SPR";
        ace.look = 0;
        ace.shot = ShotKind::Bolt;
        ace.speed = 5;
        ace.life = 100;
        ace.weaponName = "Pulse Blaster";
        ace.power = 20;
        ace.delay = 5;
        ace.projectileSpeed = 10;
        ace.explode = 1;
        ace.about = "Quick on her feet, fast shots that burst into a small blast.";
        r.push_back(ace);

        Fighter frost;
        frost.name = "FROST";
        frost.spriteFile = "FIGHTER2.SPR";
        frost.look = 1;
        frost.shot = ShotKind::IceShard;
        frost.speed = 2;
        frost.life = 100;
        frost.weaponName = "Cryo Lance";
        frost.power = 10;
        frost.delay = 8;
        frost.projectileSpeed = 5;
        frost.freeze = true;
        frost.about = "Freezes what he hits; the victim thaws into death a while later.";
        r.push_back(frost);

        Fighter vortex;
        vortex.name = "VORTEX";
        vortex.spriteFile = "FIGHTER3.SPR";
        vortex.look = 2;
        vortex.shot = ShotKind::Disc;
        vortex.speed = 2;
        vortex.life = 100;
        vortex.weaponName = "Orbit Mine";
        vortex.power = 30;
        vortex.delay = 40;
        vortex.projectileSpeed = 10;
        vortex.explode = 1;
        vortex.rotate = true;
        vortex.about = "Her discs turn a corner every frame and circle where they were fired: mines.";
        r.push_back(vortex);

        Fighter booze;
        booze.name = "BOOZE";
        booze.spriteFile = "FIGHTER4.SPR";
        booze.look = 3;
        booze.shot = ShotKind::Bubble;
        booze.speed = 2;
        booze.life = 100;
        booze.weaponName = "Bubbly Shaker";
        booze.power = 10;
        booze.delay = 10;
        booze.projectileSpeed = 5;
        booze.drunk = 3;
        booze.about = "Three bubbles a shot, each staggering its own way.";
        r.push_back(booze);

        Fighter spray;
        spray.name = "SPRAY";
        spray.spriteFile = "FIGHTER5.SPR";
        spray.look = 4;
        spray.shot = ShotKind::Pellet;
        spray.speed = 5;
        spray.life = 100;
        spray.weaponName = "Scatter Gun";
        spray.power = 15;
        spray.delay = 9;
        spray.projectileSpeed = 10;
        spray.spread = 3;
        spray.about = "Three pellets a shot: one straight, two fanning out.";
        r.push_back(spray);

        Fighter boom;
        boom.name = "BOOM";
        boom.spriteFile = "FIGHTER6.SPR";
        boom.look = 5;
        boom.shot = ShotKind::Rocket;
        boom.speed = 1;
        boom.life = 100;
        boom.weaponName = "Siege Rocket";
        boom.power = 50;
        boom.delay = 20;
        boom.projectileSpeed = 5;
        boom.explode = 2;
        boom.explodePassWalls = true;
        boom.about = "Slow and heavy; his rockets blast a wide square, walls or not.";
        r.push_back(boom);

        Fighter needle;
        needle.name = "NEEDLE";
        needle.spriteFile = "FIGHTER7.SPR";
        needle.look = 6;
        needle.shot = ShotKind::Needle;
        needle.speed = 5;
        needle.life = 100;
        needle.weaponName = "Needle Rifle";
        needle.power = 5;
        needle.delay = 3;
        needle.projectileSpeed = 10;
        needle.about = "Fires thin needles almost without pause; no blast at all.";
        r.push_back(needle);

        return r;
    }();
    return roster;
}

}  // namespace kx::demo
