/*
 * Plays a replay through PlayHeadless and turns its report into lines on stdout and an exit
 * status. Differences in checkpoints and link reads are printed first, then the scores decide
 * which closing line appears. Status 0 needs a finished replay, a match that ended, equal scores,
 * no differing checkpoint and no read past the replay's end.
 */
#include "kx_tool/replay_verify.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "kx_tool/replay_play.h"
#include "platform/replay/recorder.h"

namespace kx::tool {

namespace {

std::string ScoresLine(const std::vector<int16_t>& scores) {
    std::string line;
    for (const int16_t s : scores) {
        line += (line.empty() ? "" : " ") + std::to_string(s);
    }
    return line.empty() ? "(none)" : line;
}

// Takes one number a line; blank lines are skipped and the last line needs no newline, so
// "12\r\n\r\n7" gives 12 and 7. stol stops at a trailing "\r" but throws on a line that does not
// start with a number.
std::vector<int16_t> ScoresOfText(const std::string& text) {
    std::vector<int16_t> scores;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        const std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (!line.empty() && line != "\r") {
            scores.push_back(static_cast<int16_t>(std::stol(line)));
        }
        pos = end == std::string::npos ? text.size() : end + 1;
    }
    return scores;
}

}  // namespace

int VerifyReplay(const std::string& file, const std::string& data) {
    const auto start = std::chrono::steady_clock::now();
    const HeadlessRun run = PlayHeadless(file, data);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const ReplayHeader& header = run.replay.header;
    const PlaybackReport& report = run.report;
    const std::vector<int16_t> played = ScoresOfText(report.scoresText);
    std::printf("%s: %u frames played in %.3f s, %u checkpoints compared\n", file.c_str(), report.frames,
                seconds, report.checksCompared);
    // Zero stands for no difference. Frames count from 1, hence the - 1 for the time.
    if (report.firstDifferentCheck != 0) {
        std::printf("differs: the first checkpoint that differs is at frame %u (%.1f s into the match)\n",
                    report.firstDifferentCheck, (report.firstDifferentCheck - 1) / kReplayFramesPerSecond);
    }
    if (report.wentAstray) {
        std::printf("differs: the match read more from the link than the replay holds\n");
    }
    // The scores of an unfinished replay are shown but not compared; the checkpoints alone choose
    // between the two statuses.
    if (!header.finished) {
        std::printf("the replay was cut short at frame %u: the match did not end in it; scores played: %s\n",
                    run.replay.framesReached, ScoresLine(played).c_str());
        return report.firstDifferentCheck != 0 ? kVerifyDiffers : kVerifyNeverEnded;
    }
    // Order and count matter too: 3 0 against 0 3 differs.
    if (!report.ended || played != header.scores) {
        std::printf("differs: recorded scores %s, played back %s\n", ScoresLine(header.scores).c_str(),
                    ScoresLine(played).c_str());
        return kVerifyDiffers;
    }
    // Equal scores do not outweigh an earlier difference, whose line is already printed.
    if (report.firstDifferentCheck != 0 || report.wentAstray) {
        return kVerifyDiffers;
    }
    std::printf("agrees: scores %s\n", ScoresLine(played).c_str());
    return 0;
}

}  // namespace kx::tool
