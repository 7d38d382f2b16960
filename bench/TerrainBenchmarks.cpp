// Terrain height edits: SetHeights of a whole 513 x 513 map, with the
// refresh of its error and bounds tables at every level, against a direct
// loop quantising the same floats into an array of samples.

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "bench/BenchSupport.h"

namespace
{
constexpr int kSide = 513;

const std::vector<float>& Heights()
{
    static const std::vector<float> heights = []
    {
        Bench::Random random(513);
        std::vector<float> values(size_t(kSide) * kSide);
        for (int z = 0; z < kSide; ++z)
            for (int x = 0; x < kSide; ++x)
                values[size_t(z) * kSide + size_t(x)] =
                    0.5f + 0.25f * std::sin(float(x) * 0.05f) * std::cos(float(z) * 0.03f) + 0.01f * random.Unit();
        return values;
    }();
    return heights;
}

void SetHeightsOurs(benchmark::State& state)
{
    TerrainData data(kMemBaseObject, kCreateObjectDefault);
    Heightmap& heightmap = data.GetHeightmap();
    heightmap.SetResolution(kSide);
    const std::vector<float>& values = Heights();
    if (!heightmap.SetHeights(0, 0, kSide, kSide, values.data(), false) ||
        heightmap.GetSample(100, 200) != Heightmap::QuantiseHeight(values[200 * kSide + 100]))
        return Bench::Fail(state, "the heightmap does not hold the quantised heights");
    for (auto _ : state)
    {
        heightmap.SetHeights(0, 0, kSide, kSide, values.data(), false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

void QuantiseDirect(benchmark::State& state)
{
    const std::vector<float>& values = Heights();
    std::vector<int16_t> samples(values.size());
    for (auto _ : state)
    {
        for (int x = 0; x < kSide; ++x)
            for (int z = 0; z < kSide; ++z)
            {
                const float t = values[size_t(z) * kSide + size_t(x)] * 32766.0f + 0.5f;
                samples[size_t(x) * kSide + size_t(z)] = int16_t(std::clamp(std::floor(t), 0.0f, 32766.0f));
            }
        benchmark::DoNotOptimize(samples.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

const bool s_Registered = []
{
    const char* name = "terrain: SetHeights 513 x 513 with table refresh";
    Bench::Register(name, Bench::kOurs, SetHeightsOurs);
    Bench::Register(name, "direct quantising loop", QuantiseDirect, "<= 4");
    return true;
}();
} // namespace
