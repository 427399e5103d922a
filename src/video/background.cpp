#include "video/background.h"

#include "platform/display.h"
#include "platform/random.h"
#include "video/pages.h"

namespace kx {

static void LayGround(GameState& game) {
    DisplayFloodFill(0, 0, 128, 128);
    const int variant = static_cast<int>(RandomUniform() * 2) + 1;
    for (int k = 0; k < 32000; ++k) {
        const int x = static_cast<int>(RandomUniform() * 320) + 1;
        // Rows are drawn from 1..320 too, so about a third of the dots fall
        // below the picture; that is what gives the ground its density.
        const int y = static_cast<int>(RandomUniform() * 320) + 1;
        int colour = static_cast<int>(RandomUniform() * 5) + 1;
        colour += variant == 1 ? 127 : 47;
        DisplayPlot(x, y, static_cast<uint8_t>(colour));
    }
    CopyScreen(game, kDisplayPage, kBackgroundPage);
}

void DrawBackground(GameState& game) {
    if (game.grassDirt != 0) {
        LayGround(game);
    }
    for (int row = 1; row <= kMapRows; ++row) {
        for (int column = 1; column <= kMapColumns; ++column) {
            DrawSprite((column - 1) * 10, (row - 1) * 10, game.spriteBanks[0],
                       game.tileMap[column][row], *game.backgroundPage);
        }
    }
}

}  // namespace kx
