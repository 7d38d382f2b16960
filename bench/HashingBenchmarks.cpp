// Hashes over 1 MB: our CRC-32 against zlib's crc32 (the same function),
// SpookyHash V2 and CityHash64 against XXH32 from libxxhash for reference.

#include <xxhash.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Foundation/Hashing/CityHash.h"
#include "Runtime/Foundation/Hashing/SpookyHash.h"
#include "bench/BenchSupport.h"

namespace
{
// Each hash is timed over one shared buffer, so both sides of a comparison read identical bytes.
// The lambda at the end runs during static initialization and registers our function and its peer
// under the same case name; the timed calls all go through HashInput.
constexpr size_t kInputSize = 1024 * 1024;
constexpr uint32_t kXxhSeed = 0x8F37154B;

const std::vector<uint8_t>& Input()
{
    // Filled on the first call from a fixed seed, so repeated runs hash the same data.
    static const std::vector<uint8_t> bytes = []
    {
        std::vector<uint8_t> b(kInputSize);
        Bench::Random random(14);
        for (uint8_t& byte : b)
            byte = static_cast<uint8_t>(random.Next() >> 56);
        return b;
    }();
    return bytes;
}

uint32_t OurCrc32(const std::vector<uint8_t>& b)
{
    return Crc32End(Crc32Update(Crc32Begin(), b.data(), b.size()));
}

uint32_t ZlibCrc32(const std::vector<uint8_t>& b)
{
    // 0 is zlib's starting CRC value. The 1,048,576 bytes fit uInt, so one call covers the whole
    // input.
    return static_cast<uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size())));
}

// Runs hash over the input once per iteration.
template <class Hash> void HashInput(benchmark::State& state, Hash hash)
{
    // Fetched before the loop, so that filling the buffer is not timed.
    const std::vector<uint8_t>& input = Input();
    // DoNotOptimize keeps the unused result alive; without it the compiler could drop the call.
    for (auto _ : state)
        benchmark::DoNotOptimize(hash(input));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}

uint32_t Xxh32(const std::vector<uint8_t>& b)
{
    return XXH32(b.data(), b.size(), kXxhSeed);
}

const bool s_Registered = []
{
    const char* crc = "hash: CRC-32, 1 MB";
    Bench::Register(crc, Bench::kOurs,
                    [](benchmark::State& state)
                    {
                        // Checked before any timing: a speed ratio means nothing if the two
                        // functions compute different values.
                        if (OurCrc32(Input()) != ZlibCrc32(Input()))
                            return Bench::Fail(state, "CRC-32 differs from zlib's");
                        HashInput(state, OurCrc32);
                    });
    Bench::Register(
        crc, "zlib crc32", [](benchmark::State& state) { HashInput(state, ZlibCrc32); }, "<= 1.0");

    const char* spooky = "hash: SpookyHash V2 128-bit, 1 MB";
    Bench::Register(spooky, Bench::kOurs,
                    [](benchmark::State& state)
                    {
                        HashInput(state,
                                  [](const std::vector<uint8_t>& b)
                                  {
                                      uint64_t first = 0, second = 0;
                                      SpookyHash128(b.data(), b.size(), &first, &second);
                                      // Folds both halves into one value, so neither is left
                                      // unused.
                                      return first ^ second;
                                  });
                    });
    Bench::Register(spooky, "XXH32", [](benchmark::State& state) { HashInput(state, Xxh32); });

    const char* city = "hash: CityHash64, 1 MB";
    Bench::Register(city, Bench::kOurs,
                    [](benchmark::State& state) {
                        HashInput(state, [](const std::vector<uint8_t>& b) { return CityHash64(b.data(), b.size()); });
                    });
    Bench::Register(city, "XXH32", [](benchmark::State& state) { HashInput(state, Xxh32); });
    return true;
}();
} // namespace
