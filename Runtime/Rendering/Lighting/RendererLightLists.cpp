/*
 * Works out which active lights touch each render node and packs the results into one flat entry
 * array with an offset per node. BuildRendererLightLists splits the nodes into ranges, decides for
 * each node whether it needs a list, and lets BuildRendererLightList filter and sort the lights.
 * The ranges are then joined in order, so a node's entries run from its own offset to the next
 * one. Entries refer to lights by their index in ActiveLights, so the lists are valid only with
 * the light set they were built from.
 */
#include "Runtime/Rendering/Lighting/RendererLightLists.h"

#include <algorithm>

#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Geometry/Sphere.h"
#include "Runtime/Foundation/Jobs/BlockRange.h"
#include "Runtime/Rendering/Lighting/LightCulling.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowCasterCulling.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"

namespace
{
// Only a guess for reserving memory; a node may have more entries.
constexpr int kEntriesPerNode = 5;
constexpr int kPairsPerJob = 500;

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}

// Tests from cheap to exact: world boxes or spheres first, then the node's local box under its
// matrix, which fits a rotated object more tightly. Directional lights reach everything, and the
// default case handles the point lights.
bool AcceptsLight(const ActiveLight& light, int group, const RenderNode& node)
{
    const SharedLightData& d = *light.lightData;
    const RendererNodeData& data = node.nodeData;
    switch (group)
    {
    case kActiveDirectional:
        return true;
    case kActiveOnscreenSpot:
    case kActiveOffscreenSpot:
        return IntersectAABBAABB(data.worldAABB, light.bounds) &&
               !IsOutsideSpotLightFrustum(d, data.localAABB, data.worldMatrix);
    default:
    {
        const Sphere sphere(d.GetPosition(), d.GetRange());
        return IntersectSphereAABB(data.worldAABB, sphere) &&
               IntersectSphereTransformedAABB(data.localAABB, data.worldMatrix, data.worldMatrix.ClassifyScale(1e-5f),
                                              sphere);
    }
    }
}

// One contiguous range of nodes with the entries built for it. Offsets recorded during the build
// count from the start of this vector.
struct LightListJob
{
    int32_t first = 0;
    int32_t count = 0;
    std::vector<LightListEntry> entries;
};
} // namespace

// False if any link from material to parsed shader is missing or the category is out of range, so
// callers may pass a null material.
bool ShaderHasPassCategory(const Material* material, int category)
{
    const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    const ParsedShader* parsed = shader != nullptr ? shader->GetParsedForm() : nullptr;
    return parsed != nullptr && category >= 0 && category < kRenderingPathCount &&
           parsed->GetPathSubShader(category) >= 0;
}

// A directional light has no distance falloff, and shadows multiply its weight by 16. Other lights
// are weakened by the squared distance to the object's centre, measured against the squared range,
// so no square root is needed.
float LightImportanceForObject(const SharedLightData& light, const Vector3f& centre, float importance)
{
    if (light.m_Type == kLightDirectional)
        return light.m_Shadows.m_Type != 0 ? importance * 16.0f : importance;
    const float d2 = SqrMagnitude(centre - light.GetPosition());
    const float r = light.GetRange();
    return importance * LightAttenuation4Lane(d2, r * r);
}

// Builds the light's projection and carries it into the node's local space, so the untransformed
// local box can be tested directly.
bool IsOutsideSpotLightFrustum(const SharedLightData& light, const AABB& localBounds, const Matrix4x4f& nodeWorld)
{
    const float range = light.GetRange();
    // The near plane scales with the range but never drops below 0.0001, and the far plane stays
    // at least 0.0001 beyond it. This keeps n - f from being zero in the divisions below, even for
    // a range of 0.
    const float n = std::max(range * 0.00001f, 0.0001f);
    const float f = range > n + 0.0001f ? range : n + 0.0001f;
    const float c = light.m_SpotCotangent;
    Matrix4x4f p;
    p[0] = c;
    p[5] = c;
    p[10] = (n + f) / (n - f);
    p[14] = 2.0f * n * f / (n - f);
    p[11] = -1.0f;
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    // Applied from right to left: node to world, world to light, z flipped because the projection
    // looks along negative z, then projected.
    const Matrix4x4f m = Multiply(Multiply(Multiply(p, flip), light.worldToLocal), nodeWorld);
    Plane planes[6];
    ExtractProjectionPlanes(m, planes);
    return !IntersectAABBPlanes(localBounds, planes, 6);
}

// Answers true as soon as one reason is found: lightmaps or light probes that call for it, a
// material queue above 2500, or a shader without a pass of the given category. An empty material
// slot counts as queue 2000 but has no such pass, so it also gives true.
bool RendererNeedsLightList(const RenderNode& node, int category, bool manyRenderTargets, bool mixedMainLight)
{
    const RendererNodeData& data = node.nodeData;
    if (!manyRenderTargets && data.lightmapIndex != kNoLightmapIndex)
        return true;
    if (mixedMainLight && data.lightmapIndex < 0xFFFE)
        return true;
    if ((data.flags & RendererFlags::kLightProbeMask) != 0)
        return true;
    for (int32_t i = 0; i < node.materialCount; ++i)
    {
        const RenderNodeMaterial& slot = node.materials[i];
        const Material* material = slot.material.Resolve();
        const int queue = slot.customRenderQueue >= 0 ? slot.customRenderQueue
                                                      : (material != nullptr ? material->GetRenderQueue() : 2000);
        if (queue > 2500)
            return true;
        if (!ShaderHasPassCategory(material, category))
            return true;
    }
    return false;
}

