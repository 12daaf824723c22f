// Packed u32 encode + decode of 1,000,000 values, the layer's most frequent wire operation.
// Target: at most 5 ms per million round trips.

#include "engine/wire/net_reader.h"
#include "engine/wire/net_writer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace arena;

constexpr size_t ValueCount = 1'000'000;

std::vector<uint32_t> Values(bool mixedWidths) {
    std::mt19937 random(42);
    // Upper bounds of the five encoded widths.
    const uint32_t widths[] = {240, 2287, 67823, 0xFFFFFF, 0xFFFFFFFF};
    std::vector<uint32_t> values(ValueCount);
    for (uint32_t& v : values) {
        // Picking the bound first gives the five ranges about equal shares; a plain 32-bit draw
        // would make over 99% of the values the widest.
        const uint32_t limit = mixedWidths ? widths[random() % 5] : 240;
        // The sum is 64-bit because 0xFFFFFFFF + 1 would wrap to 0 in 32 bits and the modulo would
        // divide by zero.
        v = static_cast<uint32_t>(random() % (uint64_t{limit} + 1));
    }
    return values;
}

void RoundTrip(benchmark::State& state, bool mixedWidths) {
    const std::vector<uint32_t> values = Values(mixedWidths);
    NetWriter writer(ValueCount * 5);
    for (auto _ : state) {
        writer.Reset();
        for (uint32_t v : values) writer.WritePackedUInt32(v);
        NetReader reader(writer.Bytes());
        // May wrap, which is defined for unsigned; it gives the reads a result for DoNotOptimize
        // to keep.
        uint32_t sum = 0;
        for (size_t i = 0; i < ValueCount; ++i) sum += reader.ReadPackedUInt32();
        // SkipWithError does not leave the body: this pass runs on and the loop ends at its next
        // check.
        if (!reader.Ok()) state.SkipWithError("reader failed");
        benchmark::DoNotOptimize(sum);
    }
    state.counters["bytes"] = static_cast<double>(writer.Size());
    // One item is one value written and read back.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ValueCount));
}

void BM_PackedUInt32_OneByteValues(benchmark::State& state) {
    RoundTrip(state, false);
}
void BM_PackedUInt32_MixedWidths(benchmark::State& state) {
    RoundTrip(state, true);
}

BENCHMARK(BM_PackedUInt32_OneByteValues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackedUInt32_MixedWidths)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
