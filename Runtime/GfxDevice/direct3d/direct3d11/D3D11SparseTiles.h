#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The tile pool of one sparse texture: pool tile 0 is the shared tile every
// unmapped tile shows; uploading a tile maps a private pool tile to it
// (growing the pool, 64 KiB a tile, by doubling when needed), uploading no
// data maps it back to tile 0 and frees its pool tile for reuse. The tiled
// resource calls go through D3D11TileCalls (the device's tier-2 context, or a
// test's recorder).
constexpr uint32_t kD3D11TileBytes = 65536;

class D3D11TileCalls
{
public:
    virtual ~D3D11TileCalls() = default;
    // One tile (x, y) of a mip shows a pool tile; `noOverwrite` as
    // D3D11_TILE_MAPPING_NO_OVERWRITE.
    virtual void MapTile(int32_t x, int32_t y, int32_t mip, int32_t poolTile, bool noOverwrite) = 0;
    virtual bool ResizeTilePool(uint64_t bytes) = 0;
    // One tile's texels (standard mips; `dataSize` may be below a whole
    // tile) or a whole packed mip.
    virtual void UpdateTile(int32_t x, int32_t y, int32_t mip, const uint8_t* data, size_t dataSize) = 0;
    virtual void UpdateMip(int32_t mip, const uint8_t* data, int32_t rowPitch) = 0;
};

struct D3D11SparseTilePool
{
    int32_t capacity = 16;
    int32_t highestTile = 0;
    int32_t standardMips = 0;
    int32_t format = 0;
    // The least row pitch of a standard tile's data (a row of the tile) and
    // of a packed mip's (a texel or a row of blocks).
    int32_t tileRowBytes = 4;
    int32_t packedRowBytes = 4;
    std::vector<int32_t> freeTiles;
    struct Mapped
    {
        int32_t x, y, mip, poolTile;
    };
    std::vector<Mapped> mapped;

    // Whether data of a row pitch can be a tile of a mip: never 0 nor below
    // the least row pitch (the pitch divides the data into rows).
    bool AcceptsRowPitch(int32_t mip, int32_t rowPitch) const;
    // Maps, rewrites or unmaps (null data) one tile. Data of a row pitch
    // AcceptsRowPitch refuses, or of less than one row, is refused (false,
    // nothing changed).
    bool Upload(D3D11TileCalls& calls, int32_t x, int32_t y, int32_t mip, const uint8_t* data, size_t dataSize,
                int32_t rowPitch);
};
