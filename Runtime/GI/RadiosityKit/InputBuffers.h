#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GI/RadiosityKit/GeoAllocator.h"
#include "Runtime/GI/RadiosityKit/GeoStream.h"
#include "Runtime/GI/RadiosityKit/RadiosityBlocks.h"

// The kit's runtime input: the RGBX texture, the dynamic material workspace
// and the per-cluster albedo and emissive buffers the solver reads.
namespace Geo
{
// An RGBX image: i32 width, i32 height, then width * height * 4 bytes.
class GeoRGBXTexture : public IGeoReleasable
{
public:
    static GeoRGBXTexture* Create();
    // Loads from the stream; the size argument -1 reads what the stream
    // declares. False on a negative size, an overflowing one or short data.
    bool Load(IGeoInputStream& stream, int32_t size);
    void Release() override;

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    const uint8_t* GetPixels() const { return m_Pixels; }

private:
    ~GeoRGBXTexture() override;
    int32_t m_Width = 0, m_Height = 0;
    uint8_t* m_Pixels = nullptr;
};
} // namespace Geo

namespace Enlighten
{
// Per material: dynamic flag and a linear emissive colour.
struct DynamicMaterialWorkspace
{
    uint32_t materialCount;
    struct Entry
    {
        uint32_t dynamic;
        float colour[3];
    } entries[1];
};

// Per cluster: RGB and a flag that the value was set.
struct ClusterBuffer
{
    uint32_t clusterCount;
    float values[1][4];
};
using AlbedoBuffer = ClusterBuffer;
using EmissiveBuffer = ClusterBuffer;

// An image the albedo and emission inputs are taken from (RGBA8 by rows).
// With a cluster map (one cluster index per map texel, by rows, scaled over
// the image) each texel belongs to the cluster its map texel names; indices
// past the cluster count belong to none. Without one the texels fall to the
// clusters in order, row by row, in equal runs.
struct InputTexture
{
    const uint8_t* data;
    int32_t width, height, rowPitch;
    const uint32_t* clusterMap = nullptr;
    int32_t clusterMapWidth = 0, clusterMapHeight = 0;
};

size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materials);
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* materials,
                                                         void* memory);
size_t CalcAlbedoBufferSize(const InputWorkspace* workspace);
AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, void* memory);
size_t CalcEmissiveBufferSize(const InputWorkspace* workspace);
EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, void* memory);
size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materials);

// Marks the materials matching the GUID dynamic (the two further GUIDs, all
// ones, match anything); false when none matches.
bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace,
                                         const ClusterAlbedoWorkspaceMaterialData* materials, const uint8_t guid[16],
                                         const uint8_t any1[16], const uint8_t any2[16], void* lookup);
bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials,
                               const uint8_t guid[16], const uint8_t any1[16], const uint8_t any2[16],
                               const float colour[4], void* lookup);
// Fills the emissive buffer: dynamic materials give their colour, the others
// the mean RGBM value (range scale) of the cluster's opaque texels. The
// texture may be empty.
bool InitialiseEmissiveBufferFromTexture(const DynamicMaterialWorkspace* workspace,
                                         const ClusterAlbedoWorkspaceMaterialData* materials,
                                         const InputTexture& texture, float scale, int32_t mode,
                                         EmissiveBuffer* buffer);
// Fills the albedo buffer with the mean colour (RGB / 255) of each cluster's
// opaque texels; clusters without one keep their material's albedo and
// flag 0.
bool InitialiseAlbedoBufferFromTexture(const DynamicMaterialWorkspace* workspace,
                                       const ClusterAlbedoWorkspaceMaterialData* materials, const InputTexture& texture,
                                       int32_t mode, AlbedoBuffer* buffer);
// Refreshes the buffers between texture renders: clusters of a dynamic
// material take its current colour (flag 1), the others keep what the last
// texture gave them; the albedo buffer's clusters without texels go back to
// their material's albedo. False when a buffer, the workspace and the
// material data disagree in their counts.
bool UpdateEmissiveBuffer(const DynamicMaterialWorkspace* workspace,
                          const ClusterAlbedoWorkspaceMaterialData* materials, EmissiveBuffer* buffer);
bool UpdateAlbedoBuffer(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials,
                        AlbedoBuffer* buffer);
// The cluster's run of texels: [first, first + count), count at least 1 for
// a non-empty texture.
void GetClusterTexelRun(uint32_t cluster, uint32_t clusterCount, uint64_t texelCount, uint64_t& first, uint64_t& count);
} // namespace Enlighten
