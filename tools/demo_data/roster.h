#pragma once

#include <string>
#include <vector>

namespace kx::demo {

// The look of a projectile; each kind has its own picture and colours.
enum class ShotKind { Bolt, IceShard, Disc, Bubble, Pellet, Rocket, Needle };

struct Fighter {
    std::string name{};        // at most 19 letters, no blanks: the key of its entries
    std::string spriteFile{};  // its picture bank, named after its slot
    int look = 0;            // which suit and helmet colours it wears
    ShotKind shot = ShotKind::Bolt;
    int speed = 0;  // pixels per step
    int life = 100;
    std::string weaponName{};
    int power = 0;
    int delay = 0;            // frames of reloading
    int projectileSpeed = 0;  // pixels per frame
    int explode = 0;          // blast radius in cells
    bool explodePassWalls = false;
    bool freeze = false;
    bool rotate = false;
    int drunk = 0;
    int spread = 0;
    std::string about{};  // one line for the comment above its entries
};

// Every fighter of the demo, in slot order: slot 1 first.
const std::vector<Fighter>& Roster();

}  // namespace kx::demo
