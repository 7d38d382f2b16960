/*
 * Computes the values a shadow pass needs without drawing anything itself: map size and format,
 * pass masks, projection and receiver matrices, biases, job splits, sort keys and shader
 * constants. The functions keep no state between calls; results depend on the arguments, and only
 * the two keyword functions change anything outside, namely the ShaderGlobalState they are given.
 * Matrices are indexed column by column, so elements 2, 6, 10 and 14 form the depth row.
 */
#include "Runtime/Rendering/Lighting/Shadows/ShadowMaps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowCasterCulling.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"

// Copies the highest set bit of x - 1 into every lower bit, then adds 1. For 300: 299 becomes 511,
// giving 512. Subtracting first keeps exact powers unchanged, and 0 wraps round twice back to 0.
uint32_t ShadowNextPowerOfTwo(uint32_t x)
{
    x -= 1;
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return x + 1;
}

// The result is a number of halvings: resolution 3 gives shift 0 (full size), resolution 0 gives
// shift 3 (an eighth). Values out of range are clamped to 0..3 first.
int32_t ShadowResolutionShift(int32_t lightResolution, int32_t qualityResolution)
{
    const int32_t r = lightResolution == -1 ? qualityResolution : lightResolution;
    return 3 - std::clamp(r, 0, 3);
}

namespace
{
uint32_t TruncToSize(double value)
{
    // Written as a negated comparison so that NaN also gives 0; converting NaN or an out-of-range
    // double to an integer is undefined, hence the saturation below too.
    if (!(value > 0.0))
        return 0;
    return value >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}
} // namespace

// Estimates the texels wanted from screen coverage, rounds up to a power of two, shifts down by
// quality, then clamps to the type's limits. A spot light covering a quarter of a 1920x1080 view
// in each direction wants 2 * 480 = 960, so 1024, or 512 with shift 1.
int32_t CalculateShadowMapSize(const ShadowCullData& cull, int32_t lightType, float lightScreenWidth,
                               float lightScreenHeight, int32_t resolutionShift, int32_t customResolution,
                               const GraphicsCaps& caps)
{
    const bool highMemory = caps.videoMemoryMB >= 480.0f;
    const double W = cull.viewportWidth;
    const double H = cull.viewportHeight;
    int32_t minimum = 0;
    int32_t maximum = 0;
    uint32_t raw = 0;
    switch (lightType)
    {
    case kShadowLightSpot:
        minimum = 16;
        maximum = std::min(caps.maxRenderTextureSize, highMemory ? 2048 : 1024);
        raw = TruncToSize(2.0 * std::max(static_cast<double>(TruncToSize(lightScreenWidth * W)),
                                         static_cast<double>(TruncToSize(lightScreenHeight * H))));
        break;
    case kShadowLightDirectional:
        minimum = 32;
        maximum = std::min(caps.maxRenderTextureSize, highMemory ? 4096 : 2048);
        // Directional lights ignore the light's screen rectangle and use the longer viewport edge:
        // 1920 gives 7295, rounded up to 8192 before the shift and the maximum apply.
        raw = TruncToSize(static_cast<double>(3.8f) * static_cast<double>(TruncToSize(std::max(W, H))));
        break;
    case kShadowLightPoint:
        minimum = 16;
        maximum = std::min(caps.maxCubeMapSize, highMemory ? 1024 : 512);
        raw = std::max(TruncToSize(lightScreenWidth * W), TruncToSize(lightScreenHeight * H));
        break;
    default:
        return 128;
    }
    const int32_t shift = std::clamp(resolutionShift, 0, 31);
    // A custom resolution replaces the screen estimate and skips the quality shift, but is still
    // held to the minimum and maximum below. The shift is clamped above because shifting 32 bits
    // by 32 or more is undefined.
    int64_t size = customResolution > 0 ? ShadowNextPowerOfTwo(static_cast<uint32_t>(customResolution))
                                        : (ShadowNextPowerOfTwo(raw) >> shift);
    if (size < minimum)
        return minimum;
    return static_cast<int32_t>(std::min<int64_t>(size, maximum));
}

void ShadowMapDimensions(int32_t size, int32_t cascadeCount, int32_t& width, int32_t& height)
{
    width = size;
    height = cascadeCount == 2 ? size / 2 : size;
}

namespace
{
bool SupportsRenderFormat(const GraphicsCaps& caps, int32_t format)
{
    // The range test comes first so that kShadowFormatNone (-1) never indexes the array.
    return format >= 0 && format < kGraphicsCapsRenderTextureFormatCount && caps.supportsRenderTextureFormat[format];
}
} // namespace

