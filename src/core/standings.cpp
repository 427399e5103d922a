/*
 * Ranks the fighters by score and hands the result either to the window or to the text table for
 * the end of the match. RankFighters only reads the game and copies what it needs, so a ranking
 * does not change when the match runs on. FinalStandingsTable works from such a ranking alone and
 * keeps its order.
 */
#include "core/standings.h"

#include <algorithm>
#include <cstdio>

namespace kx {

namespace {

constexpr int kStandingPicture = kPoseDown;  // facing the viewer, standing

// Names are shown in titles, tables and terminals: only printable ASCII.
std::string ShownName(const PlayerRecord& player, int fighter) {
    std::string name = player.name;
    // Blanks go first, so that a name of nothing but blanks also becomes "fighter N".
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    if (name.empty()) {
        return "fighter " + std::to_string(fighter);
    }
    for (char& ch : name) {
        // Bytes from 128 up are negative where char is signed and above '~' where it is not, so
        // one of the two tests catches them.
        if (ch < ' ' || ch > '~') {
            ch = '?';
        }
    }
    return name;
}

int PersonOf(const GameState& game, int fighter) {
    if (fighter == game.playerOne) {
        return 1;
    }
    // The second person plays at this keyboard or at the other PC.
    if (fighter == game.playerTwo && (game.tookGame == 1 || game.linked == 1)) {
        return 2;
    }
    return 0;
}

}  // namespace

std::vector<Standing> RankFighters(const GameState& game) {
    std::vector<Standing> standings;
    // Entry 0 is not ranked. An empty player table gives -1 here, and the loop does not run.
    const int fighters = std::min<int>(game.maxPlayers, static_cast<int>(game.players.size()) - 1);
    for (int i = 1; i <= fighters; ++i) {
        const PlayerRecord& p = game.players[static_cast<size_t>(i)];
        Standing s;
        s.fighter = static_cast<int16_t>(i);
        s.score = p.score;
        s.name = ShownName(p, i);
        s.person = static_cast<int16_t>(PersonOf(game, i));
        s.x = p.oldX;
        s.y = p.oldY;
        if (static_cast<size_t>(i) < game.spriteBanks.size()) {
            const size_t at = static_cast<size_t>(kStandingPicture) * kPictureBytes + 4;
            std::copy_n(game.spriteBanks[static_cast<size_t>(i)].begin() + static_cast<std::ptrdiff_t>(at), 100,
                        s.picture.begin());
        }
        standings.push_back(s);
    }
    // The list was filled in fighter order, and only a stable sort keeps that order among equal
    // scores.
    std::stable_sort(standings.begin(), standings.end(),
                     [](const Standing& a, const Standing& b) { return a.score > b.score; });
    for (size_t k = 0; k < standings.size(); ++k) {
        // Scores 90, 70, 70, 40 get places 1, 2, 2, 4: a tie copies the place above it, any other
        // entry takes its position.
        const bool tied = k > 0 && standings[k].score == standings[k - 1].score;
        standings[k].place = tied ? standings[k - 1].place : static_cast<int16_t>(k + 1);
    }
    return standings;
}

void ReportStandings(const GameState& game) { WindowSetStandings(RankFighters(game)); }

std::string FinalStandingsTable(const std::vector<Standing>& standings) {
    std::string table;
    for (const Standing& s : standings) {
        char line[96];
        const char* mark = s.person == 1 ? "  player 1" : s.person == 2 ? "  player 2" : "";
        std::snprintf(line, sizeof line, "%-5s %-19s %6d%s\n", PlaceName(s.place).c_str(), s.name.c_str(), s.score,
                      mark);
        table += line;
    }
    return table;
}

}  // namespace kx
