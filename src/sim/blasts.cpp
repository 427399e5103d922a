#include "sim/blasts.h"

#include <algorithm>

#include "platform/sound.h"
#include "state/numbers.h"
#include "video/pages.h"

namespace kx {

namespace {

bool OnMap(int column, int row) {
    return column >= 1 && column <= kMapColumns && row >= 1 && row <= kMapRows;
}

// The walk treats the map's edge like a wall, so it never strays into the
// rim or past the table.
bool Stops(const GameState& game, int column, int row) {
    return !OnMap(column, row) || IsWallTile(TileAt(game, column, row));
}

bool Full(const GameState& game) { return game.explosionCount >= kMaxLiveExplosions; }

void AddCell(GameState& game, int column, int row, int16_t owner) {
    if (Full(game)) {
        return;
    }
    game.explosionCount = Wrap16(game.explosionCount + 1);
    Explosion& entry = game.explosions[game.explosionCount];
    entry.x = Wrap16(10 * column - 10);
    entry.y = Wrap16(10 * row - 10);
    entry.frame = 0;
    entry.owner = owner;
}

void SquareBlast(GameState& game, int x0, int y0, int radius, int16_t owner) {
    // Only columns 2..31 and rows 2..19 can take an entry, so the loops need
    // not run over the rest of a huge radius.
    const int top = std::max(y0 - radius, 2);
    const int bottom = std::min(y0 + radius, kMapRows - 1);
    const int left = std::max(x0 - radius, 2);
    const int right = std::min(x0 + radius, kMapColumns - 1);
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            AddCell(game, column, row, owner);
        }
    }
}

// The state of the walk. Positions stay within a cell of the map, so plain
// ints hold them; the reaches are kept unwrapped too, so that a radius near
// the top of the 16-bit range reaches far rather than wrapping to nothing.
struct Walk {
    GameState& game;
    int16_t owner;
    int x0;
    int y0;
    int cx;
    int cy;
    int up;
    int down;
    int left;
    int right;
    int sx = -1;
    int sy = -1;
};

bool AboveReach(const Walk& w) { return w.cy < w.y0 - w.up; }
bool BelowReach(const Walk& w) { return w.cy > w.y0 + w.down; }
bool LeftOfReach(const Walk& w) { return w.cx < w.x0 - w.left; }
bool RightOfReach(const Walk& w) { return w.cx > w.x0 + w.right; }

// Cells of column cx upward from the centre row, then the centre row, then
// downward. The upper and lower extents found here limit later columns.
// The reach tests are only made in the direction being walked, which with
// reaches of 0 or more changes nothing, and makes sure that no reach can
// ever turn the walk back and forth for ever.
void WalkColumn(Walk& w) {
    w.cy = w.y0;
    for (;;) {
        if (Full(w.game)) {
            return;
        }
        w.cy = w.cy + w.sy;
        if (w.sy == -1 && Stops(w.game, w.cx, w.cy)) {
            w.up = w.y0 - w.cy - 1;
            w.sy = 1;
            w.cy = w.y0;
            AddCell(w.game, w.cx, w.y0, w.owner);
        } else if (w.sy == -1 && AboveReach(w)) {
            w.sy = 1;
            w.cy = w.y0;
            AddCell(w.game, w.cx, w.y0, w.owner);
        } else if (w.sy == 1 && Stops(w.game, w.cx, w.cy)) {
            w.down = w.cy - w.y0 - 1;
            w.cy = w.y0;
            w.sy = -1;
            return;
        } else if (w.sy == 1 && BelowReach(w)) {
            w.cy = w.y0;
            w.sy = -1;
            return;
        } else {
            AddCell(w.game, w.cx, w.cy, w.owner);
        }
    }
}

void WalkRow(Walk& w) {
    w.cx = w.x0;
    for (;;) {
        if (Full(w.game)) {
            return;
        }
        w.cx = w.cx + w.sx;
        if (w.sx == -1 && Stops(w.game, w.cx, w.cy)) {
            w.left = w.x0 - w.cx - 1;
            w.sx = 1;
            w.cx = w.x0;
            AddCell(w.game, w.x0, w.cy, w.owner);
        } else if (w.sx == -1 && LeftOfReach(w)) {
            w.sx = 1;
            w.cx = w.x0;
            AddCell(w.game, w.x0, w.cy, w.owner);
        } else if (w.sx == 1 && Stops(w.game, w.cx, w.cy)) {
            w.right = w.cx - w.x0 - 1;
            w.cx = w.x0;
            w.sx = -1;
            return;
        } else if (w.sx == 1 && RightOfReach(w)) {
            w.cx = w.x0;
            w.sx = -1;
            return;
        } else {
            AddCell(w.game, w.cx, w.cy, w.owner);
        }
    }
}

