#pragma once

#include <cstdint>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class RenderTexture;
class Texture;
class TypeRegistry;
struct ReflectionProbeTexturePoolEntry;

// Captures the surroundings of a box into a cubemap that nearby renderers
// reflect: a baked texture, a custom one, or one the probe registry renders
// at run time (on awake, every frame or when scripts ask). Registered as
// "ReflectionProbe", 215.
class ReflectionProbe : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(ReflectionProbe, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    ReflectionProbe(MemoryLabel label, ObjectCreationMode mode);
    ~ReflectionProbe() override;

    static void RegisterClass(TypeRegistry& registry);

    enum Type
    {
        kTypeCube = 0,
        kTypeCard = 1
    };
    enum Mode
    {
        kModeBaked = 0,
        kModeRealtime = 1,
        kModeCustom = 2
    };
    enum RefreshMode
    {
        kRefreshOnAwake = 0,
        kRefreshEveryFrame = 1,
        kRefreshViaScripting = 2
    };
    enum TimeSlicingMode
    {
        kTimeSlicingAllFacesAtOnce = 0,
        kTimeSlicingIndividualFaces = 1,
        kTimeSlicingNone = 2
    };

    void Reset() override;
    void CheckConsistency() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    int GetProbeType() const { return m_Type; }
    void SetProbeType(int type) { m_Type = type; }
    int GetMode() const { return m_Mode; }
    void SetMode(int mode);
    int GetRefreshMode() const { return m_RefreshMode; }
    void SetRefreshMode(int mode);
    int GetTimeSlicingMode() const { return m_TimeSlicingMode; }
    void SetTimeSlicingMode(int mode) { m_TimeSlicingMode = mode; }
    int GetResolution() const { return m_Resolution; }
    void SetResolution(int resolution) { m_Resolution = resolution; }
    int GetImportance() const { return m_Importance; }
    // Stored in 16 bits; a value negative in 16 bits is reported and stored as 0.
    void SetImportance(int importance);
    const Vector3f& GetBoxSize() const { return m_BoxSize; }
    void SetBoxSize(const Vector3f& size) { m_BoxSize = size; }
    const Vector3f& GetBoxOffset() const { return m_BoxOffset; }
    void SetBoxOffset(const Vector3f& offset) { m_BoxOffset = offset; }
    float GetNearClip() const { return m_NearClip; }
    void SetNearClip(float value) { m_NearClip = value; }
    float GetFarClip() const { return m_FarClip; }
    void SetFarClip(float value) { m_FarClip = value; }
    float GetShadowDistance() const { return m_ShadowDistance; }
    void SetShadowDistance(float value) { m_ShadowDistance = value; }
    uint32_t GetCullingMask() const { return m_CullingMask; }
    void SetCullingMask(uint32_t mask) { m_CullingMask = mask; }
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    const ColorRGBA& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBA& color) { m_BackGroundColor = color; }
    float GetIntensity() const { return m_IntensityMultiplier; }
    void SetIntensity(float value) { m_IntensityMultiplier = value; }
    float GetBlendDistance() const { return m_BlendDistance; }
    void SetBlendDistance(float value) { m_BlendDistance = value; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool value) { m_HDR = value; }
    bool GetBoxProjection() const { return m_BoxProjection; }
    void SetBoxProjection(bool value) { m_BoxProjection = value; }
    bool GetUseOcclusionCulling() const { return m_UseOcclusionCulling; }
    Texture* GetBakedTexture() const;
    void SetBakedTexture(Texture* texture);
    Texture* GetCustomBakedTexture() const;
    void SetCustomBakedTexture(Texture* texture);

    // The box: the probe's world position plus the offset (not rotated or
    // scaled), half the size's magnitudes as extents.
    AABB GetBounds() const;
    Vector3f GetExtents() const;
    // By mode: the baked texture, the realtime result (the script's target,
    // else the own texture, else the baked one) or the custom texture.
    Texture* GetTexture() const;
    Vector4f GetTextureHDRDecodeValues() const;

    // Queues a realtime update with the registry and answers its id (the
    // frame count); an update already pending answers its id again unless
    // forced. A disabled probe is reported and answers the frame count.
    int32_t RenderProbe(int timeSlicingMode, RenderTexture* target, bool force);
    bool IsFinishedRendering(int32_t renderID) const { return m_LastFinishedFrame >= renderID; }
    void ReleaseRealtimeTexture();
    // Marks a capture-affecting change; an every-frame realtime probe that is
    // active updates at once.
    void MarkChanged();
    // The finished capture goes into the script's target or the own texture.
    void CopyToRealtimeTexture();

    bool IsUpdatePending() const { return m_UpdatePending; }
    void SetUpdatePending(bool pending) { m_UpdatePending = pending; }
    int32_t GetRegistryIndex() const { return m_RegistryIndex; }
    void SetRegistryIndex(int32_t index) { m_RegistryIndex = index; }
    void SetNeedsUpdate(bool needs) { m_NeedsUpdate = needs; }
    RenderTexture* GetRealtimeTexture() const { return m_RealtimeTexture; }
    ReflectionProbeTexturePoolEntry* GetPoolEntry() const { return m_PoolEntry; }
    void SetPoolEntry(ReflectionProbeTexturePoolEntry* entry) { m_PoolEntry = entry; }
    // The script's target texture, when it still exists.
    RenderTexture* GetTargetTexture() const;

private:
    int32_t m_Type = kTypeCube;
    int32_t m_Mode = kModeBaked;
    int32_t m_RefreshMode = kRefreshOnAwake;
    int32_t m_TimeSlicingMode = kTimeSlicingAllFacesAtOnce;
    int32_t m_Resolution = 128;
    int32_t m_UpdateFrequency = 0;
    int16_t m_Importance = 1;
    Vector3f m_BoxSize{10, 10, 10};
    Vector3f m_BoxOffset{0, 0, 0};
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    float m_ShadowDistance = 100.0f;
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    uint32_t m_ClearFlags = 1;
    ColorRGBA m_BackGroundColor{0.19215687f, 0.3019608f, 0.4745098f, 0.0f};
    float m_IntensityMultiplier = 1.0f;
    float m_BlendDistance = 1.0f;
    bool m_HDR = true;
    bool m_BoxProjection = false;
    bool m_RenderDynamicObjects = false;
    bool m_UseOcclusionCulling = true;
    PPtr<Texture> m_BakedTexture;
    PPtr<Texture> m_CustomBakedTexture;

    bool m_UpdatePending = false;
    int32_t m_LastFinishedFrame = -9999;
    int32_t m_LastRenderID = -1;
    int32_t m_RegistryIndex = -1;
    bool m_NeedsUpdate = true;
    RenderTexture* m_RealtimeTexture = nullptr;
    ReflectionProbeTexturePoolEntry* m_PoolEntry = nullptr;
    int32_t m_TargetTexture = 0;
    bool m_RealtimeTextureValid = false;
};
