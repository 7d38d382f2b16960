#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"

// The culling input of one camera. Scripts read and write it byte for byte,
// so its layout is fixed: 408 bytes, no pointers.
struct CameraCullSetup
{
    uint32_t reserved = 0;
    uint8_t orthographic = 0;
    uint8_t padding[3] = {};
    // Level of detail input.
    Vector3f lodPosition;
    float fieldOfView = 0.0f;
    float orthographicSize = 0.0f;
    int32_t pixelHeight = 0;
    Plane planes[10];
    int32_t planeCount = 0;
    uint32_t cullingMask = 0;
    float layerFarCullDistances[32] = {};
    // 0 none, 1 planar, 2 spherical.
    int32_t layerCullMode = 0;
    Matrix4x4f cullingMatrix;
    Vector3f position;
};
static_assert(sizeof(CameraCullSetup) == 408);
static_assert(offsetof(CameraCullSetup, planes) == 32 && offsetof(CameraCullSetup, planeCount) == 192);
static_assert(offsetof(CameraCullSetup, layerFarCullDistances) == 200 &&
              offsetof(CameraCullSetup, layerCullMode) == 328);
static_assert(offsetof(CameraCullSetup, cullingMatrix) == 332 && offsetof(CameraCullSetup, position) == 396);

struct LODStateTable;

// The camera's culling input followed by what the culling steps read.
struct SceneCullSetup
{
    CameraCullSetup camera;
    int32_t renderingPath = 0;
    bool shadowMask = false;
    bool shadowCasters = false;
    bool stereo = false;
    bool casterBounds = false;
    const void* occlusionData = nullptr;
    void* portalStates = nullptr;
    uint32_t customCullingInput[2] = {};
    uint32_t extra[2] = {};
    // The camera's LOD levels (the culling output's tables).
    const LODStateTable* lodTables = nullptr;
};
