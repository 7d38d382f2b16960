/*
 * Loads RGBX images and builds the per-cluster albedo and emissive buffers from material data and
 * rendered textures. Callers size memory with a Calc function, pass it to the matching Create
 * function, which clears it in place, and then mark and colour materials by GUID. Both texture
 * fills share one pass that decodes texels and sums them per cluster, and the Update functions
 * later refresh the same buffers without a texture. The fourth float of a cluster's value records
 * whether it was set, which the albedo refresh reads to leave textured clusters alone.
 */
#include "Runtime/GI/RadiosityKit/InputBuffers.h"

#include <cstring>
#include <new>
#include <vector>

#include "Runtime/GI/RadiosityKit/GeoAllocator.h"

namespace Geo
{
GeoRGBXTexture* GeoRGBXTexture::Create()
{
    void* memory = GeoAlloc(sizeof(GeoRGBXTexture), 16, "GeoRGBXTexture");
    return memory ? new (memory) GeoRGBXTexture() : nullptr;
}

GeoRGBXTexture::~GeoRGBXTexture()
{
    GeoFree(m_Pixels, "rgbxPixels");
}

// The object was built in place in kit memory, so the destructor runs by hand before its own block
// is freed. The pointer is dead after this call.
void GeoRGBXTexture::Release()
{
    this->~GeoRGBXTexture();
    GeoFree(this, "GeoRGBXTexture");
}

// Reads into a fresh block and swaps it in only when complete, so a failed load leaves the earlier
// image and its size in place.
bool GeoRGBXTexture::Load(IGeoInputStream& stream, int32_t)
{
    int32_t size[2];
    if (stream.Read(size, sizeof(int32_t), 2) != 2 || size[0] < 0 || size[1] < 0)
        return false;
    // Widening before the multiplication keeps the product exact for two non-negative 32-bit
    // sizes. 16384 by 16384 gives 1 GiB and passes the 2 GiB cap; 32768 by 32768 gives 4 GiB and
    // fails.
    uint64_t bytes = uint64_t(size[0]) * uint64_t(size[1]) * 4;
    if (bytes > (uint64_t(1) << 31) || !HoldsBytes(stream, bytes))
        return false;
    // An image with a zero side still gets one byte, so a null pointer can only mean that the
    // allocation failed.
    uint8_t* pixels = static_cast<uint8_t*>(GeoAlloc(bytes ? bytes : 1, 16, "rgbxPixels"));
    if (!pixels || (bytes && stream.Read(pixels, 1, bytes) != bytes))
    {
        GeoFree(pixels, "rgbxPixels");
        return false;
    }
    GeoFree(m_Pixels, "rgbxPixels");
    m_Pixels = pixels;
    m_Width = size[0];
    m_Height = size[1];
    return true;
}
} // namespace Geo

