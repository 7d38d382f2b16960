#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Renderers/RenderEventCommandBuffers.h"

class Texture;

enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3
};

enum LightRenderMode : int32_t
{
    kLightRenderAuto = 0,
    kLightRenderImportant = 1,
    kLightRenderNotImportant = 2
};

// How a light's direct contribution is handled (m_Lightmapping).
enum LightmappingMode : int32_t
{
    kLightmappingMixed = 1,
    kLightmappingBaked = 2,
    kLightmappingRealtime = 4
};

// Lightmapping mask values: the low group repeated in bits 16..18.
constexpr int32_t kLightmappingMaskRealtime = 0x10001;
constexpr int32_t kLightmappingMaskBaked = 0x20002;

struct ShadowSettings
{
    int32_t m_Type = 0;
    int32_t m_Resolution = -1;
    int32_t m_CustomResolution = -1;
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_NormalBias = 0.4f;
    float m_NearPlane = 0.2f;

    static const char* GetTypeString() { return "ShadowSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_CustomResolution, "m_CustomResolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_NormalBias, "m_NormalBias");
        transfer.Transfer(m_NearPlane, "m_NearPlane");
    }
};

struct LightBakingOutput
{
    int32_t probeOcclusionLightIndex = -1;
    int32_t shadowMaskChannel = -1;
    int32_t lightmappingMask = 0;

    static const char* GetTypeString() { return "LightBakingOutput"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(probeOcclusionLightIndex, "probeOcclusionLightIndex");
        transfer.Transfer(shadowMaskChannel, "shadowMaskChannel");
        transfer.Transfer(lightmappingMask, "lightmappingMask");
    }
};

// What binding a cookie needs without resolving the texture again.
struct CookieTextureInfo
{
    DeviceTextureId textureID;
    int32_t dimension = 0;
    int32_t width = 0;
    int32_t height = 0;
    Vector2f texelSize{1.0f, 1.0f};
};

// The record per-vertex lighting reads.
struct VertexLightInfo
{
    Vector4f position;
    Vector4f spotDirection;
    ColorRGBA color;
    float range = 0.0f;
    float quadraticAttenuation = 0.0f;
    float spotAngle = 0.0f;
    int32_t type = 0;
};
static_assert(sizeof(VertexLightInfo) == 16 * sizeof(float));

// Settings used when the final colour is computed.
struct LightColorOptions
{
    bool lightsUseLinearIntensity = false;
    bool lightsUseCCT = false;
};
// The graphics settings' light flags; both off while there are no settings.
// Changing a flag re-runs the precalc of every light.
LightColorOptions GetLightColorOptions();

// A light's settings, shared by reference between the light and the culling
// results of the frame. Written only while the light holds the sole reference.
class SharedLightData
{
public:
    SharedLightData(MemoryLabel label, int32_t ownerID);
    // Copies every field; the count of the copy is 1.
    SharedLightData(const SharedLightData& other);
    SharedLightData& operator=(const SharedLightData&) = delete;

    void AddRef() const { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The holder that drops the count to 0 destroys the block.
    void Release() const;
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    void Reset();
    void CheckConsistency();
    void Precalc();
    void SetCookie(PPtr<Texture> cookie);
    void RefreshCookieInfo();
    void CopyTransform(const Matrix4x4f& localToWorldNoScale);
    void FillVertexLightInfo();

    int32_t GetLightmappingMask() const;
    // 0 realtime, 1 mixed, 2 baked.
    int32_t GetBakeTypeForRendering() const;
    // The area range for area lights, else m_Range.
    float GetRange() const { return m_Type == kLightArea ? m_AreaRange : m_Range; }
    Vector3f GetPosition() const { return localToWorld.GetPosition(); }
    Vector3f GetForward() const
    {
        return Vector3f(localToWorld.m_Data[8], localToWorld.m_Data[9], localToWorld.m_Data[10]);
    }
    // (0.3 r + 0.59 g + 0.11 b) × intensity from the filter colour.
    float GetImportance() const { return (0.3f * m_Color.r + 0.59f * m_Color.g + 0.11f * m_Color.b) * m_Intensity; }

    MemoryLabel m_Label;
    int32_t m_OwnerID;
    ColorRGBA m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    int32_t m_Type = kLightPoint;
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    Vector2f m_AreaSize{1.0f, 1.0f};
    float m_SpotAngle = 30.0f;
    float m_CookieSize = 10.0f;
    float m_SpotCotangent = 0.0f;
    float m_SpotInverseCosine = 0.0f;
    int32_t m_RenderMode = kLightRenderAuto;
    LightBakingOutput m_BakingOutput;
    int32_t m_Lightmapping = kLightmappingRealtime;
    bool m_HasCookie = false;
    bool m_DrawHalo = false;
    PPtr<Texture> m_Cookie;
    CookieTextureInfo m_CookieInfo;
    float m_CCT = 6500.0f;
    ShadowSettings m_Shadows;
    VertexLightInfo m_VertexLight;
    ColorRGBA m_FinalColor{1.0f, 1.0f, 1.0f, 1.0f};
    float m_AreaRange = 0.0f;
    // The six light events: before and after the shadow map, the screen-space mask and each shadow pass.
    RenderEventCommandBuffers m_CommandBuffers{RenderEventCommandBuffers::kLightEventCount};
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    float m_BounceIntensity = 1.0f;

private:
    ~SharedLightData() = default;
    mutable std::atomic<int32_t> m_RefCount{1};
};

// sqrt(max(intensity / 0.005 - 1, 0)) × (larger side) / 2: below intensity 0.005 the range is 0.
float CalculateAreaLightRange(float intensity, const Vector2f& size);
// (spot cotangent, spot inverse cosine) of a full cone angle in degrees.
void CalculateSpotValues(float spotAngle, float& cotangent, float& inverseCosine);
