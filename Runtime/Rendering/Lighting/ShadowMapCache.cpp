/*
 * Keeps shadow maps in a plain vector searched by light pointer, with one entry for each light.
 * Store fills it, Find reads it, and ReleaseTemporaries empties it, also from the destructor.
 */
#include "Runtime/Rendering/Lighting/ShadowMapCache.h"

#include "Runtime/Rendering/Renderers/RenderTexturePool.h"

// The result points into the vector, so a later Store or ReleaseTemporaries can invalidate it.
const CachedShadowMap* ShadowMapCache::Find(const SharedLightData* light) const
{
    for (const CachedShadowMap& entry : m_Entries)
        if (entry.light == light)
            return &entry;
    return nullptr;
}

void ShadowMapCache::Store(const CachedShadowMap& entry)
{
    for (CachedShadowMap& existing : m_Entries)
        if (existing.light == entry.light)
        {
            existing = entry;
            return;
        }
    m_Entries.push_back(entry);
}

void ShadowMapCache::ReleaseTemporaries()
{
    RenderTexturePool* pool = GetTemporaryRenderTexturePool();
    for (const CachedShadowMap& entry : m_Entries)
        if (entry.temporary && entry.shadowMap != nullptr && pool != nullptr)
            pool->ReleaseTemporary(entry.shadowMap);
    m_Entries.clear();
}
