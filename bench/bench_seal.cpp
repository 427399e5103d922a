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

void BM_SealGameLine(benchmark::State& state) {
    SealedPair pair;
    const std::string line = "120,50,7,3,0,4,1,0\r";
    std::string wire;
    std::string plain;
    std::string why;
    for (auto _ : state) {
        wire.clear();
        plain.clear();
        Seal(pair.out, line, wire);
        Unseal(pair.in, wire.data(), wire.size(), plain, why);
        benchmark::DoNotOptimize(plain);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_SealGameLine)->Unit(benchmark::kMicrosecond);

void BM_SealFileBytes(benchmark::State& state) {
    SealedPair pair;
    const std::string file(1 << 20, 'x');
    std::string wire;
    std::string plain;
    std::string why;
    for (auto _ : state) {
        wire.clear();
        plain.clear();
        Seal(pair.out, file, wire);
        Unseal(pair.in, wire.data(), wire.size(), plain, why);
        benchmark::DoNotOptimize(plain);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_SealFileBytes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kx