namespace Enlighten
{
namespace
{
bool Matches(const uint8_t guid[16], const uint8_t want[16])
{
    static const uint8_t kAny[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // A wanted GUID of all ones matches whatever GUID the material has.
    return std::memcmp(want, kAny, 16) == 0 || std::memcmp(guid, want, 16) == 0;
}

ClusterBuffer* CreateClusterBuffer(const InputWorkspace* workspace, void* memory)
{
    if (!workspace || !memory)
        return nullptr;
    auto* buffer = static_cast<ClusterBuffer*>(memory);
    // The buffer lives in the caller's memory, which must hold the size the matching Calc function
    // answered. Clearing also zeroes the flags, so each cluster starts as not set.
    std::memset(memory, 0, offsetof(ClusterBuffer, values) + sizeof(float[4]) * workspace->clusterCount);
    buffer->clusterCount = workspace->clusterCount;
    return buffer;
}

size_t ClusterBufferSize(const InputWorkspace* workspace)
{
    // The extra entry keeps the block at least as large as the struct, which itself declares one
    // entry: 0 clusters give 4 + 16 = 20 bytes, and 3 clusters give 4 + 16 * 4 = 68, of which
    // creation clears 52.
    return workspace ? offsetof(ClusterBuffer, values) + sizeof(float[4]) * (size_t(workspace->clusterCount) + 1) : 0;
}

// Applies fn to every material matching guid; answers whether one matched.
template <typename Fn>
bool ForMatching(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials,
                 const uint8_t guid[16], Fn fn)
{
    // Workspace entries are found by the material's index in the material data, so differing
    // counts mean the two do not belong together.
    if (!workspace || !materials || workspace->materialCount != materials->materialCount)
        return false;
    bool any = false;
    // The loop does not stop at the first hit: materials that share a GUID, or all of them for the
    // all-ones GUID, are changed together.
    for (uint32_t m = 0; m < materials->materialCount; ++m)
        if (Matches(materials->materials[m].guid, guid))
        {
            fn(workspace->entries[m]);
            any = true;
        }
    return any;
}
} // namespace

size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materials)
{
    return materials ? offsetof(DynamicMaterialWorkspace, entries) +
                           sizeof(DynamicMaterialWorkspace::Entry) * (size_t(materials->materialCount) + 1)
                     : 0;
}

DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* materials,
                                                         void* memory)
{
    if (!materials || !memory)
        return nullptr;
    // After clearing, no material is dynamic and each colour is black.
    std::memset(memory, 0, CalcDynamicMaterialWorkspaceSize(materials));
    auto* workspace = static_cast<DynamicMaterialWorkspace*>(memory);
    workspace->materialCount = materials->materialCount;
    return workspace;
}

size_t CalcAlbedoBufferSize(const InputWorkspace* workspace)
{
    return ClusterBufferSize(workspace);
}

AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, void* memory)
{
    return CreateClusterBuffer(workspace, memory);
}

size_t CalcEmissiveBufferSize(const InputWorkspace* workspace)
{
    return ClusterBufferSize(workspace);
}

EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, void* memory)
{
    return CreateClusterBuffer(workspace, memory);
}

size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materials)
{
    return materials ? sizeof(uint32_t) * (size_t(materials->materialCount) + 1) : 0;
}

bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace,
                                         const ClusterAlbedoWorkspaceMaterialData* materials, const uint8_t guid[16],
                                         const uint8_t*, const uint8_t*, void* lookup)
{
    // The lookup memory must be non-null but is neither read nor written. Marking leaves the
    // colour alone, so a material marked before it was given a colour emits black.
    return lookup && ForMatching(workspace, materials, guid, [](DynamicMaterialWorkspace::Entry& e) { e.dynamic = 1; });
}

bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials,
                               const uint8_t guid[16], const uint8_t*, const uint8_t*, const float colour[4],
                               void* lookup)
{
    // Setting a colour does not make the material dynamic; the buffers take it only once
    // InitialiseMaterialEmissiveAsDynamic has set the flag.
    return lookup && ForMatching(workspace, materials, guid,
                                 [&](DynamicMaterialWorkspace::Entry& e)
                                 {
                                     // Negative and NaN channels both fail the comparison and
                                     // become 0. The fourth component is not read.
                                     for (int i = 0; i < 3; ++i)
                                         e.colour[i] = colour[i] > 0.0f ? colour[i] : 0.0f;
                                 });
}

