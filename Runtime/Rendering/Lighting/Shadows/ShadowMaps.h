#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"

struct GraphicsCaps;
struct ShadowCullData;
class ShaderGlobalState;

// Render-texture formats a shadow map may have.
enum ShadowMapFormat
{
    kShadowFormatNone = -1,
    kShadowFormatARGB32 = 0,
    kShadowFormatDepth = 1,
    kShadowFormatShadowmap = 3,
    kShadowFormatRGFloat = 12,
    kShadowFormatRFloat = 14,
    kShadowFormatRHalf = 15,
};

// Light types as the shadow code reads them.
enum ShadowLightType
{
    kShadowLightSpot = 0,
    kShadowLightDirectional = 1,
    kShadowLightPoint = 2,
};

// Smallest power of two not below x; 0 gives 0.
uint32_t ShadowNextPowerOfTwo(uint32_t x);

// 3 minus the light's resolution, or the quality's when the light says -1.
int32_t ShadowResolutionShift(int32_t lightResolution, int32_t qualityResolution);

// The shadow map edge in texels. lightScreenWidth/Height are the light's
// screen rectangle as fractions of the viewport.
int32_t CalculateShadowMapSize(const ShadowCullData& cull, int32_t lightType, float lightScreenWidth,
                               float lightScreenHeight, int32_t resolutionShift, int32_t customResolution,
                               const GraphicsCaps& caps);

// The size of a spot or directional map: with exactly 2 cascades the height is halved.
void ShadowMapDimensions(int32_t size, int32_t cascadeCount, int32_t& width, int32_t& height);

// Format of a point light's cube map, or kShadowFormatNone when the device has none.
int32_t ChoosePointShadowFormat(const GraphicsCaps& caps, bool argb32PointShadows);
// Format of a spot or directional map.
int32_t ChooseShadowMapFormat(const GraphicsCaps& caps);

// Light type to the mask of every pass of its map, and of one pass (cube face or cascade index).
uint32_t ShadowWholeMapPassMask(int32_t lightType);
uint32_t ShadowPassMask(int32_t lightType, int32_t passIndex);

// Near plane of spot and point shadow projections.
float ShadowProjectionNear(float lightNearPlane, float range);
// A spot light's shadow projection from its cotangent.
Matrix4x4f SpotShadowProjection(float cotangent, float nearPlane, float farPlane);
// View matrix of cube face 0..5 at the light position.
Matrix4x4f PointShadowFaceView(int32_t face, const Vector3f& position);
Matrix4x4f PointShadowProjection(float lightNearPlane, float range);
// Texture-space bias x projection (depth terms negated under reversed Z) x view.
Matrix4x4f ShadowWorldToShadowMatrix(const Matrix4x4f& projection, const Matrix4x4f& view, bool reversedZ);
// Clip space -1..1 to texture space 0..1 in x, y and z.
Matrix4x4f ShadowTextureBiasMatrix();
// A matrix of a cascade the map does not use.
Matrix4x4f UnusedWorldToShadowMatrix(bool reversedZ);

// Caster-side bias of spot lights and of point lights.
Vector4f SpotShadowBias(float bias, bool doubleBias, bool reversedZ);
Vector4f PointShadowBias(float bias, bool doubleBias);
// A cascade's bias: projection10 is element 10 of its projection, texelSize the larger texel size.
Vector4f DirectionalShadowBias(float bias, float normalBias, float projection10, float texelSize, bool softNormalScale);

// Draw jobs over all passes of a map: per pass min(parallel jobs, ceil(casters / 128)).
int32_t CalculateShadowDrawJobCount(int32_t parallelJobs, int32_t casterCount, int32_t lightType,
                                    int32_t cascadeNumber);
// The caster ranges of job j of a pass with k jobs: c = count / k each, the last the rest.
void ShadowDrawJobSlice(int32_t rangeCount, int32_t jobsPerPass, int32_t jobInPass, int32_t& first, int32_t& count);

// 128-bit caster sort key, compared (high, low) unsigned.
struct ShadowCasterSortKey
{
    uint64_t high = 0;
    uint64_t low = 0;
    bool operator<(const ShadowCasterSortKey& o) const { return high != o.high ? high < o.high : low < o.low; }
};
// depth01: the bounds centre's clip depth, clamped to 0..1 here.
ShadowCasterSortKey MakeShadowCasterSortKey(float depth01, uint32_t subMesh, uint32_t geometryKey, uint32_t materialKey,
                                            bool twoSided, uint32_t drawItem, uint32_t range);

// Receiver keywords of a shadowed light.
void SetShadowReceiverKeywords(ShaderGlobalState& context, int32_t lightType, int32_t shadowType,
                               int32_t shadowProjection, bool screenSpace, bool softAllowed);
void ClearShadowReceiverKeywords(ShaderGlobalState& context);

// "_LightShadowData": strength, fade base B and shadow distance D.
Vector4f CalculateLightShadowData(float cameraFar, float strength, float fadeBase, float shadowDistance);
// "_ShadowOffsets0..3" of a map of the given size.
void CalculateShadowOffsets(int32_t width, int32_t height, Vector4f out[4]);

struct ShadowFadeSphere
{
    Vector4f centerAndType;
    float shadowDistance = 0.0f;
    float radius = 0.0f;
};
ShadowFadeSphere GetShadowFadeSphere(const ShadowCullData& cull);

bool AreSoftShadowsAllowed(bool hasShadows, bool hasSoftShadows, int32_t qualityShadows, float shadowDistance,
                           bool softShadowVeto);
bool AreShadowsSupported(const GraphicsCaps& caps);

// The cascade split ratios and distances: 5 of each, padded by 1.01 above the count.
void CalculateCascadeSplitDistances(float ratios[5], int32_t count, float split2, const Vector3f& split4,
                                    float nearPlane, float farPlane, float distances[5]);
