#pragma once

#include <cstdint>

#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"

// Numeric constants several modules read, the same numbers for every reader.
// They are fixed before any engine code runs and never change.
namespace GlobalConstants
{
struct Float2
{
    float x, y;
};
struct Float3
{
    float x, y, z;
};
struct Float4
{
    float x, y, z, w;
};
struct Int4
{
    int32_t x, y, z, w;
};
struct Colour
{
    float r, g, b, a;
};

// Math library: +infinity as two single floats, a 2-lane and a 3-lane vector.
extern const float kPositiveInfinity[2];
extern const Float2 kPositiveInfinity2;
extern const Float3 kPositiveInfinity3;
// Audio: two negative infinities (the sign bit of +infinity flipped).
extern const float kAudioNegativeInfinity[2];
// Light and shadow projection.
extern const Float3 kProjectionZero3;
extern const Float3 kProjectionHalf3;
// 3D and 2D physics.
extern const Float4 kPhysicsTolerance;
extern const float kPhysicsLargestHalfExtent;
extern const Float4 kPhysics2DTolerance;
// Spherical harmonics convolution factors: see kSHConvolutionFactors.
// Realtime GI debug views.
extern const Colour kGIDebugColours[2];
extern const Colour kGIDebugWhite;
// Splash screen and the player settings' default background.
extern const Colour kDarkBackgroundColour;
// Particle system.
extern const Int4 kParticleByteMask;
extern const Float2 kParticleUnitDirections[8];
// Direct3D 9, 11 and 12 devices: 62 records of (-1, 0, 0) each.
struct DeviceTableRecord
{
    int32_t first;
    uint32_t second;
    uint32_t third;
};
constexpr int kDeviceTableRecordCount = 62;
extern const DeviceTableRecord kD3D9DeviceTable[kDeviceTableRecordCount];
extern const DeviceTableRecord kD3D11DeviceTable[kDeviceTableRecordCount];
extern const DeviceTableRecord kD3D12DeviceTable[kDeviceTableRecordCount];
// OpenGL device: the factor its cache ageing multiplies by an entry's size.
extern const float kGLCacheAgeingFactor;
// SIMD quaternion code: the sign table (each user keeps its own copy).
constexpr int kQuaternionSignTableSize = 12;
extern const Float4 kQuaternionSignTable[kQuaternionSignTableSize];
// Occlusion culling runtime.
extern const Float4 kOcclusionFour;
extern const Float4 kOcclusionOneOver32;
extern const Float4 kOcclusionMinus31Point5;
extern const Float4 kOcclusionSixteen;
extern const Float4 kOcclusionMinusHalf;
extern const Float4 kOcclusionEpsilon;
extern const Float4 kOcclusionLaneIndices;
extern const Float4 kOcclusionOneOver65535;
extern const Int4 kOcclusionMaskX;
extern const Int4 kOcclusionMaskY;
extern const Int4 kOcclusionMaskXY;
extern const Int4 kOcclusionMaskZ;
extern const Int4 kOcclusionMaskXZ;
extern const Int4 kOcclusionMaskYZ;
} // namespace GlobalConstants

// Five callback lists that live outside the global callbacks object.
enum StandaloneCallbackList
{
    kCallbacksSortingGroups,       // 2D sorting with sprites and meshes
    kCallbacksCustomRenderTexture, // custom render textures with terrain trees
    kCallbacksAsyncLoading,        // asynchronous loading with the ads service
    kCallbacksScriptingRuntime,    // the scripting runtime
    kCallbacksSceneManager,        // the runtime scene manager with the scripting runtime
    kStandaloneCallbackListCount
};
GlobalCallbackList<>& GetStandaloneCallbackList(StandaloneCallbackList which);