int32_t ChoosePointShadowFormat(const GraphicsCaps& caps, bool argb32PointShadows)
{
    if (argb32PointShadows)
        return SupportsRenderFormat(caps, kShadowFormatARGB32) ? kShadowFormatARGB32 : kShadowFormatNone;
    // Listed in order of preference; the first supported format wins.
    for (int32_t format : {kShadowFormatRFloat, kShadowFormatRGFloat, kShadowFormatRHalf})
        if (SupportsRenderFormat(caps, format))
            return format;
    return kShadowFormatNone;
}

int32_t ChooseShadowMapFormat(const GraphicsCaps& caps)
{
    return caps.hasNativeShadowMap ? kShadowFormatShadowmap : kShadowFormatDepth;
}

// Pass bits are laid out as 0-5 for cube faces, 6-9 for cascades and 10 for the spot pass.
// ShadowPassMask must keep the same layout: cascade 2 is 0x40 << 2 = 0x100, inside 0x3C0.
uint32_t ShadowWholeMapPassMask(int32_t lightType)
{
    if (lightType == kShadowLightPoint)
        return 0x3Fu;
    if (lightType == kShadowLightSpot)
        return 0x400u;
    return 0x3C0u;
}

uint32_t ShadowPassMask(int32_t lightType, int32_t passIndex)
{
    if (lightType == kShadowLightPoint)
        return 1u << passIndex;
    if (lightType == kShadowLightDirectional)
        return 0x40u << passIndex;
    return 0x400u;
}

// The light's own near plane is used unless it falls below 1% of the range, a floor that itself
// stops at 0.1: range 5 gives at least 0.05, range 50 at least 0.1.
float ShadowProjectionNear(float lightNearPlane, float range)
{
    return std::max(lightNearPlane, std::min(0.01f * range, 0.1f));
}

Matrix4x4f SpotShadowProjection(float c, float n, float f)
{
    Matrix4x4f m;
    m.m_Data[0] = c;
    m.m_Data[5] = c;
    // These two terms, divided by w = -z, send view depth -n to -1 and -f to 1. The planes must
    // differ, since n - f is the divisor.
    m.m_Data[10] = (n + f) / (n - f);
    m.m_Data[14] = 2.0f * n * f / (n - f);
    m.m_Data[11] = -1.0f;
    return m;
}

// Each table row is one view axis in world space, and the view looks along the negated third row,
// so face 0 looks along +X. The translation is minus the dot product of axis and position, which
// puts the light at the origin: face 0 at (2, 3, 4) gets (4, 3, 2).
Matrix4x4f PointShadowFaceView(int32_t face, const Vector3f& position)
{
    static const float kAxes[6][3][3] = {
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    };
    Matrix4x4f view;
    view.SetIdentity();
    const float p[3] = {position.x, position.y, position.z};
    for (int row = 0; row < 3; ++row)
    {
        float t = 0.0f;
        for (int column = 0; column < 3; ++column)
        {
            view.Get(row, column) = kAxes[face][row][column];
            t -= kAxes[face][row][column] * p[column];
        }
        view.Get(row, 3) = t;
    }
    return view;
}

Matrix4x4f PointShadowProjection(float lightNearPlane, float range)
{
    Matrix4x4f m;
    // At 90 degrees and aspect 1 the six faces meet exactly at their edges. The far plane lies 1%
    // beyond the range, so geometry right at the range is not clipped.
    m.SetPerspective(90.0f, 1.0f, ShadowProjectionNear(lightNearPlane, range), 1.01f * range);
    return m;
}

Matrix4x4f ShadowWorldToShadowMatrix(const Matrix4x4f& projection, const Matrix4x4f& view, bool reversedZ)
{
    Matrix4x4f p = projection;
    // Only the depth row changes sign, before the bias is applied: near depth -1 becomes 1 and
    // maps to 0.5 * 1 + 0.5 = 1, while far maps to 0.
    if (reversedZ)
        for (int index : {2, 6, 10, 14})
            p.m_Data[index] = -p.m_Data[index];
    Matrix4x4f projectionView;
    MultiplyMatrices4x4(p, view, projectionView);
    Matrix4x4f out;
    MultiplyMatrices4x4(ShadowTextureBiasMatrix(), projectionView, out);
    return out;
}

Matrix4x4f ShadowTextureBiasMatrix()
{
    Matrix4x4f bias;
    bias.SetIdentity();
    for (int axis = 0; axis < 3; ++axis)
    {
        // Scale and offset together turn -1 into 0 and 1 into 1. The offset sits in the
        // translation column, so it is multiplied by w and stays correct after the perspective
        // divide.
        bias.Get(axis, axis) = 0.5f;
        bias.Get(axis, 3) = 0.5f;
    }
    return bias;
}

