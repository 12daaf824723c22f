// PrefsStore reads (served from SQLite's page cache) and durable writes (a WAL commit with fsync).
// The store lives in a fresh folder under the system temp folder; its disk decides the write figure.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/base/log.h"
#include "engine/storage/prefs_store.h"

namespace {

namespace fs = std::filesystem;
using arena::PrefsStore;

class BenchDir {
public:
    BenchDir() : path(fs::temp_directory_path() / ("arena-bench-storage-" + std::to_string(getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~BenchDir() { fs::remove_all(path); }
    fs::path File() const { return path / PrefsStore::FileName; }

private:
    fs::path path;
};

// A store shaped like a player's: a hundred keys, flushed.
void Fill(PrefsStore& store) {
    for (int i = 0; i < 100; ++i) store.SetInt("key" + std::to_string(i), i);
    store.SetString("AesSaveCurrency_COIN", "q83vEjRWeJASNFZ4kBI0Vg==");
    store.Flush();
}

void BM_PrefsGetInt(benchmark::State& state) {
    BenchDir dir;
    PrefsStore store(dir.File());
    Fill(store);
    for (auto _ : state) benchmark::DoNotOptimize(store.GetInt("key42"));
}
BENCHMARK(BM_PrefsGetInt);

void BM_PrefsGetString(benchmark::State& state) {
    BenchDir dir;
    PrefsStore store(dir.File());
    Fill(store);
    for (auto _ : state) benchmark::DoNotOptimize(store.GetString("AesSaveCurrency_COIN"));
}
BENCHMARK(BM_PrefsGetString);

void BM_PrefsSetIntAndFlush(benchmark::State& state) {
    BenchDir dir;
    PrefsStore store(dir.File());
    Fill(store);
    int value = 0;
    for (auto _ : state) {
        store.SetInt("SaveCurrency_COIN", ++value);
        if (!store.Flush()) state.SkipWithError("flush failed");
    }
}
BENCHMARK(BM_PrefsSetIntAndFlush)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
