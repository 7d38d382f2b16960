/*
 * Keeps one entry per light in a flat list; storing takes a reference on the record, and replacing
 * or clearing an entry drops it and hands a temporary map back to the pool.
 */
#include "Runtime/Rendering/Lighting/Shadows/ShadowMapCache.h"

#include "Runtime/Rendering/Lighting/Shadows/ShadowRendering.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"

namespace
{
void ReleaseEntry(CachedShadowMap& entry)
{
    RenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (entry.temporary && entry.shadowMap != nullptr && pool != nullptr)
        pool->ReleaseTemporary(entry.shadowMap);
    if (entry.record != nullptr)
        entry.record->Release();
    entry = CachedShadowMap();
}
} // namespace

const CachedShadowMap* ShadowMapCache::Find(const SharedLightData* light) const
{
    for (const CachedShadowMap& entry : m_Entries)
        if (entry.light == light)
            return &entry;
    return nullptr;
}

void ShadowMapCache::Store(const CachedShadowMap& entry)
{
    // Taken before the old entry is released, so storing the same record again cannot drop its
    // last reference.
    if (entry.record != nullptr)
        entry.record->AddRef();
    for (CachedShadowMap& existing : m_Entries)
        if (existing.light == entry.light)
        {
            // The new entry still uses this map, so the flag is cleared to keep ReleaseEntry from
            // returning it to the pool.
            if (existing.shadowMap == entry.shadowMap)
                existing.temporary = false;
            ReleaseEntry(existing);
            existing = entry;
            return;
        }
    m_Entries.push_back(entry);
}

void ShadowMapCache::ReleaseTemporaries()
{
    for (CachedShadowMap& entry : m_Entries)
        ReleaseEntry(entry);
    m_Entries.clear();
}
