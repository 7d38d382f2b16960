#pragma once

#include <cstdint>

// The functions of the Oculus runtime library "OVRPlugin" this engine calls,
// in the order of the runtime function table: index 58 is optional, every
// other one is required. The signatures are ours; a runtime answers 1 for
// success where a call answers an int.
constexpr int kOculusExportCount = 63;
constexpr int kOculusOptionalExport = 58;
extern const char* const kOculusExportNames[kOculusExportCount];

enum OculusExport
{
    kOvrPreInitialize = 0,
    kOvrGetInitialized = 1,
    kOvrInitialize = 2,
    kOvrShutdown = 3,
    kOvrGetNativeSDKPointer = 6,
    kOvrGetDisplayAdapterId = 7,
    kOvrGetAudioOutId = 8,
    kOvrGetAudioInId = 9,
    kOvrSetupDistortionWindow = 10,
    kOvrDestroyDistortionWindow = 11,
    kOvrSetupEyeTexture = 12,
    kOvrDestroyEyeTexture = 13,
    kOvrGetEyeTextureSize = 14,
    kOvrGetEyeTextureStageCount = 15,
    kOvrSetEyeTextureFlippedY = 17,
    kOvrSetEyeTextureScale = 21,
    kOvrSetEyeViewportScale = 23,
    kOvrGetEyeOcclusionMesh = 24,
    kOvrGetEyePreviewRect = 27,
    kOvrUpdate = 28,
    kOvrBeginFrame = 29,
    kOvrEndEye = 30,
    kOvrEndFrame = 31,
    kOvrRecenterTrackingOrigin = 41,
    kOvrGetNodePresent = 42,
    kOvrGetNodeOrientationTracked = 43,
    kOvrGetNodePositionTracked = 44,
    kOvrGetNodePose = 45,
    kOvrGetNodeFrustum = 48,
    kOvrGetSystemProductName = 49,
    kOvrGetAppHasVrFocus = 52,
    kOvrGetAppShouldQuit = 53,
    kOvrGetAppShouldRecreateDistortionWindow = 55,
    kOvrGetControllerState = 56,
    kOvrSetOverlayQuad3 = 58,
    kOvrGetSystemMultiViewSupported = 59,
    kOvrGetEyeTextureArraySupported = 60,
    kOvrSetEyeTextureArrayEnabled = 61,
};

using OvrLogCallback = void (*)(int level, const char* message);
using OvrIntFunction = int (*)();
using OvrIntIntFunction = int (*)(int);
using OvrFloatFunction = int (*)(float);
using OvrPointerFunction = const void* (*)();
using OvrInitializeFunction = int (*)(int api, OvrLogCallback log);
using OvrSetupEyeTextureFunction = int (*)(int eye, int stage, void* argument, int height, int width, int samples,
                                           int flag, void* extra);
using OvrDestroyEyeTextureFunction = int (*)(int eye, int stage);
using OvrEyeTextureSizeFunction = int (*)(int eye, int* width, int* height);
using OvrOcclusionMeshFunction = int (*)(int eye, const float** vertices, const int** indices, int* count);
using OvrPreviewRectFunction = int (*)(int eye, int* x, int* y, int* width, int* height);
// A pose: orientation (x, y, z, w) then position (x, y, z), right-handed.
using OvrNodePoseFunction = int (*)(int node, float pose[7]);
// A frustum: near, far, horizontal and vertical angles in radians.
using OvrNodeFrustumFunction = int (*)(int node, float frustum[4]);
using OvrProductNameFunction = const char* (*)();
// A controller state: the connected mask, then the words and floats the
// controller records read, 48 bytes.
using OvrControllerStateFunction = int (*)(int controllerMask, uint8_t state[48]);
using OvrOverlayQuadFunction = int (*)(uint32_t flags, void* texture, void* reserved0, void* reserved1,
                                       const float pose[7], const float scale[3], const float pose2[7],
                                       const float scale2[3]);