// Appends to entries and sorts just the part it added, so earlier nodes' lists stay intact. The
// result tells whether an offscreen light was accepted.
bool BuildRendererLightList(std::vector<LightListEntry>& entries, const ActiveLights& lights, const RenderNode& node,
                            uint32_t layerBit, bool lightmapped)
{
    const Vector3f centre = node.nodeData.worldAABB.m_Center;
    const size_t first = entries.size();
    size_t onscreenEnd = first;
    int32_t index = 0;
    for (int group = kActiveDirectional; group <= kActiveOffscreenPoint; ++group)
    {
        // The groups from here on are offscreen, so any growth after this point comes from them.
        // The count is taken before sorting, which mixes the groups.
        if (group == kActiveOffscreenSpot)
            onscreenEnd = entries.size();
        const int32_t count = lights.GroupCount(group);
        // index runs across all groups and advances for skipped lights too, which keeps it equal
        // to the light's place in ActiveLights.
        for (int32_t k = 0; k < count; ++k, ++index)
        {
            const ActiveLight& light = lights[index];
            if (lightmapped && light.bakeType != 0)
                continue;
            if ((light.cullingMask & layerBit) == 0)
                continue;
            if (!AcceptsLight(light, group, node))
                continue;
            entries.push_back({index, LightImportanceForObject(*light.lightData, centre, light.importance) +
                                          GetLightImportanceBias(light.renderMode)});
        }
    }
    std::sort(entries.begin() + static_cast<std::ptrdiff_t>(first), entries.end(),
              [](const LightListEntry& a, const LightListEntry& b) { return a.importance > b.importance; });
    return entries.size() != onscreenEnd;
}

void ScheduleRendererLightLists(int32_t renderingPath, const RenderNodeQueue& queue, const ActiveLights& lights,
                                int supportedRenderTargetCount, RendererLightLists& out)
{
    const int32_t n = queue.GetMainNodeCount();
    // An empty queue has no node 0 to take an address from. The lists are finished when this call
    // returns.
    BuildRendererLightLists(renderingPath, n > 0 ? &queue.GetNode(0) : nullptr, n, lights, supportedRenderTargetCount,
                            out);
}

void BuildRendererLightLists(int32_t renderingPath, const RenderNode* nodes, int32_t n, const ActiveLights& lights,
                             int supportedRenderTargetCount, RendererLightLists& out)
{
    out.entries.clear();
    out.offsets.clear();
    out.complete = false;
    const int32_t l = static_cast<int32_t>(lights.Size());
    // Leaves empty arrays and complete false, so a reader must check that flag before using the
    // offsets.
    if (n == 0 || l == 0)
        return;
    const bool mixedMainLight = lights.hasMainLight && lights[0].lightData != nullptr && lights[0].bakeType == 1;

    // Aims at about 500 node-light pairs per range, rounding up. With 1000 nodes and 10 lights
    // there are 10000 pairs, hence 20 ranges of 50 nodes; with 3 nodes and 1000 lights the
    // division gives 0 and is raised to 1.
    const int64_t requested = (int64_t(n) * l + kPairsPerJob - 1) / kPairsPerJob;
    const int perJob = std::max<int>(1, static_cast<int>(n / std::max<int64_t>(requested, 1)));
    BlockRange ranges[kMaxBlockRanges];
    const int jobCount = CalculateJobCountForItems(ranges, n, perJob);

    // Starts as yes for every node; only the other rendering paths may turn a node down.
    std::vector<uint8_t> needsList(static_cast<size_t>(n), 1);
    if (renderingPath != kRenderPathVertexLit && renderingPath != kRenderPathForward)
    {
        const int category = renderingPath == kRenderPathPrepass ? 3 : 4;
        for (int32_t i = 0; i < n; ++i)
            needsList[i] = RendererNeedsLightList(nodes[i], category, supportedRenderTargetCount > 4, mixedMainLight);
    }

    // Each range builds its own entries and writes its own run of words; the join rebases them.
    std::vector<uint32_t> words(static_cast<size_t>(n), 0);
    std::vector<LightListJob> jobs(static_cast<size_t>(jobCount));
    for (int j = 0; j < jobCount; ++j)
    {
        LightListJob& job = jobs[j];
        job.first = ranges[j].startIndex;
        job.count = ranges[j].rangeSize;
        job.entries.reserve(static_cast<size_t>(job.count) * kEntriesPerNode);
        for (int32_t i = job.first; i < job.first + job.count; ++i)
        {
            // Taken before any entry is added. A node that needs no list still records it, and so
            // gets an empty range.
            uint32_t word = static_cast<uint32_t>(job.entries.size());
            if (needsList[i])
            {
                const RenderNode& node = nodes[i];
                if (BuildRendererLightList(job.entries, lights, node, 1u << (node.layer & 31),
                                           node.nodeData.lightmapIndex < 0xFFFE))
                    word |= RendererLightLists::kOffscreenBit;
            }
            words[i] = word;
        }
    }

    size_t total = 0;
    for (const LightListJob& job : jobs)
        total += job.entries.size();
    out.entries.reserve(total);
    out.offsets.resize(static_cast<size_t>(n) + 1);
    for (const LightListJob& job : jobs)
    {
        const uint32_t base = static_cast<uint32_t>(out.entries.size());
        for (int32_t i = job.first; i < job.first + job.count; ++i)
        {
            const uint32_t word = words[i];
            // The flag bit is masked off before the base is added and then put back: position 3 in
            // a range with base 7 becomes 10, with the flag unchanged.
            out.offsets[i] =
                (base + (word & ~RendererLightLists::kOffscreenBit)) | (word & RendererLightLists::kOffscreenBit);
        }
        out.entries.insert(out.entries.end(), job.entries.begin(), job.entries.end());
    }
    // The extra offset closes the last node's range, so reading offset i + 1 works for every node.
    out.offsets[n] = static_cast<uint32_t>(out.entries.size());
    out.complete = true;
}