Matrix4x4f UnusedWorldToShadowMatrix(bool reversedZ)
{
    Matrix4x4f m;
    // Depth 1 is the near end under reversed Z, matching ShadowWorldToShadowMatrix.
    if (reversedZ)
        m.m_Data[14] = 1.0f;
    return m;
}

Vector4f SpotShadowBias(float bias, bool doubleBias, bool reversedZ)
{
    const float b = doubleBias ? 2.0f * bias : bias;
    // Under reversed Z depth falls with distance from the light, so the sign flips to keep pushing
    // casters the same way.
    return Vector4f(reversedZ ? -b : b, 0.0f, 0.0f, 0.0f);
}

Vector4f PointShadowBias(float bias, bool doubleBias)
{
    return Vector4f(doubleBias ? 2.0f * bias : bias, 0.0f, 0.0f, 0.0f);
}

Vector4f DirectionalShadowBias(float bias, float normalBias, float projection10, float texelSize, bool softNormalScale)
{
    const float n = softNormalScale ? 2.5f * normalBias : normalBias;
    // Element 10 of an orthographic projection is -2 / (far - near), so the minus sign makes a
    // positive bias positive and scales it to the depth range: 0.05 over 100 units gives 0.001.
    return Vector4f(-bias * projection10, 1.0f, n * texelSize, 0.0f);
}

int32_t CalculateShadowDrawJobCount(int32_t parallelJobs, int32_t casterCount, int32_t lightType, int32_t cascadeNumber)
{
    // Adding 127 rounds the division up: 300 casters need 3 jobs, so with 8 parallel jobs a point
    // light gets 6 * 3 = 18. No casters means no jobs.
    const int32_t perPass = std::max(0, std::min(std::max(parallelJobs, 1), (std::max(casterCount, 0) + 127) / 128));
    if (lightType == kShadowLightPoint)
        return 6 * perPass;
    if (lightType == kShadowLightDirectional)
        return perPass * std::max(cascadeNumber, 1);
    return perPass;
}

void ShadowDrawJobSlice(int32_t rangeCount, int32_t jobsPerPass, int32_t jobInPass, int32_t& first, int32_t& count)
{
    if (jobsPerPass <= 0)
    {
        first = 0;
        count = 0;
        return;
    }
    const int32_t c = rangeCount / jobsPerPass;
    first = c * jobInPass;
    // The last job takes the remainder: 10 ranges over 3 jobs split into 3, 3 and 4. With fewer
    // ranges than jobs, c is 0 and the last job takes them all.
    count = jobInPass == jobsPerPass - 1 ? rangeCount - c * (jobsPerPass - 1) : c;
}

// Fields in higher bits dominate the order: two-sidedness (bit 63), then material (40-62),
// geometry (24-39), sub-mesh (16-23) and depth (0-15), so equal state is grouped and nearer
// casters come first within a group. The low word breaks ties by draw item, then range.
ShadowCasterSortKey MakeShadowCasterSortKey(float depth01, uint32_t subMesh, uint32_t geometryKey, uint32_t materialKey,
                                            bool twoSided, uint32_t drawItem, uint32_t range)
{
    // std::clamp passes NaN through, and the integer conversion below would then be undefined.
    const float clamped = std::isnan(depth01) ? 0.0f : std::clamp(depth01, 0.0f, 1.0f);
    const uint64_t depth = static_cast<uint64_t>(clamped * 16383.0f) & 0xFFFFu;
    ShadowCasterSortKey key;
    key.high = depth | (static_cast<uint64_t>(subMesh & 0xFFu) << 16) |
               (static_cast<uint64_t>(geometryKey & 0xFFFFu) << 24) |
               (static_cast<uint64_t>(materialKey & 0x7FFFFFu) << 40) | (twoSided ? (1ull << 63) : 0ull);
    key.low = (static_cast<uint64_t>(drawItem) << 32) | range;
    return key;
}

// Each keyword is switched explicitly on or off, so nothing set here lingers from the previous
// light. Exactly one of SHADOWS_SCREEN, SHADOWS_CUBE and SHADOWS_DEPTH ends up on, with screen
// space taking precedence over the light type.
void SetShadowReceiverKeywords(ShaderGlobalState& context, int32_t lightType, int32_t shadowType,
                               int32_t shadowProjection, bool screenSpace, bool softAllowed)
{
    auto set = [&context](const char* name, bool on)
    {
        if (on)
            context.EnableKeyword(name);
        else
            context.DisableKeyword(name);
    };
    set("SHADOWS_SOFT", shadowType == 2 && softAllowed);
    set("SHADOWS_SPLIT_SPHERES", lightType == kShadowLightDirectional && shadowType != 0 && shadowProjection == 1);
    set("SHADOWS_SCREEN", screenSpace);
    set("SHADOWS_CUBE", !screenSpace && lightType == kShadowLightPoint);
    set("SHADOWS_DEPTH", !screenSpace && lightType != kShadowLightPoint);
}

