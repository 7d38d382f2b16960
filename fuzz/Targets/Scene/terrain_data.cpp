// The stored TerrainData read into one asset: the first input byte picks the
// form (plain binary, byte-swapped binary, guided by the class's own type
// tree with its current versions, or guided by that tree with every version
// lowered to 1, which runs the old-layout conversions); the asset is then
// checked as after loading, its tables queried and written back. Each input
// reads into a fresh asset.

#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "fuzz/ObjectStoredForms.h"

namespace
{
// Larger maps are valid but take seconds (and, at the most, gigabytes) to check.
constexpr int kMaxFuzzedLevels = 4;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    TerrainData* fresh = NewFuzzedObject<TerrainData>();
    TerrainData& asset = *fresh;
    ReadStoredObject(asset, StoredObjectForm(data[0] & 3), data + 1, size - 1);
    Heightmap& heights = asset.GetHeightmap();
    if (heights.GetLevels() > kMaxFuzzedLevels)
    {
        DestroyObjectInstance(fresh);
        return 0;
    }
    asset.CheckConsistency();
    (void)heights.GetInterpolatedHeight(0.5f, 0.5f);
    (void)heights.GetPatchBounds(0, 0, heights.GetLevels());
    int density[16] = {};
    asset.GetDetailDatabase().GetDetailLayer(0, 0, 4, 4, 0, density);
    WriteStoredObject(asset);
    DestroyObjectInstance(fresh);
    return 0;
}
