#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"

class LightShadowRenderData;
class RenderTexture;
class SharedLightData;

// A shadow map made for a light during one camera's frame, found again by the
// camera's later passes instead of being rendered twice.
struct CachedShadowMap
{
    const SharedLightData* light = nullptr;
    RenderTexture* shadowMap = nullptr;
    Matrix4x4f worldToShadow[4];
    // The map came from the temporary pool and goes back there.
    bool temporary = false;
    // The light's shadow record (cascades, split spheres, the map's size);
    // the cache holds one reference, dropped with the entry.
    LightShadowRenderData* record = nullptr;
    // The map is the light's screen-space shadow mask.
    bool screenSpace = false;
};

// The per-camera map of shadow maps by light.
class ShadowMapCache
{
public:
    ShadowMapCache() = default;
    ~ShadowMapCache() { ReleaseTemporaries(); }
    ShadowMapCache(const ShadowMapCache&) = delete;
    ShadowMapCache& operator=(const ShadowMapCache&) = delete;

    // Null when the light has no map this frame.
    const CachedShadowMap* Find(const SharedLightData* light) const;
    // Replaces an earlier entry of the same light; takes a reference on the record.
    void Store(const CachedShadowMap& entry);
    // Gives the temporary maps back to the pool and forgets every entry.
    void ReleaseTemporaries();
    size_t Size() const { return m_Entries.size(); }

private:
    std::vector<CachedShadowMap> m_Entries;
};
