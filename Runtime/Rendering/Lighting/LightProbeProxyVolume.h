#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"

class Texture3D;
class TypeRegistry;

// The texture formats proxy volumes and probe packing look at.
constexpr int kProbeVolumeFormatA = 6;
constexpr int kProbeVolumeFormatB = 20;

// Light probe proxy volumes work on this device: a graphics API that has
// them, 3D textures, and texture format 6 or 20.
bool IsLightProbeProxyVolumeSupported();

// What a renderer lit through a volume reads this frame.
struct LightProbeProxyVolumeRenderData
{
    int32_t textureID = 0;
    float texelSizeX = 0;
    AABB textureBounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    Matrix4x4f worldToVolume;
    bool local = false;
};

// Samples the scene's light probes on a grid over a box into a 3D texture
// ("LPPV_SHCoefficients": 4 x resX by resY by resZ, four floats a texel;
// per cell the red, green and blue SH vectors and the probe occlusion).
// Registered as "LightProbeProxyVolume", 259.
class LightProbeProxyVolume : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(LightProbeProxyVolume, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    LightProbeProxyVolume(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~LightProbeProxyVolume() override;

    void Reset() override;
    void CheckConsistency() override;
    void BeforeDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    static void RegisterClass(TypeRegistry& registry);

    enum BoundingBoxMode
    {
        kAutomaticLocal = 0,
        kAutomaticWorld = 1,
        kCustom = 2
    };

    // Settings (stored only when they differ; any change makes the volume dirty).
    void SetResolutionMode(int mode) { Store(m_ResolutionMode, mode); }
    void SetBoundingBoxMode(int mode) { Store(m_BoundingBoxMode, mode); }
    void SetProbePositionMode(int mode) { Store(m_ProbePositionMode, mode); }
    void SetRefreshMode(int mode) { Store(m_RefreshMode, mode); }
    void SetProbeDensity(float density) { Store(m_ResolutionProbesPerUnit, density); }
    void SetGridResolution(uint32_t x, uint32_t y, uint32_t z)
    {
        Store(m_ResolutionX, x);
        Store(m_ResolutionY, y);
        Store(m_ResolutionZ, z);
    }
    void SetSizeCustom(const Vector3f& size) { Store(m_BoundingBoxSize, size); }
    void SetOriginCustom(const Vector3f& origin) { Store(m_BoundingBoxOrigin, origin); }
    void RequestUpdate() { m_Dirty = true; }
    int GetBoundingBoxMode() const { return m_BoundingBoxMode; }
    int GetResolutionMode() const { return m_ResolutionMode; }
    int GetProbePositionMode() const { return m_ProbePositionMode; }
    float GetProbeDensity() const { return m_ResolutionProbesPerUnit; }
    uint32_t GetGridResolutionX() const { return m_ResolutionX; }
    uint32_t GetGridResolutionY() const { return m_ResolutionY; }
    uint32_t GetGridResolutionZ() const { return m_ResolutionZ; }
    const Vector3f& GetSizeCustom() const { return m_BoundingBoxSize; }
    const Vector3f& GetOriginCustom() const { return m_BoundingBoxOrigin; }

    int GetRefreshMode() const { return m_RefreshMode; }
    const int* GetResolution() const { return m_Resolution; }
    const AABB& GetWorldBounds() const { return m_WorldBounds; }
    int16_t GetFrameIndex() const { return m_FrameIndex; }
    bool IsDirty() const { return m_Dirty; }
    Texture3D* GetCurrentTexture() const { return m_Textures[m_CurrentTexture]; }

    void InitCustomBounds();
    void UpdateBounds();
    void UpdateResolution();
    AABB GetTextureBounds() const;
    Matrix4x4f GetVolumeToWorld() const;
    Matrix4x4f GetWorldToVolume() const;
    // Makes the two textures of the resolution and fills the other one from the probes.
    bool RefreshTexture();
    LightProbeProxyVolumeRenderData GetRenderData() const;

private:
    friend class LightProbeProxyVolumeManager;
    template <class T> void Store(T& field, const T& value)
    {
        if (!(field == value))
        {
            field = value;
            m_Dirty = true;
        }
    }
    void EnsureTextures();
    void FillTexture();
    bool ComputeRendererBounds(bool world, AABB& out) const;
    int32_t FindStartCell() const;

    int32_t m_BoundingBoxMode = 0;
    uint32_t m_ResolutionX = 2, m_ResolutionY = 2, m_ResolutionZ = 2;
    float m_ResolutionProbesPerUnit = 0.25f;
    Vector3f m_BoundingBoxSize{INFINITY, INFINITY, INFINITY};
    Vector3f m_BoundingBoxOrigin{0, 0, 0};
    int32_t m_ResolutionMode = 0;
    int32_t m_ProbePositionMode = 0;
    int32_t m_RefreshMode = 0;

    AABB m_VolumeBounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    AABB m_WorldBounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    int m_Resolution[3] = {1, 1, 1};
    int16_t m_FrameIndex = -1;
    bool m_Dirty = true;
    Texture3D* m_Textures[2] = {nullptr, nullptr};
    int m_CurrentTexture = 0;
};

// The enabled volumes, refreshed once per renderer-update step; this
// frame's records, one per volume at its frame index.
class LightProbeProxyVolumeManager
{
public:
    void Add(LightProbeProxyVolume& volume);
    void Remove(LightProbeProxyVolume& volume);
    void Update();
    const std::vector<LightProbeProxyVolumeRenderData>& GetRecords() const { return m_Records; }
    bool IsSupported() const { return m_Supported; }
    // Marks the volumes of refresh mode 0 dirty (light probes changed).
    void OnLightProbesChanged();

private:
    std::vector<LightProbeProxyVolume*> m_Volumes;
    std::vector<LightProbeProxyVolumeRenderData> m_Records;
    bool m_Supported = false;
};

// Created and destroyed by the render settings' class steps.
void CreateLightProbeProxyVolumeManager();
void DestroyLightProbeProxyVolumeManager();
LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManager();
// The nearer power of two of n (ties to the larger), 0 for 0.
int NearestPowerOfTwoForVolume(int n);
