#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Rendering/Scene/CameraCullSetup.h"

struct CullResults;

// The value types a script render pipeline reads and writes in place. The
// script side declares the same fields in the same order; their offsets are
// read from the runtime, never assumed.

// Culling flags of a scripted cull.
enum ScriptCullingFlags : int32_t
{
    kScriptCullUsesOcclusion = 2,
    kScriptCullShadowCasters = 4
};

struct CullingParameters
{
    CameraCullSetup camera;
    float shadowDistance = 0.0f;
    int32_t cullingFlags = 0;
    int32_t cameraInstanceID = 0;
    // 0 none, 1 importance, 2 size, 3 importance then size.
    int32_t probeSortOrder = 0;
};

// The culling primitives of one shadow split; every shadow computation starts
// from Reset().
struct ShadowSplitData
{
    int32_t planeCount = 0;
    Plane planes[10];
    // Centre and radius; a radius of minus infinity is no sphere.
    Vector4f cullingSphere;
    void Reset();
};

struct VisibleLight
{
    int32_t lightType = 0;
    ColorRGBA finalColor;
    Rectf screenRect;
    Matrix4x4f localToWorld;
    float range = 0.0f;
    float spotAngle = 0.0f;
    int32_t lightID = 0;
    // 1 crosses the near plane, 2 the far plane.
    int32_t flags = 0;
};

struct VisibleReflectionProbe
{
    AABB box;
    Matrix4x4f localToWorld;
    Vector4f hdr;
    Vector3f boxOffset;
    float blendDistance = 0.0f;
    int32_t importance = 0;
    int32_t boxProjection = 0;
    int32_t probeID = 0;
    int32_t textureID = 0;
};

// DrawRenderers input: the sorting part, the filter and the per-object inputs.
struct DrawRendererSortSettings
{
    Matrix4x4f worldToCamera;
    Vector3f cameraPosition;
    // 0 unsorted, 1 near to far, 2 far to near, 3 by state only.
    int32_t sortMode = 0;
    // 0 perspective distance, 1 orthographic depth.
    int32_t distanceMode = 0;
};

enum DrawRendererInputs : int32_t
{
    kDrawInputLightProbes = 1,
    kDrawInputReflectionProbes = 2,
    kDrawInputProbeVolumes = 4,
    kDrawInputLightmaps = 8,
    kDrawInputLightIndices = 16
};

struct DrawRendererSettings
{
    DrawRendererSortSettings sorting;
    int32_t shaderPassName = -1;
    int32_t lowestQueue = 0;
    int32_t highestQueue = 0;
    int32_t layerMask = 0;
    int32_t inputs = 0;
    // Bit 0 dynamic batching, bit 1 instancing.
    int32_t drawSwitches = 0;
    CullResults* cullResults = nullptr;
};

struct DrawShadowsSettings
{
    CullResults* cullResults = nullptr;
    int32_t lightIndex = 0;
    ShadowSplitData splitData;
};
