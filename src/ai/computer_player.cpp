#include "ai/computer_player.h"

#include "platform/random.h"
#include "sim/firing.h"
#include "state/numbers.h"

namespace kx {

namespace {

constexpr int16_t kMoveRight = 1;
constexpr int16_t kMoveLeft = 2;
constexpr int16_t kMoveDown = 3;
constexpr int16_t kMoveUp = 4;
constexpr int16_t kMoveStand = 5;
constexpr int16_t kPoseFrozenFirst = 35;

enum Direction { kRight = 0, kLeft = 1, kDown = 2, kUp = 3 };

// The range of the roaming roll. A speed of 0 or below would divide by zero
// or give an empty range; such a fighter rolls as if it had speed 1.
int RoamRange(int16_t speed) {
    const int divisor = speed < 1 ? 1 : speed;
    return IntDiv(100, divisor);
}

// True when a corner cell of the 10 x 10 box at (px, py) holds a tile that
// stops a blast, tested the way WallCheck tests a fighter.
bool BoxTouchesWall(const GameState& game, int px, int py) {
    for (int rowOffset : {10, 19}) {
        for (int columnOffset : {10, 19}) {
            if (IsWallTile(TileAt(game, (px + columnOffset) / 10, (py + rowOffset) / 10))) {
                return true;
            }
        }
    }
    return false;
}

// Once the probe has passed the edge of the tile table in its direction of
// travel, every further cell lies outside it and reads open; stopping there
// also keeps a huge blast radius from walking for thousands of steps.
bool ProbeLeftTable(Direction direction, int px, int py) {
    switch (direction) {
        case kRight:
            return (px + 10) / 10 > kMapColumns + 1;
        case kLeft:
            return px + 19 <= -10;
        case kDown:
            return (py + 10) / 10 > kMapRows + 1;
        case kUp:
            return py + 19 <= -10;
    }
    return true;
}

// Walks a box 10 pixels at a time from the fighter towards `direction`, at
// most `explode` times: a wall within the blast radius would turn the
// fighter's own shot against it.
bool WallAhead(const GameState& game, const PlayerRecord& fighter, Direction direction) {
    static constexpr int kStepX[] = {10, -10, 0, 0};
    static constexpr int kStepY[] = {0, 0, 10, -10};
    // Wider than 16 bits so the walk never wraps round into the map again.
    int px = fighter.x;
    int py = fighter.y;
    for (int count = 1; count <= fighter.explode; ++count) {
        px += kStepX[direction];
        py += kStepY[direction];
        if (ProbeLeftTable(direction, px, py)) {
            return false;
        }
        if (BoxTouchesWall(game, px, py)) {
            return true;
        }
    }
    return false;
}

void ChooseRoamingMove(GameState& game, int i) {
    PlayerRecord& fighter = game.players[i];
    do {
        fighter.aiMove = RandomRange(1, 4);
    } while (fighter.aiMove == fighter.aiBarredMove);
    if (fighter.aiBarredMove == 0) {
        fighter.aiBarredMove = fighter.aiMove;
        game.aiBarCount[i] = 20;
    }
    if (fighter.aiBarredMove > 0) {
        game.aiBarCount[i] = Wrap16(game.aiBarCount[i] - 1);
    }
    if (game.aiBarCount[i] < 1) {
        fighter.aiBarredMove = 0;
    }
}

int16_t Decide(GameState& game, int i) {
    PlayerRecord& fighter = game.players[i];
    int16_t decisionRoll = 0;
    if (game.aiResting[i] == 0) {
        decisionRoll = RandomRange(1, RoamRange(fighter.speed));
        if (fighter.aiMoving == 0) {
            ChooseRoamingMove(game, i);
        }
    } else {
        if (RandomRange(1, 2) == 1) {
            decisionRoll = RandomRange(1, 5);
        } else {
            decisionRoll = RandomRange(5, 9);
        }
        if (fighter.aiMoving == 0) {
            fighter.aiMove = kMoveStand;
        }
    }
    return decisionRoll;
}

// Returns 0 when the fighter moved (it is no longer standing), else 1.
int16_t Move(GameState& game, int i) {
    PlayerRecord& fighter = game.players[i];
    const double distance =
        static_cast<double>(fighter.speed) * static_cast<double>(game.difficulty) / 2.0;
    switch (fighter.aiMove) {
        case kMoveRight:
            fighter.x = RoundHalfEven16(fighter.x + distance);
            fighter.pose = kPoseRight;
            return 0;
        case kMoveLeft:
            fighter.x = RoundHalfEven16(fighter.x - distance);
            fighter.pose = kPoseLeft;
            return 0;
        case kMoveDown:
            fighter.y = RoundHalfEven16(fighter.y + distance);
            fighter.pose = kPoseDown;
            return 0;
        case kMoveUp:
            fighter.y = RoundHalfEven16(fighter.y - distance);
            fighter.pose = kPoseUp;
            return 0;
        default:
            return 1;
    }
}

// Shoots at every fighter standing on the same pixel row or column with no
// wall close enough for the blast to come back. Returns true once any
// target was aligned.
bool ShootAtTargets(GameState& game, int i) {
    PlayerRecord& shooter = game.players[i];
    bool wallAhead[4];
    for (int d = kRight; d <= kUp; ++d) {
        wallAhead[d] = WallAhead(game, shooter, static_cast<Direction>(d));
    }
    bool fired = false;
    auto shoot = [&](int t, int16_t pose) {
        shooter.pose = pose;
        FireWeapon(game, i);
        game.aiResting[t] = 0;
        fired = true;
    };
    for (int t = 1; t <= game.maxPlayers; ++t) {
        if (t == i) {
            continue;
        }
        const PlayerRecord& target = game.players[t];
        if (target.y == shooter.y && target.x < shooter.x && !wallAhead[kLeft]) {
            shoot(t, kPoseLeft);
        }
        if (target.y == shooter.y && target.x > shooter.x && !wallAhead[kRight]) {
            shoot(t, kPoseRight);
        }
        if (target.x == shooter.x && target.y > shooter.y && !wallAhead[kDown]) {
            shoot(t, kPoseDown);
        }
        if (target.x == shooter.x && target.y < shooter.y && !wallAhead[kUp]) {
            shoot(t, kPoseUp);
        }
    }
    return fired;
}

void Animate(GameState& game, int i, int16_t standing) {
    PlayerRecord& fighter = game.players[i];
    const bool walkingPose = fighter.pose != kPoseDying && fighter.pose != kPoseFrozenFirst;
    if (walkingPose && standing == 1) {
        fighter.step = 0;
    }
    fighter.step = Wrap16(fighter.step + game.deathDirection[i]);
    if (walkingPose && fighter.aiMove == kMoveStand) {
        fighter.step = Wrap16(fighter.step - game.deathDirection[i]);
    }
}

}  // namespace

void ComputerStep(GameState& game, int i) {
    PlayerRecord& fighter = game.players[i];
    if (i == game.playerTwo || fighter.pose > kPoseFrozenFirst) {
        return;
    }
    int16_t standing = 1;
    // The other PC steers the computer fighters and sends them over.
    if (game.linked == 1 && game.master == 0) {
        return;
    }
    if (fighter.pose != kPoseDying) {
        int16_t decisionRoll = Decide(game, i);
        standing = Move(game, i);
        const bool fired = ShootAtTargets(game, i);
        if (fired) {
            decisionRoll = 1;
        }
        fighter.aiMoving = 1;
        if (decisionRoll == 1) {
            fighter.aiMoving = 0;
            game.aiResting[i] = game.aiResting[i] == 0 ? 1 : 0;
            // A shot sends the shooter roaming again whatever it was doing.
            if (fired) {
                game.aiResting[i] = 0;
            }
        }
    }
    Animate(game, i, standing);
}

}  // namespace kx
