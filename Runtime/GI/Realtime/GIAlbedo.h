#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Hashing/Hash128.h"

struct EnlightenSceneMapping;
struct GIClusterMap;
class EnlightenRuntimeManager;

// The albedo and emission inputs: each queued system's renderers drawn with
// their materials' "META" pass into the system's input texture space at twice
// its size, read back, dilated, halved and turned into the kit's buffers.

// One renderer of a system: its scale and offset in the system's input
// texture, and a terrain chunk's scale and offset in its terrain.
struct GIRendererItem
{
    int32_t instanceID = 0;
    float scaleOffset[4] = {1, 1, 0, 0};
    float chunkScale[2] = {1, 1};
    float chunkOffset[2] = {0, 0};
};
static_assert(sizeof(GIRendererItem) == 36);

// Pass flags of the meta renders.
enum : int32_t
{
    kGIMetaAlbedo = 1,
    kGIMetaEmission = 2,
};

// Sets the five meta-pass globals on the global shader properties.
void SetGIMetaGlobals(int32_t passFlags, bool emissionMode);
void CollectSystemRenderers(const Hash128& inputHash, const EnlightenSceneMapping& mapping,
                            std::vector<GIRendererItem>& out);
// Renders width x height, then writes the dilated, halved (width/2 x
// height/2) RGBA image to out. A cluster map guides the dilation; one of
// another size than width x height fails the render.
bool RenderGIAlbedo(int width, int height, const std::vector<GIRendererItem>& items, uint8_t* out, int32_t passFlags,
                    const GIClusterMap* clusterMap);
bool RenderGIEmission(int width, int height, const std::vector<GIRendererItem>& items, uint8_t* out, int32_t passFlags,
                      const GIClusterMap* clusterMap);
// The CPU half of the renders: dilation (guided by the map when its size is
// the image's, failing otherwise), then one 2x2 box halving into out.
bool DilateAndHalveGIImage(int width, int height, const uint8_t* rgba, const GIClusterMap* clusterMap, uint8_t* out);
// Renders the system's albedo (and emission when asked) and rebuilds its
// kit buffers from them.
bool RefreshSystemInput(EnlightenRuntimeManager& manager, const Hash128& inputHash, bool renderEmission);