void ColumnPass(Walk& w, int radius, bool leftOnly) {
    for (;;) {
        if (Full(w.game)) {
            return;
        }
        w.cx = w.cx + w.sx;
        if (w.sx == -1 && (Stops(w.game, w.cx, w.cy) || LeftOfReach(w))) {
            if (leftOnly) {
                w.cx = w.x0;
                return;
            }
            // Turning to the right side: the upward extent starts afresh,
            // the downward one is kept from the last column.
            w.sx = 1;
            w.up = radius;
            w.cx = w.x0;
            WalkColumn(w);
        } else if (w.sx == 1 && (Stops(w.game, w.cx, w.cy) || RightOfReach(w))) {
            w.cx = w.x0;
            return;
        } else {
            WalkColumn(w);
        }
    }
}

void RowPass(Walk& w, bool upOnly) {
    for (;;) {
        if (Full(w.game)) {
            return;
        }
        w.cy = w.cy + w.sy;
        if (w.sy == -1 && (Stops(w.game, w.cx, w.cy) || AboveReach(w))) {
            if (upOnly) {
                w.cy = w.y0;
                return;
            }
            w.sy = 1;
            w.cy = w.y0;
            WalkRow(w);
        } else if (w.sy == 1 && (Stops(w.game, w.cx, w.cy) || BelowReach(w))) {
            w.cy = w.y0;
            return;
        } else {
            WalkRow(w);
        }
    }
}

void WalkBlast(GameState& game, int16_t x0, int16_t y0, int16_t radius, int16_t owner,
               int16_t heading) {
    if (!OnMap(x0, y0)) {
        return;
    }
    Walk w{game, owner, x0, y0, x0, y0, radius, radius, radius, radius};
    bool columnPass = heading == kPoseLeft || heading == kPoseRight;
    bool rowPass = heading == kPoseUp || heading == kPoseDown;
    bool leftOnly = false;
    bool upOnly = false;
    const int deep = 2 * radius - 1;
    if (TileAt(game, x0, y0) == 0) {
        columnPass = true;
        rowPass = true;
    } else if (heading == kPoseLeft) {
        // Struck a wall: only the side the projectile came from.
        w.sx = 1;
        w.right = deep;
    } else if (heading == kPoseRight) {
        w.left = deep;
        leftOnly = true;
    } else if (heading == kPoseUp) {
        w.sy = 1;
        w.down = deep;
    } else if (heading == kPoseDown) {
        w.up = deep;
        upOnly = true;
    }
    if (columnPass) {
        ColumnPass(w, radius, leftOnly);
    }
    if (rowPass) {
        RowPass(w, upOnly);
    }
}

}  // namespace

void Blast(GameState& game, int16_t cellX, int16_t cellY, int16_t radius, int16_t owner,
           int16_t heading, int16_t passWalls) {
    // A negative radius (a wrapped EXPLODE) blasts nothing, as it always did
    // for the square.
    if (radius <= 0) {
        return;
    }
    // A blast only ever adds entries, so with the list full the shape need
    // not be worked out at all.
    if (Full(game)) {
        return;
    }
    SoundEvent(SoundKind::kBlast, 10 * cellX - 5);
    if (passWalls != 0) {
        SquareBlast(game, cellX, cellY, radius, owner);
    } else {
        WalkBlast(game, cellX, cellY, radius, owner, heading);
    }
}

void UpdateExplosions(GameState& game) {
    const int count = game.explosionCount;
    for (int e = 1; e <= count; ++e) {
        Explosion& entry = game.explosions[e];
        if (entry.x > 0) {
            DrawSprite(entry.x, entry.y, game.spriteBanks[0],
                       Wrap16(game.explodeTileFirst + entry.frame), *game.framePage);
            entry.frame = Wrap16(entry.frame + 1);
            if (Wrap16(game.explodeTileFirst + entry.frame) > game.explodeTileLast) {
                entry.x = 0;
            }
        }
    }
    int kept = 0;
    for (int e = 1; e <= count; ++e) {
        if (game.explosions[e].x != 0) {
            game.explosions[++kept] = game.explosions[e];
        }
    }
    game.explosionCount = static_cast<int16_t>(kept);
}

}  // namespace kx
