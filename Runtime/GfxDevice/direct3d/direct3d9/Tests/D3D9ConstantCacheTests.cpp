// The write-combining float constant cache of the Direct3D 9 device.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9ConstantCache.h"

namespace
{
struct Sent
{
    uint32_t first, count;
    float firstValue;
    bool operator==(const Sent& o) const { return first == o.first && count == o.count && firstValue == o.firstValue; }
};

std::vector<Sent> Flush(D3D9ConstantCache& cache)
{
    std::vector<Sent> sent;
    cache.Flush(
        [](void* context, uint32_t first, const float* values, uint32_t count) {
            static_cast<std::vector<Sent>*>(context)->push_back({first, count, values[0]});
        },
        &sent);
    return sent;
}

std::vector<float> Registers(uint32_t count, float value)
{
    return std::vector<float>(count * 4, value);
}
} // namespace

TEST(D3D9ConstantCacheTest, AdjacentWritesMergeAndUnchangedOnesSendNothing)
{
    D3D9ConstantCache cache;
    const std::vector<float> a = Registers(4, 1.0f), b = Registers(4, 2.0f);
    // c0-c3 then c4-c7: one call of eight registers.
    cache.Write(0, a.data(), 4);
    cache.Write(4, b.data(), 4);
    EXPECT_EQ(Flush(cache), (std::vector<Sent>{{0, 8, 1.0f}}));
    // c4-c7 then c0-c3: two calls, in the order written.
    cache.Write(4, a.data(), 4);
    cache.Write(0, b.data(), 4);
    EXPECT_EQ(Flush(cache), (std::vector<Sent>{{4, 4, 1.0f}, {0, 4, 2.0f}}));
    // c10 written again unchanged after a flush: nothing; c10-c13 unchanged: all four.
    cache.Write(10, a.data(), 1);
    Flush(cache);
    cache.Write(10, a.data(), 1);
    EXPECT_TRUE(Flush(cache).empty());
    cache.Write(10, a.data(), 4);
    Flush(cache);
    cache.Write(10, a.data(), 4);
    EXPECT_EQ(Flush(cache), (std::vector<Sent>{{10, 4, 1.0f}}));
    // A pending register rewritten sends its last value once.
    cache.Write(20, a.data(), 1);
    cache.Write(20, b.data(), 1);
    EXPECT_EQ(Flush(cache), (std::vector<Sent>{{20, 1, 2.0f}}));
    // After an invalidation an unchanged value is sent again.
    cache.Invalidate();
    cache.Write(20, b.data(), 1);
    EXPECT_EQ(Flush(cache), (std::vector<Sent>{{20, 1, 2.0f}}));
}

TEST(D3D9ConstantCacheTest, AWritePastTheRegistersIsRefusedAndLoggedOnce)
{
    LogCapture log;
    const std::vector<float> values = Registers(8, 3.0f);
    D3D9ConstantCache vertex, pixel(D3D9ConstantCache::kPixelRegisters);
    EXPECT_TRUE(vertex.Write(252, values.data(), 4));
    EXPECT_FALSE(vertex.Write(253, values.data(), 4));
    EXPECT_FALSE(vertex.Write(0xFFFFFFF0u, values.data(), 0x20));
    EXPECT_TRUE(pixel.Write(220, values.data(), 4));
    EXPECT_FALSE(pixel.Write(221, values.data(), 4));
    EXPECT_FALSE(pixel.Write(224, values.data(), 1));
    EXPECT_EQ(log.Count("D3D9: shader constant write of 4 registers at c253 is past the 256 registers"), 1u);
    EXPECT_EQ(log.Count("D3D9: shader constant write of 4 registers at c221 is past the 224 registers"), 1u);
    EXPECT_EQ(log.Messages().size(), 2u);
    // Only what was accepted is sent.
    EXPECT_EQ(Flush(vertex), (std::vector<Sent>{{252, 4, 3.0f}}));
    EXPECT_EQ(Flush(pixel), (std::vector<Sent>{{220, 4, 3.0f}}));
}
