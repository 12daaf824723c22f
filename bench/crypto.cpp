// AES-CBC of a short text (a balance or an IV-sized record) and the IV source, the per-write
// costs of the encrypted save.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/crypto/aes.h"
#include "engine/crypto/uuid.h"

namespace {

using arena::Aes;

// Times both directions together. The 16-byte key selects AES-128, the IV has the size of one AES
// block, and so does the text.
void BM_AesCbcEncryptDecrypt16Bytes(benchmark::State& state) {
    const std::vector<uint8_t> key(16, 0x2b), iv(16, 0x01), plain(16, 'p');
    for (auto _ : state) {
        auto cipher = Aes::EncryptCbc(plain, key, iv);
        auto back = Aes::DecryptCbc(cipher.value(), key, iv);
        benchmark::DoNotOptimize(back.value().data());
    }
}
BENCHMARK(BM_AesCbcEncryptDecrypt16Bytes);

void BM_AesTextToBase64AndBack16Chars(benchmark::State& state) {
    // Key, IV and text are 16 characters each, with the IV cut from the text form of a UUID. The
    // Base64 coding and decoding are part of the measured time.
    const std::string key(16, 'k'), iv = "01234567-89ab-4c";
    const std::string text = R"({"itemNames":[]})";
    for (auto _ : state) {
        auto cipher = Aes::EncryptTextToBase64(text, key, iv);
        auto back = Aes::DecryptBase64ToText(cipher.value(), key, iv);
        benchmark::DoNotOptimize(back.value().data());
    }
}
BENCHMARK(BM_AesTextToBase64AndBack16Chars);

// Covers both drawing the random id and formatting it as text.
void BM_UuidNewRandomToString(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(arena::Uuid::NewRandom().ToString());
}
BENCHMARK(BM_UuidNewRandomToString);

}  // namespace

BENCHMARK_MAIN();
