#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"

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
};

// The per-camera map of shadow maps by light.
// STAND-IN: ShadowMapCache: lookup, store and release only; no cascades or split data
class ShadowMapCache
{
public:
    ShadowMapCache() = default;
    ~ShadowMapCache() { ReleaseTemporaries(); }
    ShadowMapCache(const ShadowMapCache&) = delete;
    ShadowMapCache& operator=(const ShadowMapCache&) = delete;

    // Null when the light has no map this frame.
    const CachedShadowMap* Find(const SharedLightData* light) const;
    // Replaces an earlier entry of the same light.
    void Store(const CachedShadowMap& entry);
    // Gives the temporary maps back to the pool and forgets every entry.
    void ReleaseTemporaries();
    size_t Size() const { return m_Entries.size(); }

private:
    std::vector<CachedShadowMap> m_Entries;
};
