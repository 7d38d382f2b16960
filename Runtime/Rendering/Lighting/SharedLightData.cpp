/*
 * Derives the values rendering needs from a light's raw settings and manages the lifetime of the
 * reference-counted block holding both. Precalc clamps nothing itself, so after a settings change
 * CheckConsistency has to run first; Precalc then computes the final colour, spot terms and area
 * range and ends by filling the vertex-light record. That record also reads the matrices stored by
 * CopyTransform, so the transform must be in place before it is filled. Cookie data takes a
 * separate path through RefreshCookieInfo, and the bake queries compute their answer from the type
 * and baking output on each call.
 */
#include "Runtime/Rendering/Lighting/SharedLightData.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/ColorUtility.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"
#include "Runtime/Rendering/Scene/GraphicsSettingsAccess.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/Textures/Texture.h"

namespace
{
Object* OwnerOf(int32_t ownerID)
{
    return ownerID != 0 ? ResolveInstanceID(ownerID, false) : nullptr;
}

// Compares the type for equality, so a class derived from Cubemap does not count as one.
bool IsExactlyCubemap(const Texture* texture)
{
    return texture != nullptr && texture->GetType() == TypeOf<Cubemap>();
}
} // namespace

LightColorOptions GetLightColorOptions()
{
    GraphicsSettingsAccessInterface& settings = GraphicsSettingsAccessSeam().Get();
    return LightColorOptions{settings.GetLightsUseLinearIntensity(), settings.GetLightsUseCCT()};
}

// Only the larger side matters. Intensity 1 with size (2, 1) gives 1 / 0.005 - 1 = 199, whose root
// is about 14.1, times 2 × 0.5 = 14.1. Clamping the radicand keeps the root from returning NaN for
// dim lights.
float CalculateAreaLightRange(float intensity, const Vector2f& size)
{
    const float side = size.y > size.x ? size.y : size.x;
    const float radicand = intensity / 0.005f - 1.0f;
    return std::sqrt(radicand > 0.0f ? radicand : 0.0f) * side * 0.5f;
}

void CalculateSpotValues(float spotAngle, float& cotangent, float& inverseCosine)
{
    // Half the full cone angle, in radians: 30 degrees gives h = 0.262, a cotangent of about 3.73
    // and an inverse cosine of about 1.035. The angle must lie strictly between 0 and 180, or one
    // of the divisions meets a sine or cosine of zero; CheckConsistency keeps it within 1 to 179.
    const float h = (spotAngle * 0.5f) / 360.0f * 2.0f * 3.1415927f;
    cotangent = std::cos(h) / std::sin(h);
    inverseCosine = 1.0f / std::cos(h);
}

SharedLightData::SharedLightData(MemoryLabel label, int32_t ownerID) : m_Label(label), m_OwnerID(ownerID)
{
    localToWorld.SetIdentity();
    worldToLocal.SetIdentity();
    CalculateSpotValues(m_SpotAngle, m_SpotCotangent, m_SpotInverseCosine);
    m_AreaRange = CalculateAreaLightRange(m_Intensity, m_AreaSize);
}

// Fields are listed by hand, so a new one must be added here or the copy silently gets its
// default. The reference count is left out on purpose: the copy starts with a holder of its own.
SharedLightData::SharedLightData(const SharedLightData& other)
    : m_Label(other.m_Label), m_OwnerID(other.m_OwnerID), m_Color(other.m_Color), m_CullingMask(other.m_CullingMask),
      m_Type(other.m_Type), m_Intensity(other.m_Intensity), m_Range(other.m_Range), m_AreaSize(other.m_AreaSize),
      m_SpotAngle(other.m_SpotAngle), m_CookieSize(other.m_CookieSize), m_SpotCotangent(other.m_SpotCotangent),
      m_SpotInverseCosine(other.m_SpotInverseCosine), m_RenderMode(other.m_RenderMode),
      m_BakingOutput(other.m_BakingOutput), m_Lightmapping(other.m_Lightmapping), m_HasCookie(other.m_HasCookie),
      m_DrawHalo(other.m_DrawHalo), m_Cookie(other.m_Cookie), m_CookieInfo(other.m_CookieInfo), m_CCT(other.m_CCT),
      m_Shadows(other.m_Shadows), m_VertexLight(other.m_VertexLight), m_FinalColor(other.m_FinalColor),
      m_AreaRange(other.m_AreaRange), localToWorld(other.localToWorld), worldToLocal(other.worldToLocal),
      m_BounceIntensity(other.m_BounceIntensity)
{
    // The copy takes the attached buffers; the old block, which only culling results still read, keeps copies.
    m_CommandBuffers.CopyFrom(const_cast<SharedLightData&>(other).m_CommandBuffers);
}

