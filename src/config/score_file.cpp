/*
 * Turns the fighters' scores into the text of KX2.DAT and back. Reading is strict: a missing line
 * end, even on the last line, or a line that is no 16-bit number stops it with FatalError, while
 * empty text gives no scores.
 */
#include "config/score_file.h"

#include "state/errors.h"

namespace kx {

std::string EncodeScores(const GameState& game) {
    std::string scores;
    for (int i = 1; i <= game.maxPlayers; ++i) {
        scores += std::to_string(game.players[i].score);
        scores += "\r\n";
    }
    return scores;
}

std::vector<int16_t> DecodeScores(const std::string& bytes) {
    std::vector<int16_t> scores;
    size_t p = 0;
    while (p < bytes.size()) {
        const size_t end = bytes.find("\r\n", p);
        const std::string line = bytes.substr(p, end == std::string::npos ? std::string::npos : end - p);
        const size_t digits = line.size() > 0 && line[0] == '-' ? 1 : 0;
        // At most five digits, so std::stol cannot overflow; 99999 still gets past here and fails
        // the range test below.
        const bool number = line.size() > digits && line.size() <= digits + 5 &&
                            line.find_first_not_of("0123456789", digits) == std::string::npos;
        const long value = number ? std::stol(line) : 0;
        if (end == std::string::npos || !number || value < -32768 || value > 32767) {
            throw FatalError("KX2.DAT: line " + std::to_string(scores.size() + 1) + " is not a score");
        }
        scores.push_back(static_cast<int16_t>(value));
        p = end + 2;
    }
    return scores;
}

}  // namespace kx
