#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/GfxDevice/opengles/GLCapsRecord.h"
#include "Runtime/Rendering/Image/TextureFormat.h"

// The capabilities of the active graphics device, filled by the device when it
// starts and read everywhere. Only the fields in use so far are here.
struct GraphicsCaps
{
    String graphicsDeviceName;
    String graphicsDeviceVendor;
    String rawVersionString;
    String graphicsDeviceVersion;
    String driverVersionString;
    int graphicsDeviceVendorID = 0;
    int graphicsDeviceID = 0;
    int graphicsShaderLevel = 0;
    int activeTier = 0;
    int defaultVertexChannelMask = 0;
    float graphicsMemorySize = 0.0f;
    bool uvStartsAtBottom = false;
    int maxBufferedFrames = 0;
    int maxAnisotropy = 0;
    int maxTextureUnits = 0;
    int maxTextureImageUnits = 0;
    int maxTextureSize = 0;
    int maxCubemapSize = 0;
    int maxRenderTextureSize = 0;
    int maxTextureArraySlices = 0;
    int supportedRenderTargetCount = 1;
    int maxRandomWriteTargets = 0;
    int npotSupport = 0;
    int npotRenderTextureSupport = 0;
    int supportsSparseTextures = 0;
    int copyTextureSupport = 0;
    int stereoRenderingKind = 0;
    bool supportsComputeShaders = false, hasMultiSampleAutoResolve = false, hasMultiSample = false, hasSRGB = false,
         hasMipLevelBias = false, hasMipMaxLevel = false, supports3DTextures = false, supports2DArrayTextures = false,
         supportsCubemapArrayTextures = false, hasHalfFloatFiltering = false, hasFloatFiltering = false,
         isDesktopClassLevel = false, hasAnisoFilter = false, hasAutoMipmapGeneration = false,
         supports3DRenderTextures = false, supportsDepthTextures = false, depthTextureHasStencil = false,
         isES2Level = false, isDesktopLevel = false, supportsShadowCompare = false,
         supportsDepthRenderTextures = false, hasHalfFloatVertices = false, rawShadowDepthSampling = false,
         isGLESLevel = false, hasStreamOutput = false, supportsInstancing = false, hasSeparateAlphaBlend = false,
         hasSeparateMRTBlend = false, hasBlendEquation = false, hasBlendMinMax = false, hasBlendAdvanced = false,
         hasBlendAdvancedCoherent = false, hasTimerQuery = false, hasStereoscopic3D = false,
         isTiledGPUFamily = false, isPowerVRFamily = false;
    bool supportsTextureFormat[kTextureFormatCount] = {};
    bool supportsRenderTextureFormat[24] = {};
    bool supportsRandomWriteFormat[24] = {};
    // The OpenGL device's own section.
    GLCapsRecord gl;
    // Packed colours go to the device with red and blue exchanged.
    bool needsToSwizzleVertexColors = false;
};

// The one process-wide record.
GraphicsCaps& GetGraphicsCaps();

// A packed colour in the byte order of the active device: r, g, b, a become
// b, g, r, a when the device wants red and blue exchanged.
inline uint32_t ConvertColor32ForDevice(const ColorRGBA32& in)
{
    if (!GetGraphicsCaps().needsToSwizzleVertexColors)
        return in.GetPacked();
    return ColorRGBA32(in.b, in.g, in.r, in.a).GetPacked();
}
