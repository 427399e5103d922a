#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kx {

// How the people of a match play it.
enum class MatchMode { SinglePc, HotSeat, Host, Join };

// What a set-up program chooses for one match. Fighters are named by their
// slot in the data set's own KX.DAT; the written file numbers the chosen ones
// 1, 2, 3 ... in the order of their slots.
struct MatchSettings {
    MatchMode mode = MatchMode::SinglePc;
    std::vector<int> fighters;  // data-set slots taking part, ascending
    int playerOne = 0;  // the first person's fighter: the arrow keys, or the host's person
    int playerTwo = 0;  // the second person's: W A S D, or the joining person; 0 when alone
    std::string mapFile;
    int matchSeconds = 0;
    int bloodGore = 0;
    int difficulty = 0;
    bool grassDirt = false;
    bool popUps = false;
    bool unfairFire = false;
    bool coop = false;
    int comPort = 1;  // linked matches only
};

// The global keys a match's own settings replace. Every other entry of the
// data set's file (TILESET, EXPLODETILE, the fighters, comments, keys the
// game does not know) is carried into the match's file.
bool IsMatchKey(std::string_view upperKey);

// The match's KX.DAT: the settings first, then the data set's own text with
// the entries they replace taken out and its fighters renumbered. The
// joining side of a linked match gets the host's settings mirrored: it
// steers playerTwo and follows (SLAVE). Throws std::invalid_argument for a
// value the file cannot carry (a file name with a brace, a slot not in the
// data set, a number out of its field).
std::string WriteMatchConfig(std::string_view dataSetText, int dataSetFighters, const MatchSettings& settings);

// The settings as the joining side of a linked match writes them.
MatchSettings MirroredSettings(const MatchSettings& host);

}  // namespace kx
