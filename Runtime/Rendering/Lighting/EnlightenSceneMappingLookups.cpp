// The lookups realtime GI makes in the scenes' GI mapping.
#include <algorithm>

#include "Runtime/Rendering/Lighting/LightmapSettings.h"

// Re-expresses st for coordinates that have already gone through atlas: a coordinate is taken back
// out of the atlas, (u - c) / a, and then scaled and offset by st. With st x 0.5, z 0.25 and atlas
// x 0.5, z 0.5 the result has x 1 and z -0.25, so 0.6 in the atlas gives 0.35, just as 0.2 does
// under st. The atlas scales are divisors and must not be zero.
Vector4f LightmapScaleOffsetInAtlas(const Vector4f& st, const Vector4f* atlas)
{
    if (atlas == nullptr)
        return st;
    const float a = atlas->x, b = atlas->y, c = atlas->z, d = atlas->w;
    return Vector4f((1.0f / a) * st.x, (1.0f / b) * st.y, (-c / a) * st.x + st.z, (-d / b) * st.y + st.w);
}

const EnlightenRendererInformation* EnlightenSceneMapping::GetRenderersInSystem(int32_t systemIndex,
                                                                                int32_t& count) const
{
    // Cleared first so that a failing return leaves a count of zero beside the null pointer.
    count = 0;
    if (systemIndex < 0 || size_t(systemIndex) >= m_Systems.size())
        return nullptr;
    const EnlightenSystemInformation& system = m_Systems[size_t(systemIndex)];
    if (system.rendererIndex >= m_Renderers.size())
        return nullptr;
    count = int32_t(system.rendererSize);
    return &m_Renderers[system.rendererIndex];
}

// Recognises a terrain by the first renderer of its first chunk system. If that system is out of
// range or has no renderers, the terrain is not found.
bool EnlightenSceneMapping::GetTerrainChunks(int32_t rendererInstanceID, int32_t& firstSystemId, int32_t& chunksInX,
                                             int32_t& chunksInY) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        int32_t count = 0;
        const EnlightenRendererInformation* first = GetRenderersInSystem(chunks.firstSystemId, count);
        if (first != nullptr && count > 0 && first->renderer.GetInstanceID() == rendererInstanceID)
        {
            firstSystemId = chunks.firstSystemId;
            chunksInX = chunks.numChunksInX;
            chunksInY = chunks.numChunksInY;
            return true;
        }
    }
    return false;
}

bool EnlightenSceneMapping::GetTerrainChunkScaleOffset(int32_t rendererInstanceID, const Hash128& systemHash,
                                                       Vector4f& out) const
{
    int32_t first = 0, x = 0, y = 0;
    // The counts are divisors below, so an empty grid is refused.
    if (!GetTerrainChunks(rendererInstanceID, first, x, y) || x <= 0 || y <= 0)
        return false;
    // The chunk systems follow the first one without gaps, row by row along x. On a grid of 4 by
    // 2, chunk 5 has scale (0.25, 0.5) and offset (0.25, 0.5).
    for (int32_t j = 0; j < x * y; ++j)
    {
        const EnlightenSystemInformation* system = GetSystem(first + j);
        if (system != nullptr && system->inputSystemHash == systemHash)
        {
            out = Vector4f(1.0f / float(x), 1.0f / float(y), float(j % x) / float(x), float(j / x) / float(y));
            return true;
        }
    }
    return false;
}

bool EnlightenSceneMapping::GetTerrainChunkCounts(const Hash128& systemHash, int32_t& chunksInX,
                                                  int32_t& chunksInY) const
{
    // An unknown hash gives -1, which lies below a non-negative firstSystemId and so matches no
    // range. A terrain of 4 by 2 chunks starting at system 10 covers indices 10 to 17.
    const int32_t index = GetSystemIndex(systemHash);
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
        if (index >= chunks.firstSystemId && index < chunks.firstSystemId + chunks.numChunksInX * chunks.numChunksInY)
        {
            chunksInX = chunks.numChunksInX;
            chunksInY = chunks.numChunksInY;
            return true;
        }
    return false;
}

// Linear search; if a hash occurs twice, the lowest index wins. GetSystem turns the -1 of a miss
// into null, so the two can be chained.
int32_t EnlightenSceneMapping::GetSystemIndex(const Hash128& systemHash) const
{
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (m_Systems[i].inputSystemHash == systemHash)
            return int32_t(i);
    return -1;
}

const EnlightenSystemInformation* EnlightenSceneMapping::GetSystem(int32_t systemIndex) const
{
    return systemIndex >= 0 && size_t(systemIndex) < m_Systems.size() ? &m_Systems[size_t(systemIndex)] : nullptr;
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlas(int32_t systemIndex) const
{
    const EnlightenSystemInformation* system = GetSystem(systemIndex);
    if (system == nullptr || system->atlasIndex < 0 || size_t(system->atlasIndex) >= m_SystemAtlases.size())
        return nullptr;
    return &m_SystemAtlases[size_t(system->atlasIndex)];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlas(const Hash128& systemHash) const
{
    return GetSystemAtlas(GetSystemIndex(systemHash));
}

const EnlightenRendererInformation* EnlightenSceneMapping::GetRendererInformation(int32_t rendererInstanceID) const
{
    // The binary search relies on rendererLookup being sorted by ascending instance id.
    auto it = std::lower_bound(rendererLookup.begin(), rendererLookup.end(), rendererInstanceID,
                               [](const std::pair<int32_t, int32_t>& entry, int32_t id) { return entry.first < id; });
    // lower_bound stops at the first id not below the wanted one, so equality is tested too. The
    // cast makes a negative index huge, and the size test rejects it.
    if (it == rendererLookup.end() || it->first != rendererInstanceID || size_t(it->second) >= m_Renderers.size())
        return nullptr;
    return &m_Renderers[size_t(it->second)];
}

Hash128 EnlightenSceneMapping::GetInstanceHash(int32_t rendererInstanceID) const
{
    const EnlightenRendererInformation* info = GetRendererInformation(rendererInstanceID);
    return info != nullptr ? info->instanceHash : Hash128();
}

Hash128 EnlightenSceneMapping::GetSystemHash(int32_t rendererInstanceID) const
{
    const EnlightenRendererInformation* info = GetRendererInformation(rendererInstanceID);
    const EnlightenSystemInformation* system = info != nullptr ? GetSystem(info->systemId) : nullptr;
    return system != nullptr ? system->inputSystemHash : Hash128();
}

Hash128 EnlightenSceneMapping::GetSystemHashIncludingTerrain(int32_t rendererInstanceID) const
{
    int32_t first = 0, x = 0, y = 0;
    // The first chunk's hash stands for the whole terrain. If that system does not exist, the
    // plain renderer lookup still gets its turn.
    if (GetTerrainChunks(rendererInstanceID, first, x, y))
        if (const EnlightenSystemInformation* system = GetSystem(first))
            return system->inputSystemHash;
    return GetSystemHash(rendererInstanceID);
}

void EnlightenSceneMapping::GetRadiositySystemHashes(std::vector<Hash128>& out) const
{
    out.clear();
    // Entry i belongs to system i, and equal hashes are kept.
    for (const EnlightenSystemInformation& system : m_Systems)
        out.push_back(system.radiositySystemHash);
}