void SharedLightData::Release() const
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last holder. The
    // acquire-release order makes writes by earlier holders visible before the delete. The
    // destructor is private, which forces blocks onto the heap and through this path.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

// Restores the settings and the spot and area values derived from them. The baking output, cookie
// info, vertex record, command buffers and matrices keep their contents, so a caller needing those
// fresh has to update them separately.
void SharedLightData::Reset()
{
    m_Type = kLightPoint;
    m_Color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_AreaSize = Vector2f(1.0f, 1.0f);
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    m_CCT = 6500.0f;
    m_RenderMode = kLightRenderAuto;
    m_Lightmapping = kLightmappingRealtime;
    m_CullingMask = 0xFFFFFFFFu;
    m_DrawHalo = false;
    m_Cookie = PPtr<Texture>();
    m_HasCookie = false;
    m_BounceIntensity = 1.0f;
    m_Shadows = ShadowSettings();
    m_FinalColor = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    CalculateSpotValues(m_SpotAngle, m_SpotCotangent, m_SpotInverseCosine);
    m_AreaRange = CalculateAreaLightRange(m_Intensity, m_AreaSize);
}

void SharedLightData::CheckConsistency()
{
    Texture* cookie = m_Cookie.Resolve();
    // A point light accepts only a cubemap and the other types accept only a texture that is not
    // one; either mismatch makes the two sides differ and drops the cookie.
    if (cookie != nullptr && (m_Type == kLightPoint) != IsExactlyCubemap(cookie))
    {
        m_Cookie = PPtr<Texture>();
        cookie = nullptr;
    }
    if (cookie != nullptr && m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
    {
        ErrorStringObject("Spotlight cookies must be square (width and height must be equal)", OwnerOf(m_OwnerID));
        m_Cookie = PPtr<Texture>();
    }
    // Clamping comes before the area test below, so a type of 7 becomes 3 (area) and is then
    // forced to baked like any other area light.
    m_Type = std::clamp(m_Type, 0, 3);
    if (m_Lightmapping != kLightmappingMixed && m_Lightmapping != kLightmappingBaked &&
        m_Lightmapping != kLightmappingRealtime)
        m_Lightmapping = kLightmappingRealtime;
    if (m_Type == kLightArea)
        m_Lightmapping = kLightmappingBaked;

    m_Range = std::max(m_Range, 0.0f);
    m_Intensity = std::max(m_Intensity, 0.0f);
    m_AreaSize.x = std::max(m_AreaSize.x, 0.0f);
    m_AreaSize.y = std::max(m_AreaSize.y, 0.0f);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    if (m_SpotAngle > 179.0f)
        m_SpotAngle = 179.0f;
    if (m_SpotAngle < 1.0f)
        m_SpotAngle = 1.0f;
    m_Shadows.m_Bias = std::clamp(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_NormalBias = std::clamp(m_Shadows.m_NormalBias, 0.0f, 3.0f);
    // The lower bound depends on the range, which is why the range is clamped first: range 5
    // allows a near plane down to 0.05, while range 10 or more stops at 0.1. The bound never
    // exceeds 0.1, so it stays below the upper limit of 10.
    m_Shadows.m_NearPlane = std::clamp(m_Shadows.m_NearPlane, std::min(0.01f * m_Range, 0.1f), 10.0f);
    m_Shadows.m_Strength = std::clamp(m_Shadows.m_Strength, 0.0f, 1.0f);
    m_BounceIntensity = std::max(m_BounceIntensity, 0.0f);
}

void SharedLightData::Precalc()
{
    const float I = m_Intensity;
    const LightColorOptions options = GetLightColorOptions();
    // The two modes differ in where intensity is applied. Here the colour is converted first and
    // then scaled; in the other branch it is scaled first and then converted. A channel of 0.5 at
    // intensity 2 gives about 0.43 here and 1.0 there. Colour temperature has an effect only in
    // this branch.
    if (options.lightsUseLinearIntensity)
    {
        const ColorRGBA tint =
            options.lightsUseCCT ? CorrelatedColorTemperatureToRGB(m_CCT) : ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
        m_FinalColor = ColorRGBA(GammaToLinearSpace(m_Color.r) * tint.r * I, GammaToLinearSpace(m_Color.g) * tint.g * I,
                                 GammaToLinearSpace(m_Color.b) * tint.b * I, m_Color.a * tint.a * I);
    }
    else
    {
        m_FinalColor = ColorRGBA(GammaToLinearSpace(m_Color.r * I), GammaToLinearSpace(m_Color.g * I),
                                 GammaToLinearSpace(m_Color.b * I), m_Color.a * I);
    }
    CalculateSpotValues(m_SpotAngle, m_SpotCotangent, m_SpotInverseCosine);
    m_AreaRange = CalculateAreaLightRange(m_Intensity, m_AreaSize);
    // Has to come last: the record copies m_FinalColor, and for area lights GetRange returns the
    // m_AreaRange computed just above.
    FillVertexLightInfo();
}

void SharedLightData::FillVertexLightInfo()
{
    VertexLightInfo& info = m_VertexLight;
    ColorRGBA color = m_FinalColor;
    // m_FinalColor is linear, so in colour space 0 the channels are converted back to gamma for
    // the record.
    if (GetActiveColorSpace() == 0)
        color =
            ColorRGBA(LinearToGammaSpace(color.r), LinearToGammaSpace(color.g), LinearToGammaSpace(color.b), color.a);
    info.type = m_Type;
    info.color = ColorRGBA(color.r, color.g, color.b, 1.0f);
    info.range = GetRange();
    const Vector3f position = GetPosition();
    const Vector3f forward = GetForward();
    switch (m_Type)
    {
    case kLightSpot:
    case kLightPoint:
        // The w component tells the kinds apart: 1 marks a real position, 0 in the directional
        // case marks a direction. A spot angle of -1 likewise means there is no cone.
        info.position = Vector4f(position.x, position.y, position.z, 1.0f);
        info.spotDirection =
            m_Type == kLightSpot ? Vector4f(forward.x, forward.y, forward.z, 0.0f) : Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        // Falls with the square of the range: range 10 gives 25 / 100 = 0.25.
        info.quadraticAttenuation = 25.0f / (m_Range * m_Range);
        info.spotAngle = m_Type == kLightSpot ? m_SpotAngle : -1.0f;
        break;
    case kLightDirectional:
        info.position = Vector4f(forward.x, forward.y, forward.z, 0.0f);
        info.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        info.quadraticAttenuation = 0.0f;
        info.spotAngle = -1.0f;
        break;
    // Only type, colour and range are written for area lights; the remaining members keep their
    // previous values.
    case kLightArea:
        break;
    default:
        ErrorStringObject("Unsupported light type", OwnerOf(m_OwnerID));
        break;
    }
}

void SharedLightData::SetCookie(PPtr<Texture> cookie)
{
    m_Cookie = cookie;
    RefreshCookieInfo();
}

void SharedLightData::RefreshCookieInfo()
{
    const Texture* cookie = m_Cookie.Resolve();
    if (cookie == nullptr)
    {
        // Clearing the ID is what marks the absence of a cookie; the size members keep their old
        // values and mean nothing while the ID is empty.
        m_CookieInfo.textureID = DeviceTextureId();
        return;
    }
    m_CookieInfo.textureID = cookie->GetTextureID();
    m_CookieInfo.dimension = cookie->GetDimension();
    m_CookieInfo.width = cookie->GetDataWidth();
    m_CookieInfo.height = cookie->GetDataHeight();
    m_CookieInfo.texelSize = cookie->GetTexelSize();
}

void SharedLightData::CopyTransform(const Matrix4x4f& localToWorldNoScale)
{
    // GetForward returns the third column without normalising it, so the matrix must be free of
    // scale for the direction to have unit length. FillVertexLightInfo has to run afterwards for
    // the vertex record to follow the move.
    localToWorld = localToWorldNoScale;
    if (!InvertMatrix4x4General3D(localToWorld, worldToLocal))
        worldToLocal.SetIdentity();
}

int32_t SharedLightData::GetLightmappingMask() const
{
    if (m_Type == kLightArea)
        return kLightmappingMaskBaked;
    // A mask of 0 means no baking result was stored, and the light counts as realtime.
    return m_BakingOutput.lightmappingMask != 0 ? m_BakingOutput.lightmappingMask : kLightmappingMaskRealtime;
}

int32_t SharedLightData::GetBakeTypeForRendering() const
{
    if (m_Type == kLightArea)
        return 2;
    const int32_t mask = GetLightmappingMask();
    // The lowest set bit wins, so a mask of 3 yields realtime. These bits are not LightmappingMode
    // values: bit 1 is realtime here, whereas 1 means mixed in that enum. 0x20002 has bit 2 set
    // and yields 2.
    if ((mask & 1) != 0)
        return 0;
    if ((mask & 2) != 0)
        return 2;
    if ((mask & 4) != 0)
        return 1;
    return 0;
}