namespace
{
struct TexelMean
{
    // Sums are kept in double so that small texel values are not lost against a large running
    // total.
    double sums[3] = {};
    uint64_t taken = 0;
};

bool TextureReadable(const InputTexture& texture)
{
    // A row must hold width texels of 4 bytes. A cluster map needs positive sides because texel
    // coordinates are scaled by them.
    if (texture.rowPitch < texture.width * 4)
        return false;
    return !texture.clusterMap || (texture.clusterMapWidth > 0 && texture.clusterMapHeight > 0);
}

// Sums each cluster's opaque texels, decoded by decode; transparent texels
// had nothing rendered and count for no cluster.
template <typename Decode>
std::vector<TexelMean> AverageClusterTexels(const InputTexture& texture, uint32_t clusterCount, Decode decode)
{
    std::vector<TexelMean> means(clusterCount);
    if (clusterCount == 0)
        return means;
    const uint64_t width = uint64_t(texture.width), height = uint64_t(texture.height);
    const uint64_t texels = width * height;
    auto add = [&](uint32_t cluster, uint64_t x, uint64_t y)
    {
        const uint8_t* p = texture.data + y * uint64_t(texture.rowPitch) + x * 4;
        // A cluster index past the count is how a map says that a texel belongs to no cluster.
        if (cluster >= clusterCount || p[3] == 0)
            return;
        float rgb[3];
        decode(p, rgb);
        for (int i = 0; i < 3; ++i)
            means[cluster].sums[i] += rgb[i];
        ++means[cluster].taken;
    };
    if (texture.clusterMap)
    {
        const uint64_t mapWidth = uint64_t(texture.clusterMapWidth), mapHeight = uint64_t(texture.clusterMapHeight);
        // Scales image coordinates down or up to the map with integer division. For an 8 by 8
        // image and a map 2 wide and 4 high, texel (5, 5) reads row 5 * 4 / 8 = 2 and column 5 * 2
        // / 8 = 1, which is map entry 2 * 2 + 1 = 5.
        for (uint64_t y = 0; y < height; ++y)
            for (uint64_t x = 0; x < width; ++x)
                add(texture.clusterMap[(y * mapHeight / height) * mapWidth + x * mapWidth / width], x, y);
        return means;
    }
    for (uint32_t c = 0; c < clusterCount; ++c)
    {
        uint64_t first = 0, count = 0;
        GetClusterTexelRun(c, clusterCount, texels, first, count);
        for (uint64_t t = first; t < first + count && t < texels; ++t)
            add(c, t % width, t / width);
    }
    return means;
}
} // namespace

// The checks come before the first write, so a false answer leaves the buffer as it was.
bool InitialiseEmissiveBufferFromTexture(const DynamicMaterialWorkspace* workspace,
                                         const ClusterAlbedoWorkspaceMaterialData* materials,
                                         const InputTexture& texture, float, int32_t, EmissiveBuffer* buffer)
{
    if (!workspace || !materials || !buffer || buffer->clusterCount != materials->clusterCount ||
        workspace->materialCount != materials->materialCount)
        return false;
    // Null data or a side that is not positive counts as no texture, and the fill goes on with
    // dynamic materials alone. A texture that is present but has an unusable pitch or map fails
    // the call instead.
    const bool hasTexture = texture.data && texture.width > 0 && texture.height > 0;
    if (hasTexture && !TextureReadable(texture))
        return false;
    std::vector<TexelMean> means;
    if (hasTexture)
        // RGBM of range 8; the scale is the meta pass's boost, already undone there.
        means = AverageClusterTexels(texture, buffer->clusterCount,
                                     [](const uint8_t* p, float rgb[3])
                                     {
                                         // Texels are decoded before averaging because each one
                                         // has its own multiplier. With alpha 51 the multiplier is
                                         // 51 / 255 * 8 = 1.6, so a channel of 255 decodes to 1.6.
                                         const float m = float(p[3]) / 255.0f * 8.0f;
                                         for (int i = 0; i < 3; ++i)
                                             rgb[i] = float(p[i]) / 255.0f * m;
                                     });
    for (uint32_t c = 0; c < buffer->clusterCount; ++c)
    {
        // The lookup relies on each material index being below materialCount, which
        // ReadClusterAlbedoWorkspaceMaterialData enforces.
        const DynamicMaterialWorkspace::Entry& entry = workspace->entries[materials->clusterMaterials[c]];
        float* value = buffer->values[c];
        // A dynamic material's colour wins over the texture, even when the cluster has opaque
        // texels.
        if (entry.dynamic)
        {
            std::memcpy(value, entry.colour, sizeof(entry.colour));
            value[3] = 1.0f;
            continue;
        }
        // Resetting first means that a cluster without texels ends black with flag 0, whatever an
        // earlier fill left there.
        value[0] = value[1] = value[2] = value[3] = 0.0f;
        if (!hasTexture || means[c].taken == 0)
            continue; // no input rendered for this cluster
        for (int i = 0; i < 3; ++i)
            value[i] = float(means[c].sums[i] / double(means[c].taken));
        value[3] = 1.0f;
    }
    return true;
}
namespace
{
bool BuffersAgree(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials,
                  const ClusterBuffer* buffer)
{
    return workspace && materials && buffer && buffer->clusterCount == materials->clusterCount &&
           workspace->materialCount == materials->materialCount;
}
} // namespace

