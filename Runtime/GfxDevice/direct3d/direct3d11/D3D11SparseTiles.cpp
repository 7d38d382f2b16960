/*
 * Keeps the mapping between a sparse texture's tiles and its pool tiles, passing the resulting
 * work to D3D11TileCalls. An upload finds or assigns a pool tile before writing texels; null data
 * takes the mapping away.
 */
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11SparseTiles.h"

#include <algorithm>

bool D3D11SparseTilePool::AcceptsRowPitch(int32_t mip, int32_t rowPitch) const
{
    return rowPitch > 0 && rowPitch >= (mip < standardMips ? tileRowBytes : packedRowBytes);
}

bool D3D11SparseTilePool::Upload(D3D11TileCalls& calls, int32_t x, int32_t y, int32_t mip, const uint8_t* data,
                                 size_t dataSize, int32_t rowPitch)
{
    auto found = std::find_if(mapped.begin(), mapped.end(),
                              [&](const Mapped& m) { return m.x == x && m.y == y && m.mip == mip; });
    if (data == nullptr)
    {
        if (found == mapped.end())
            return true;
        // The pool tile is saved before the last record overwrites this one; the order of records
        // carries no meaning.
        freeTiles.push_back(found->poolTile);
        *found = mapped.back();
        mapped.pop_back();
        calls.MapTile(x, y, mip, 0, false);
        return true;
    }
    // Checked before any tile is taken, so a refusal leaves the pool unchanged.
    if (!AcceptsRowPitch(mip, rowPitch) || dataSize < size_t(rowPitch))
        return false;
    if (found == mapped.end())
    {
        int32_t tile = 0;
        if (!freeTiles.empty())
        {
            tile = freeTiles.back();
            freeTiles.pop_back();
        }
        else
        {
            tile = ++highestTile;
            // With capacity 16, new tiles 1 to 15 fit; tile 16 first needs a resize to 32 tiles,
            // or 2 MiB.
            if (tile == capacity)
            {
                if (!calls.ResizeTilePool(uint64_t(capacity) * 2 * kD3D11TileBytes))
                {
                    --highestTile;
                    return false;
                }
                capacity *= 2;
            }
        }
        calls.MapTile(x, y, mip, tile, true);
        mapped.push_back({x, y, mip, tile});
    }
    if (mip < standardMips)
        calls.UpdateTile(x, y, mip, data, dataSize);
    else
        calls.UpdateMip(mip, data, rowPitch);
    return true;
}
