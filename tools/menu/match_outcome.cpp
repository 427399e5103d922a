#include "menu/match_outcome.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "config/asset_files.h"
#include "config/fighter_entries.h"
#include "config/global_options.h"
#include "config/score_file.h"
#include "core/standings.h"
#include "kx_tool/map_render.h"
#include "menu/remembered.h"
#include "platform/files.h"
#include "platform/replay/replay_file.h"
#include "state/errors.h"

namespace kx::menu {

namespace {

// The standings of the match just played, read from the match folder as
// the game left it: its KX.DAT for names and pictures, KX2.DAT for scores.
std::vector<Standing> ReadStandings(const std::string& folder, int& matchSeconds) {
    const tool::InDirectory here(folder);
    GameState game;
    ReadGlobalOptions(game);
    CreateFighterTables(game);
    ReadFighterEntries(game);
    const std::vector<int16_t> scores = DecodeScores(ReadWholeFile("KX2.DAT"));
    if (static_cast<int>(scores.size()) != game.maxPlayers) {
        throw FatalError("KX2.DAT holds " + std::to_string(scores.size()) + " scores for " +
                         std::to_string(game.maxPlayers) + " fighters");
    }
    for (int j = 1; j <= game.maxPlayers; ++j) {
        game.players[j].score = scores[j - 1];
        try {
            LoadPictureBank(game, game.spriteFiles[j], j);
        } catch (const FatalError&) {
            // Without its pictures kx would not have played; keep it blank.
        }
    }
    matchSeconds = game.matchSeconds;
    return RankFighters(game);
}

// How long the match was played, as its replay tells; -1 when it cannot.
double PlayedSeconds(const std::string& replayFile) {
    try {
        const ReplayHeader header = ParseReplay(ReadWholeFile(replayFile), replayFile).header;
        if (header.finished && header.ending != ReplayEnding::kMatchTime) {
            return header.frames / kReplayFramesPerSecond;
        }
        return header.finished ? 1e9 : -1;
    } catch (const FatalError&) {
        return -1;
    }
}

std::string Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace

// The replays kx keeps in the match folder.
std::set<std::string> ReplaysIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/replays", error)) {
        if (entry.path().extension() == ".kxr") {
            names.insert(entry.path().filename().string());
        }
    }
    return names;
}

void ReadOutcome(MatchOutcome& outcome, const std::string& folder, const std::set<std::string>& before,
                 bool scoresWritten) {
    if (scoresWritten && FileExists(folder + "/KX2.DAT")) {
        try {
            outcome.standings = ReadStandings(folder, outcome.matchSeconds);
            outcome.played = true;
        } catch (const FatalError& error) {
            outcome.error = error.what();
        }
    }
    // The newest name is the latest match's; one kept from before is no
    // replay of this match.
    const std::set<std::string> after = ReplaysIn(folder);
    for (auto name = after.rbegin(); name != after.rend(); ++name) {
        if (before.count(*name) == 0) {
            outcome.replay = "replays/" + *name;
            break;
        }
    }
    const double played = outcome.replay.empty() ? -1 : PlayedSeconds(folder + "/" + outcome.replay);
    // Without a replay to tell, the time the game ran is all there is: it
    // counts pauses too, so it never takes a win away.
    outcome.playedSeconds = played >= 0 ? played : outcome.seconds;
}

bool Wins(const MatchOutcome& outcome, const Standing& standing) {
    LeagueLine line;
    line.seconds = outcome.matchSeconds;
    line.played = static_cast<int>(std::min<double>(outcome.playedSeconds, outcome.matchSeconds));
    line.place = standing.place;
    line.score = standing.score;
    return IsWin(line);
}

std::vector<LeagueLine> LeagueLinesOf(const MatchOutcome& outcome, const MatchSettings& settings) {
    std::vector<LeagueLine> lines;
    const std::string when = Now();
    const std::string match = NewMatchName();
    const int played = static_cast<int>(std::min<double>(outcome.playedSeconds, settings.matchSeconds));
    for (const Standing& s : outcome.standings) {
        LeagueLine l;
        l.when = when;
        l.mode = ModeWord(settings.mode);
        l.arena = settings.mapFile;
        l.seconds = settings.matchSeconds;
        l.fighter = s.name;
        l.person = s.person != 0;
        l.score = s.score;
        l.place = s.place;
        l.played = played;
        l.match = match;
        lines.push_back(l);
    }
    return lines;
}

std::string StandingsText(const MatchOutcome& outcome, const MatchSettings& settings) {
    return std::string(ModeWord(settings.mode)) + " match on " + settings.mapFile + ", " +
           std::to_string(settings.matchSeconds) + (settings.matchSeconds == 1 ? " second:\n" : " seconds:\n") +
           FinalStandingsTable(outcome.standings);
}

}  // namespace kx::menu