bool UpdateEmissiveBuffer(const DynamicMaterialWorkspace* workspace,
                          const ClusterAlbedoWorkspaceMaterialData* materials, EmissiveBuffer* buffer)
{
    if (!BuffersAgree(workspace, materials, buffer))
        return false;
    for (uint32_t c = 0; c < buffer->clusterCount; ++c)
    {
        const uint32_t material = materials->clusterMaterials[c];
        // Skipped clusters keep both value and flag, so what the last texture gave them survives
        // the refresh.
        if (material >= workspace->materialCount || !workspace->entries[material].dynamic)
            continue;
        std::memcpy(buffer->values[c], workspace->entries[material].colour, 3 * sizeof(float));
        buffer->values[c][3] = 1.0f;
    }
    return true;
}

bool UpdateAlbedoBuffer(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials,
                        AlbedoBuffer* buffer)
{
    if (!BuffersAgree(workspace, materials, buffer))
        return false;
    for (uint32_t c = 0; c < buffer->clusterCount; ++c)
    {
        const uint32_t material = materials->clusterMaterials[c];
        // A set flag means the colour came from texels and must stay.
        if (buffer->values[c][3] != 0.0f || material >= materials->materialCount)
            continue;
        // The flag is left at 0, so the next refresh writes this cluster again. The workspace
        // serves only for the count check; its colours play no part in albedo.
        std::memcpy(buffer->values[c], materials->materials[material].albedo, 3 * sizeof(float));
    }
    return true;
}

// Both counts must be non-zero. One run ends where the next begins, so the runs cover the texture
// without gaps: 10 texels over 4 clusters start at 0, 2, 5 and 7 and hold 2, 3, 2 and 3 texels.
void GetClusterTexelRun(uint32_t cluster, uint32_t clusterCount, uint64_t texelCount, uint64_t& first, uint64_t& count)
{
    first = uint64_t(cluster) * texelCount / clusterCount;
    const uint64_t end = (uint64_t(cluster) + 1) * texelCount / clusterCount;
    // With more clusters than texels some runs would be empty, so they take one texel and share
    // it: for 3 texels and 5 clusters, clusters 0 and 1 both read texel 0.
    count = end > first ? end - first : 1;
    if (first >= texelCount)
        first = texelCount - 1;
}

bool InitialiseAlbedoBufferFromTexture(const DynamicMaterialWorkspace* workspace,
                                       const ClusterAlbedoWorkspaceMaterialData* materials, const InputTexture& texture,
                                       int32_t, AlbedoBuffer* buffer)
{
    if (!workspace || !materials || !buffer || buffer->clusterCount != materials->clusterCount ||
        workspace->materialCount != materials->materialCount || !texture.data || texture.width <= 0 ||
        texture.height <= 0 || !TextureReadable(texture))
        return false;
    const std::vector<TexelMean> means = AverageClusterTexels(texture, buffer->clusterCount,
                                                              [](const uint8_t* p, float rgb[3])
                                                              {
                                                                  for (int i = 0; i < 3; ++i)
                                                                      rgb[i] = float(p[i]) / 255.0f;
                                                              });
    for (uint32_t c = 0; c < buffer->clusterCount; ++c)
    {
        float* value = buffer->values[c];
        const float* own = materials->materials[materials->clusterMaterials[c]].albedo;
        // The material's albedo goes in first as the fallback. Flag 0 marks it as such, which lets
        // UpdateAlbedoBuffer write it again later.
        value[0] = own[0], value[1] = own[1], value[2] = own[2], value[3] = 0.0f;
        if (means[c].taken == 0)
            continue; // nothing was rendered there
        for (int i = 0; i < 3; ++i)
            value[i] = float(means[c].sums[i] / double(means[c].taken));
        value[3] = 1.0f;
    }
    return true;
}
} // namespace Enlighten