void ClearShadowReceiverKeywords(ShaderGlobalState& context)
{
    for (const char* name : {"SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES",
                             "SHADOWS_SINGLE_CASCADE"})
        context.DisableKeyword(name);
}

Vector4f CalculateLightShadowData(float cameraFar, float strength, float fadeBase, float shadowDistance)
{
    Vector4f data;
    data.x = 1.0f - strength;
    if (shadowDistance > 0.0f)
    {
        // Fading starts at e and ends at the shadow distance, so distance * z + w runs from 0 to 1
        // between them. With both inputs 100: e = 80, z = 0.05, w = -4. fadeBase must not be 0, as
        // y and z divide by it.
        const float e = shadowDistance - 0.2f * fadeBase;
        data.z = 1.0f / (shadowDistance - e);
        data.y = cameraFar / fadeBase;
        data.w = -e * data.z;
    }
    else
    {
        data.y = std::numeric_limits<float>::infinity();
        // Without a shadow distance, z = 0 and w = 1 hold the fade term at 1 for every distance.
        data.z = 0.0f;
        data.w = 1.0f;
    }
    return data;
}

// Offsets are half a texel towards each of the four diagonal corners, in texture coordinates; a
// width of 1024 gives u of about 0.000488. A size of 0 or less gives no offset instead of a
// division by zero.
void CalculateShadowOffsets(int32_t width, int32_t height, Vector4f out[4])
{
    const float u = width > 0 ? 0.5f / static_cast<float>(width) : 0.0f;
    const float v = height > 0 ? 0.5f / static_cast<float>(height) : 0.0f;
    out[0] = Vector4f(-u, -v, 0, 0);
    out[1] = Vector4f(u, -v, 0, 0);
    out[2] = Vector4f(-u, v, 0, 0);
    out[3] = Vector4f(u, v, 0, 0);
}

ShadowFadeSphere GetShadowFadeSphere(const ShadowCullData& cull)
{
    ShadowFadeSphere sphere;
    sphere.centerAndType = Vector4f(cull.fadeSphereCenter.x, cull.fadeSphereCenter.y, cull.fadeSphereCenter.z,
                                    cull.useFadeSphere ? 1.0f : 0.0f);
    sphere.shadowDistance = cull.shadowDistance;
    // Without a fade sphere the shadow distance serves as the radius, and the w flag set above
    // tells the two cases apart.
    sphere.radius = cull.useFadeSphere ? cull.fadeRadius : cull.shadowDistance;
    return sphere;
}

bool AreSoftShadowsAllowed(bool hasShadows, bool hasSoftShadows, int32_t qualityShadows, float shadowDistance,
                           bool softShadowVeto)
{
    return hasShadows && hasSoftShadows && !softShadowVeto && qualityShadows > 1 && shadowDistance > 0.0f;
}

bool AreShadowsSupported(const GraphicsCaps& caps)
{
    // Depth render targets, cube targets for point lights, and render-to-texture at all.
    return caps.supportsDepthRenderTextures && caps.hasRenderToCubemap && caps.hasRenderToTexture;
}

void CalculateCascadeSplitDistances(float ratios[5], int32_t count, float split2, const Vector3f& split4,
                                    float nearPlane, float farPlane, float distances[5])
{
    // Any count other than 2 or 4 is treated as a single cascade. The ratios are outputs as well
    // as the distances, and both arrays need five elements.
    count = count == 2 || count == 4 ? count : 1;
    ratios[0] = 0.0f;
    if (count == 2)
        ratios[1] = split2;
    else if (count == 4)
    {
        ratios[1] = split4.x;
        ratios[2] = split4.y;
        ratios[3] = split4.z;
    }
    ratios[count] = 1.0f;
    distances[0] = nearPlane;
    for (int32_t i = 1; i < count; ++i)
        distances[i] = nearPlane + ratios[i] * (farPlane - nearPlane);
    distances[count] = farPlane;
    // Fills the unused slots with values that keep rising. Two cascades split at 0.33 over 0..100
    // give distances 0, 33, 100, 101 and 102.01; with four cascades nothing is left to fill.
    for (int32_t i = count + 1; i < 5; ++i)
    {
        ratios[i] = ratios[i - 1] * 1.01f;
        distances[i] = distances[i - 1] * 1.01f;
    }
}
