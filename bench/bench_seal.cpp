// What sealing costs a keyed link: one game line sealed and opened, and
// the front-ends' files in whole sealed messages.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/port/sealed_channel.h"

namespace kx {
namespace {

struct SealedPair {
    SealedChannel out;
    SealedChannel in;
    SealedPair() {
        uint8_t secret[64] = {7};
        StartSealWithSecret(out, secret, false);
        StartSealWithSecret(in, secret, true);
    }
};

// One message sealed and opened per iteration: what both figures measure.
void SealAndOpen(benchmark::State& state, const std::string& message) {
    SealedPair pair;
    std::string wire;
    std::string plain;
    std::string why;
    for (auto _ : state) {
        wire.clear();
        plain.clear();
        Seal(pair.out, message, wire);
        Unseal(pair.in, wire.data(), wire.size(), plain, why);
        benchmark::DoNotOptimize(plain);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
}

void BM_SealGameLine(benchmark::State& state) {
    SealAndOpen(state, "120,50,7,3,0,4,1,0\r");
}
BENCHMARK(BM_SealGameLine)->Unit(benchmark::kMicrosecond);

void BM_SealFileBytes(benchmark::State& state) {
    SealAndOpen(state, std::string(1 << 20, 'x'));
}
BENCHMARK(BM_SealFileBytes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kx
