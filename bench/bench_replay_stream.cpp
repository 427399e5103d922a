// What reading a match live costs a watcher: a replay stream taken a block
// at a time, as the recording side flushes them (a second each), from its
// header to its finished header, for a match of the given minutes.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/replay/replay_file.h"
#include "platform/replay/replay_stream.h"

namespace kx {
namespace {

constexpr uint32_t kFramesPerBlock = 18;

// The pieces as they come over the pipe: the start, one block a second,
// the finished header.
std::vector<std::string> StreamOfMinutes(int minutes) {
    ReplayHeader header;
    header.gameVersion = "bench";
    header.seed = 42;
    header.recordedAt = 1700000000;
    ReplayData data;
    data.config = std::string(2000, 'k');
    data.files = {{"ARENA.MAP", 4000, 1}, {"TILES.SPR", 64000, 2}};
    std::vector<std::string> pieces{EncodeReplayHeader(header) + EncodeReplayData(data)};
    const uint32_t blocks = static_cast<uint32_t>(minutes) * 60;
    uint32_t previous = 0;
    for (uint32_t b = 0; b < blocks; ++b) {
        std::string payload;
        for (uint32_t f = 1; f <= kFramesPerBlock; f += 3) {
            ReplayRecord key;
            key.at = {b * kFramesPerBlock + f, 1, 0};
            key.code = 0x4B;
            key.down = f % 2 == 1;
            AppendReplayRecord(payload, key, previous);
        }
        ReplayRecord check;
        check.kind = ReplayRecordKind::kCheck;
        check.at = {(b + 1) * kFramesPerBlock, 0, 0};
        check.hash = b;
        AppendReplayRecord(payload, check, previous);
        pieces.push_back(EncodeReplayBlock(payload, (b + 1) * kFramesPerBlock));
    }
    header.finished = true;
    header.ending = ReplayEnding::kMatchTime;
    header.frames = blocks * kFramesPerBlock;
    pieces.push_back(EncodeReplayHeader(header));
    return pieces;
}

void BM_ReplayStreamOfMinutes(benchmark::State& state) {
    const std::vector<std::string> pieces = StreamOfMinutes(static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (const std::string& piece : pieces) {
        bytes += piece.size();
    }
    for (auto _ : state) {
        ReplayStream stream;
        stream.name = "bench";
        for (const std::string& piece : pieces) {
            ReplayStreamTake(stream, piece);
        }
        if (!stream.closed) {
            state.SkipWithError("the stream did not close");
        }
        benchmark::DoNotOptimize(stream.replay.records.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ReplayStreamOfMinutes)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kx
