/*
 * Defines the binary contract between the VR layer and its device modules. A module registers a
 * descriptor, whose Initialize then receives an info block to fill with settings and callbacks;
 * the device object reads that block afterwards and sends numbered events back through it. Both
 * sides must agree on every offset, so explicit reserved bytes and static asserts pin the
 * fixed-size part of each record.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// The records the VR layer shares with its device modules. Names and bytes
// keep their offsets; function pointers take their native size after them.

struct VRDeviceInfo;

// Text is stored in place, so a copied record carries its own names. The function pointers still
// lead into the module, whose code must stay loaded as long as a copy may be called.
struct VRDeviceDescriptor
{
    char name[64];
    char familyName[64];
    char libraryNames[5][64];
    // Lands at 128 + 5 * 64 = 448; changing the number or length of the rows above shifts
    // everything after it.
    int32_t libraryCount;
    char audioPluginNames[5][64];
    int32_t audioPluginCount;
    // Fills 776 to 779 so that the flags start at 780.
    uint8_t reserved0[4];
    uint8_t usesEyeTextures;
    uint8_t isHeadMounted;
    uint8_t usesStereoBackBuffer;
    uint8_t extraFlag;
    uint8_t noDefaultSplashInHeadset;
    // Brings the offset from 785 to 788. With 8-byte pointers the compiler adds four more bytes
    // and Initialize starts at 792, so offsets from there on depend on the platform.
    uint8_t reserved1[3];
    // Returning false refuses the device.
    bool (*Initialize)(VRDeviceInfo* info);
    bool (*IsPresent)();
    const void* (*GetAdapterId)();
    const void* (*GetAudioOutputId)();
    const void* (*GetAudioInputId)();
    uint8_t reserved2[384];
};
static_assert(offsetof(VRDeviceDescriptor, familyName) == 64, "descriptor layout");
static_assert(offsetof(VRDeviceDescriptor, libraryNames) == 128, "descriptor layout");
static_assert(offsetof(VRDeviceDescriptor, libraryCount) == 448, "descriptor layout");
static_assert(offsetof(VRDeviceDescriptor, audioPluginNames) == 452, "descriptor layout");
static_assert(offsetof(VRDeviceDescriptor, audioPluginCount) == 772, "descriptor layout");
static_assert(offsetof(VRDeviceDescriptor, usesEyeTextures) == 780, "descriptor layout");
static_assert(offsetof(VRDeviceDescriptor, noDefaultSplashInHeadset) == 784, "descriptor layout");

struct VRNodeRecord;
struct VRControllerState;

// What a device module is told of an eye texture whose colour surface the
// graphics device makes through it.
struct VREyeTextureSurface
{
    int32_t width;
    int32_t height;
    int32_t slices;
    int32_t samples;
    // Bit 2 of the surface's flags (an sRGB surface).
    uint8_t flag;
};

// The device object value-initialises its block, so whatever a module leaves unset reads as zero
// or null.
struct VRDeviceInfo
{
    char modelName[64];
    float fieldOfView;
    float aspect;
    float deviceViewportRect[4];
    float deviceViewRect[4];
    float refreshRate;
    uint32_t frameIndex;
    int32_t eyeTextureLayouts;
    uint8_t singlePassInstancing;
    uint8_t reserved0[3];
    int32_t eyeTextureWidth;
    int32_t eyeTextureHeight;
    int32_t eyeTextureStageCount;
    int32_t eyeTextureOption;
    int32_t colorFormatRequest;
    int32_t depthFormatRequest;
    int32_t deviceViewMode;
    int32_t deviceViewFit;
    uint8_t keepFrameRateLimit;
    uint8_t devicePacesFrames;
    uint8_t suppressWindowRepaint;
    uint8_t reserved1;
    int32_t frameSyncMode;
    int32_t gpuFlushMode;
    // Works inverted: zero, the default, selects the general skybox path while the device is
    // active.
    uint8_t plainSkybox;
    uint8_t mirrorEyeOffset;
    uint8_t hasTrackedNodes;
    // Gates fieldOfView together with the active state. GetFieldOfView returns the number without
    // checking either, so callers ask OverridesFieldOfView first; aspect follows the same pattern.
    uint8_t overridesFieldOfView;
    uint8_t overridesAspect;
    uint8_t overridesStereoSeparation;
    uint8_t useDeviceViewport;
    uint8_t deviceViewRectValid;
    uint8_t pauseWhenFocusLost;
    uint8_t reserved2[3];
    float gpuTimeLastFrame;
    // Moves the 64-bit counters from 180 to 184, a multiple of 8, so no compiler-chosen padding is
    // involved.
    uint8_t reserved3[4];
    int64_t timingCounterA;
    int64_t timingCounterB;
    float renderScaleBias;
    // Ends the fixed part at 208, which suits both 4-byte and 8-byte pointers.
    uint8_t reserved4[4];
    void* nativePointer;
    void (*OnEvent)(int event, uint32_t value);
    void (*OnRenderThreadEvent)(int event, uint32_t value);
    bool (*GetNodePose)(int node, VRNodeRecord* record);
    void (*UpdateInfo)(VRDeviceInfo* info);
    // (eye, stage, the graphics device's argument, layout, surface, native
    // texture): true when the runtime made the texture itself.
    bool (*CreateEyeTexture)(int eye, int stage, void* argument, int layout, const VREyeTextureSurface* surface,
                             void* nativeTexture);
    bool (*DestroyEyeTexture)(int eye, int stage);
    bool (*GetEyeProjection)(int eye, float nearPlane, float farPlane, float* matrix);
    // Merely supplying this makes CanLoseFocus true while the device is active.
    bool (*HasLostFocus)();
    // May stay null, in which case the device never asks the application to quit.
    bool (*ShouldQuit)();
    void (*WaitWhilePaused)();
    bool (*GetOcclusionMesh)(int eye, const float** vertices, const uint16_t** indices, int* count);
    void (*PrepareOcclusionMesh)(int eye);
    void (*SetNodeTransform)(int node, const float* position, const float* rotation);
    void (*NodesReset)();
    bool (*SetOverlayQuad)(void* texture, const float* rect, const float* position);
    void (*ClearOverlayQuad)();
    void (*GetControllerStates)(VRControllerState* states, VRControllerState* previous, int capacity);
    bool (*ShouldRecreateOutput)();
};
static_assert(offsetof(VRDeviceInfo, fieldOfView) == 64, "info layout");
static_assert(offsetof(VRDeviceInfo, refreshRate) == 104, "info layout");
static_assert(offsetof(VRDeviceInfo, singlePassInstancing) == 116, "info layout");
static_assert(offsetof(VRDeviceInfo, eyeTextureWidth) == 120, "info layout");
static_assert(offsetof(VRDeviceInfo, keepFrameRateLimit) == 152, "info layout");
static_assert(offsetof(VRDeviceInfo, frameSyncMode) == 156, "info layout");
static_assert(offsetof(VRDeviceInfo, plainSkybox) == 164, "info layout");
static_assert(offsetof(VRDeviceInfo, pauseWhenFocusLost) == 172, "info layout");
static_assert(offsetof(VRDeviceInfo, gpuTimeLastFrame) == 176, "info layout");
static_assert(offsetof(VRDeviceInfo, timingCounterA) == 184, "info layout");
static_assert(offsetof(VRDeviceInfo, renderScaleBias) == 200, "info layout");

// Main-thread event ids sent to the info block's OnEvent.
enum VRMainEvent
{
    // Values are part of the contract: renumbering would make an already built module misread
    // events.
    kVREventFrameBegin = 0,
    kVREventFixedStep = 1,
    kVREventRenderThreadCaughtUp = 2,
    kVREventBeforeRendering = 3,
    kVREventViewportScale = 4,
    kVREventEyeRenderingStarts = 5,
    kVREventPreRenderDone = 6,
    kVREventPaused = 7,
    kVREventCamerasRendered = 8,
    kVREventPresented = 9,
    kVREventOutputStarted = 10,
    kVREventOutputStopped = 11,
    kVREventRenderScale = 12,
    kVREventShowDeviceView = 13,
    kVREventRecenter = 14,
    kVREventShutdown = 15
};

// Render-thread event ids sent to the info block's OnRenderThreadEvent.
enum VRRenderThreadEvent
{
    // Numbered separately from the main-thread events, so ids overlap: 8 is kVRRenderBeginFrame
    // here but kVREventCamerasRendered there. Each id must go to its matching callback.
    kVRRenderFrameStart = 0,
    kVRRenderEyeEnded = 1,
    kVRRenderFrameRendered = 2,
    kVRRenderFramePresented = 3,
    kVRRenderCreateOutput = 4,
    kVRRenderDestroyOutput = 5,
    kVRRenderRecreateOutput = 6,
    kVRRenderViewportScale = 7,
    kVRRenderBeginFrame = 8,
    kVRRenderShutdown = 9
};
