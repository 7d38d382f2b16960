#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"

struct LODStateTable;

class Shader;
struct SceneNode;

enum ShadowCullPlane
{
    kShadowPlaneLeft = 0,
    kShadowPlaneRight = 1,
    kShadowPlaneBottom = 2,
    kShadowPlaneTop = 3,
    kShadowPlaneNear = 4,
    kShadowPlaneFar = 5,
    kShadowPlaneCount = 6
};

// The camera values every shadow and light culling step reads; camera culling fills them.
struct ShadowCullData
{
    Matrix4x4f cameraToWorld;
    Matrix4x4f inverseCullingViewProjection;
    Matrix4x4f cullingViewProjection;
    Matrix4x4f worldToClip;
    Matrix4x4f eyeViewProjections[2];
    Matrix4x4f cullingProjection;
    Matrix4x4f lodViewProjection;
    uint32_t cullingMask = 0xFFFFFFFFu;
    Vector3f cameraPosition;
    Vector3f cameraForward;
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
    bool stereo = false;
    bool orthographic = false;
    float orthographicSize = 0.0f;
    int32_t lodPixelHeight = 0;
    float forwardOffset = 0.0f;
    Plane shadowCullPlanes[2][kShadowPlaneCount];
    float farOffset = 0.0f;
    Vector3f fadeSphereCenter;
    float fadeRadius = 1e15f;
    float fadeRadiusSquared = 1e30f;
    bool useFadeSphere = false;
    float shadowDistance = 0.0f;
    float cullingNear = 0.0f;
    float cullingFar = 0.0f;
    float cameraNear = 0.0f;
    float cameraFar = 0.0f;
    float fieldOfView = 60.0f;
    float aspect = 1.0f;
    float farRatio = 1.0f;
    float layerCullDistances[32] = {};
    bool sphericalLayerCulling = false;
    const Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;
    const void* cullingResults = nullptr;
    // The camera's LOD levels: casters of hidden levels cast nothing.
    const LODStateTable* lodTables = nullptr;
};

// What a camera hands to the shadow cull set-up (the camera code fills it).
struct ShadowCullCamera
{
    Matrix4x4f cameraToWorld;
    Matrix4x4f worldToCamera;
    Matrix4x4f worldToClip;
    Matrix4x4f eyeViewProjections[2];
    Matrix4x4f lodViewProjection;
    uint32_t cullingMask = 0xFFFFFFFFu;
    float pixelWidth = 0.0f;
    float pixelHeight = 0.0f;
    bool stereo = false;
    bool orthographic = false;
    float orthographicSize = 5.0f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    // Near and far of the camera's projection.
    float projectionNear = 0.3f;
    float projectionFar = 1000.0f;
    float fieldOfView = 60.0f;
    float aspect = 1.0f;
    float layerCullDistances[32] = {};
    bool sphericalLayerCulling = false;
    const Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;
};

// Up to 10 caster culling planes.
struct ShadowCasterPlanes
{
    static constexpr int kMaxPlanes = 10;
    Plane planes[kMaxPlanes];
    int count = 0;
};

// The six planes (left, right, bottom, top, near, far) of a world-to-clip matrix, normalised.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[6]);

void SetupShadowCullData(const ShadowCullCamera& camera, const void* cullingResults, float shadowDistance,
                         bool useFadeSphere, ShadowCullData& out);
bool IsCullingProjectionConsistent(const Matrix4x4f& inverseViewProjection, const Vector3f& cameraPosition,
                                   float farNearRatio);
// skipMask: bit i set skips frustum plane i.
void CalculateShadowCasterCullingPlanes(bool orthographic, const Plane frustum[6],
                                        const Matrix4x4f& inverseViewProjection, const Vector3f& cameraPosition,
                                        float nearRatio, float farRatio, int32_t lightType, const Vector3f& lightVector,
                                        ShadowCasterPlanes& out, uint32_t skipMask = 0);
// Whether the bounds reach the shadowed part of the view.
bool AABBIntersectsShadowCullingSphere(const ShadowCullData& data, const AABB& bounds);

// What the caster test needs of a light.
struct ShadowCasterLightInfo
{
    uint32_t cullingMask = 0xFFFFFFFFu;
    bool skipLightmappedCasters = false;
};
// shadowMaskFlag: the camera's light culling found an on-screen light with a shadow-mask channel.
ShadowCasterLightInfo MakeShadowCasterLightInfo(uint32_t lightCullingMask, int32_t shadowMaskChannel, int32_t bakeType,
                                                bool shadowMaskFlag);
// The node's packed flags: shadow casting mode in bits 30-31.
bool IsShadowCasterCandidate(uint32_t nodeFlags, int32_t layer, uint16_t lightmapIndex, const AABB& bounds,
                             const ShadowCullData& data, const ShadowCasterLightInfo& light);

float ShadowFadeFactor(bool orthographic, float fieldOfView);
float ShadowNearPlaneBound(float range);

class ActiveLights;
struct CullingNodeList;

// One shadowed light's caster culling: its planes, the visible casters of each
// renderer list and, when wanted, their bounds.
struct ShadowCasterCullRecord
{
    static constexpr int kListCount = 5;
    int32_t activeLightIndex = -1;
    ShadowCasterPlanes planes;
    std::vector<int32_t> visibleCasters[kListCount];
    MinMaxAABB casterBounds;
    bool wantCasterBounds = true;
};

// For each record (its active light index set): builds the light's caster
// planes and culls the five renderer lists in ranges of at least 4096 nodes.
// addedLater: the lights were appended after light culling, and are also
// tested against their own volume.
void ScheduleShadowCasterCulling(const ShadowCullData& data, const ActiveLights& lights,
                                 const CullingNodeList lists[ShadowCasterCullRecord::kListCount],
                                 ShadowCasterCullRecord* records, int count, bool addedLater = false);
