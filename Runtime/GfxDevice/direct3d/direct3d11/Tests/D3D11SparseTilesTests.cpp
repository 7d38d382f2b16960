// The tile pool of a sparse texture against a recorder of the tiled-resource
// calls (a tier-2 device; vkd3d has no tiled resources).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11SparseTiles.h"

namespace
{
class RecordedTileCalls final : public D3D11TileCalls
{
public:
    void MapTile(int32_t x, int32_t y, int32_t mip, int32_t poolTile, bool noOverwrite) override
    {
        log.push_back("map " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(mip) + "->" +
                      std::to_string(poolTile) + (noOverwrite ? " keep" : ""));
    }
    bool ResizeTilePool(uint64_t bytes) override
    {
        log.push_back("resize " + std::to_string(bytes));
        return true;
    }
    void UpdateTile(int32_t x, int32_t y, int32_t mip, const uint8_t*, size_t) override
    {
        log.push_back("tile " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(mip));
    }
    void UpdateMip(int32_t mip, const uint8_t*, int32_t rowPitch) override
    {
        log.push_back("mip " + std::to_string(mip) + " pitch " + std::to_string(rowPitch));
    }
    std::vector<std::string> log;
};

const std::vector<uint8_t> kTexels(128 * 128 * 4, 7);
} // namespace

TEST(D3D11SparseTilesTest, TheSixteenthTileGrowsThePoolBeforeItIsMapped)
{
    RecordedTileCalls calls;
    D3D11SparseTilePool pool;
    pool.standardMips = 8;
    for (int32_t i = 0; i < 15; ++i)
        ASSERT_TRUE(pool.Upload(calls, i, 0, 0, kTexels.data(), kTexels.size(), 512));
    calls.log.clear();
    ASSERT_TRUE(pool.Upload(calls, 15, 0, 0, kTexels.data(), kTexels.size(), 512));
    EXPECT_EQ(calls.log, (std::vector<std::string>{"resize 2097152", "map 15,0,0->16 keep", "tile 15,0,0"}));
    EXPECT_EQ(pool.capacity, 32);
}

TEST(D3D11SparseTilesTest, UnmappingFreesATileTheNextMappingReuses)
{
    RecordedTileCalls calls;
    D3D11SparseTilePool pool;
    pool.standardMips = 2;
    pool.Upload(calls, 0, 0, 0, kTexels.data(), kTexels.size(), 512);
    pool.Upload(calls, 1, 0, 0, kTexels.data(), kTexels.size(), 512);
    // The same tile again keeps its mapping and rewrites its texels.
    pool.Upload(calls, 1, 0, 0, kTexels.data(), kTexels.size(), 512);
    pool.Upload(calls, 0, 0, 0, nullptr, 0, 0);
    // Unmapping a tile that is not mapped does nothing.
    pool.Upload(calls, 5, 5, 0, nullptr, 0, 0);
    pool.Upload(calls, 3, 1, 1, kTexels.data(), kTexels.size(), 256);
    // From the first packed mip on, the whole mip is written.
    pool.Upload(calls, 0, 0, 2, kTexels.data(), 64, 16);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"map 0,0,0->1 keep", "tile 0,0,0", "map 1,0,0->2 keep", "tile 1,0,0",
                                                   "tile 1,0,0", "map 0,0,0->0", "map 3,1,1->1 keep", "tile 3,1,1",
                                                   "map 0,0,2->3 keep", "mip 2 pitch 16"}));
    EXPECT_EQ(pool.mapped.size(), 3u);
}

TEST(D3D11SparseTilesTest, ARowPitchOfZeroOrBelowATexelIsRefused)
{
    // A tile of 128 texels of 4 bytes needs 512 bytes a row.
    for (int32_t pitch : {0, -4, 3, 511})
    {
        RecordedTileCalls calls;
        D3D11SparseTilePool pool;
        pool.standardMips = 1;
        pool.tileRowBytes = 512;
        EXPECT_FALSE(pool.Upload(calls, 0, 0, 0, kTexels.data(), kTexels.size(), pitch)) << pitch;
        EXPECT_TRUE(calls.log.empty()) << pitch;
        EXPECT_TRUE(pool.mapped.empty()) << pitch;
    }
}
