#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/GfxDevice/Types/GLCapsRecord.h"
#include "Runtime/GfxDevice/Types/VKCapsRecord.h"

// Texture format numbers 0 to 61 and the render-texture formats the devices
// report on.
constexpr int kGraphicsCapsTextureFormatCount = 62;
constexpr int kGraphicsCapsRenderTextureFormatCount = 28;

// The parts of the Direct3D 9 capability record the requirements check reads.
struct D3D9CapsRecord
{
    static constexpr uint32_t kBlendSrcColor = 0x4;
    static constexpr uint32_t kBlendDestColor = 0x100;
    static constexpr uint32_t kStencilTwoSided = 0x100;

    uint32_t vertexShaderVersion = 0;
    uint32_t pixelShaderVersion = 0;
    uint32_t srcBlendCaps = 0;
    uint32_t destBlendCaps = 0;
    uint32_t stencilCaps = 0;

    // What the Direct3D 9 device alone reports: the depth and render-target
    // codes the adapter accepts, and the corrections its driver needs.
    bool hasDF16 = false;
    bool hasINTZ = false;
    bool hasNullRenderTarget = false;
    bool hasRESZ = false;
    bool hasATOC = false;
    bool isATI = false;
    bool intzUnsupported = false;
    bool shadowMapFormatCapsA = false;
    bool slowINTZ = false;
    bool hasBuggyFullscreenAA = false;
    int32_t maxVSyncCount = 0;
    bool hasVertexTextures = false;
};

// The capabilities of the active graphics device, filled by the device when it
// starts and read everywhere.
struct GraphicsCaps
{
    // The five description texts; DestroyGfxDevice empties them.
    String rendererString;
    String vendorString;
    String driverVersionString;
    String fixedVersionString;
    String driverLibraryString;

    int32_t vendorID = 0;
    int32_t rendererID = 0;
    int32_t shaderCaps = 0;
    int32_t activeTier = 0;
    float videoMemoryMB = 0.0f;
    // The sky's depth margin in millionths: its projection's far plane at
    // infinity is pulled in by this much, so that it passes a depth test
    // against the cleared depth.
    float skyboxDepthEpsilon = 1.0f;

    // Depth runs 1..0 in clip space.
    bool usesReverseZ = false;
    // Clip space and texture coordinates follow OpenGL: projections are not converted.
    bool usesOpenGLConventions = false;
    // Shadow behaviour a device may ask for: no soft shadows, point-light
    // shadow maps in ARGB32, bilinear filtering of comparison shadow maps
    // kept for hard shadows, and a doubled depth bias for spot and point lights.
    bool noSoftShadows = false;
    bool argb32PointShadows = false;
    bool keepShadowMapFiltering = false;
    bool doubleShadowBias = false;

    int maxTextureSize = 0;
    int maxCubeMapSize = 0;
    int maxRenderTextureSize = 0;
    int maxAnisotropy = 0;
    int maxSimultaneousTextures = 0;
    int maxTexUnits = 0;
    int maxMRTs = 1;
    bool supportsTextureFormat[kGraphicsCapsTextureFormatCount] = {};
    bool supportsRenderTextureFormat[kGraphicsCapsRenderTextureFormatCount] = {};
    int npot = 0;
    int imageEffectsLevel = 0;

    bool hasSeparateAlphaBlend = false;
    bool hasSeparateMRTBlend = false;
    // Blend operations 5 to 20 act as the logic operations clear ... or-inverted.
    bool hasBlendLogicOps = false;
    bool hasAnisoFilter = false;
    bool hasMipLevelBias = false;
    bool alwaysTrueCapsC = false;
    bool hasAutoMipmapGeneration = false;
    bool has3DTexture = false;
    bool depthFormatCapsA = false;
    bool depthFormatCapsB = false;
    bool shadowMapFormatCapsB = false;
    bool alwaysFalseCapsB = false;
    bool extraFeatureCaps = false;
    bool hasComputeShaders = false;
    bool hasInstancing = false;
    // Clears: whether the device's clear may cover only part of the target,
    // and whether clears must always be drawn as quads.
    bool hasNonFullscreenClear = true;
    bool clearsMustBeDrawn = false;

    // Vertex channels a draw must supply when the pass reads them (normal,
    // colour, texture coordinate 0 and tangent on Direct3D 11).
    uint32_t requiredVertexChannels = 0;
    // Direct3D 11 feature-level class: 0 to 2 for 9_1 to 9_3, 3 for 10_0 and up.
    int32_t d3d11FeatureLevel = 0;

    // Packed colours go to the device with red and blue exchanged.
    bool needsToSwizzleVertexColors = false;
    // Vertex input the device reads directly: 16-bit floats, and 8-bit
    // components (anything else is converted to 32-bit floats first).
    bool has16BitFloatVertex = true;
    bool has8BitVertex = true;

    // Compressed textures need power-of-two sizes where non-power-of-two support is restricted.
    bool requiresPowerOfTwoCompressedTextures = false;
    // A mip chain that stops before 1x1 can be sampled.
    bool hasPartialMipChains = true;

    // What the OpenGL device reports besides the fields above.
    String rawVersionString;
    int defaultVertexChannelMask = 0;
    bool uvStartsAtBottom = false;
    int maxBufferedFrames = 0;
    int maxTextureArraySlices = 0;
    int maxRandomWriteTargets = 0;
    int npotRenderTextureSupport = 0;
    int supportsSparseTextures = 0;
    int copyTextureSupport = 0;
    int stereoRenderingKind = 0;
    // Whether both eyes may draw as instances of one draw.
    bool hasInstancedStereo = false;
    bool hasMultiSampleAutoResolve = false, hasMultiSample = false, hasSRGB = false, hasMipMaxLevel = false,
         supports2DArrayTextures = false, supportsCubemapArrayTextures = false, hasHalfFloatFiltering = false,
         hasFloatFiltering = false, isDesktopClassLevel = false, supports3DRenderTextures = false,
         supportsDepthTextures = false, depthTextureHasStencil = false, isES2Level = false, isDesktopLevel = false,
         supportsShadowCompare = false, supportsDepthRenderTextures = false, hasHalfFloatVertices = false,
         rawShadowDepthSampling = false, isGLESLevel = false, hasStreamOutput = false, hasBlendEquation = false,
         hasBlendMinMax = false, hasBlendAdvanced = false, hasBlendAdvancedCoherent = false, hasTimerQuery = false,
         hasStereoscopic3D = false, isTiledGPUFamily = false, isPowerVRFamily = false;
    bool supportsRandomWriteFormat[kGraphicsCapsRenderTextureFormatCount] = {};
    // What render textures may be: rendering into mip levels (and into those
    // of 3D textures), into cube maps; native depth and shadow-map texture
    // formats; sampling multisampled colour surfaces directly (else they are
    // resolved into a surface of their own); binding depth surfaces as
    // textures; and per render-texture format (and its sRGB form) and per
    // depth format the sample counts n allowed, as bit n of a mask.
    bool hasRenderToMipmaps = false, hasRenderTo3DMipmaps = false, hasRenderToCubemap = false,
         hasNativeDepthTexture = false, hasNativeShadowMap = false, canSampleMultisampledSurfaces = false,
         canBindDepthSurfaceAsTexture = false;
    // Whether the device draws quad lists itself (else they become triangles).
    bool hasNativeQuads = false;
    uint32_t renderTextureSampleMask[kGraphicsCapsRenderTextureFormatCount] = {};
    uint32_t renderTextureSampleMaskSRGB[kGraphicsCapsRenderTextureFormatCount] = {};
    uint32_t depthSampleMask[3] = {};
    // The OpenGL device's own section.
    GLCapsRecord gl;
    // The Vulkan device's own section.
    VKCapsRecord vk;

    // What the shader system reads.
    int shaderLevel = 20;
    // Lightmaps are RGBM-encoded when the capability level is 3 or more and
    // the device selects that encoding.
    int32_t lightmapCapabilityLevel = 0;
    bool usesRGBMLightmaps = false;
    int maxTexturesPerProgram = 8;
    // With hasSRGB (linear rendering), supportsDepthTextures, the random-write
    // targets and the OpenGL version above.
    bool hasRenderToTexture = false;
    // Derived by UpdateDerivedCaps.
    bool hasDeferredLighting = false;
    bool hasDeferredShading = false;
    D3D9CapsRecord d3d9;
    // 1 ES 2.0, 2 ES 3.0, 3 and 4 ES 3.1 and above.
    int requestedGLESLevel = 0;
    // The compute level the OpenGL renderers choose compute variants by
    // (1 to 4 the low family, 5 to 12 the high one).
    int computeLevel = 0;

    // The system's physical memory in MiB (0 unknown); replaceable by tests.
    int (*physicalMemoryQuery)() = nullptr;

    // Run after a device has filled the record: derives the dependent flags,
    // then runs the capability-ready callbacks.
    void Finalize() { UpdateDerivedCaps(); }
    // The render-path flags from the shader level, depth textures, render
    // targets and physical memory; then the capability-ready callbacks.
    void UpdateDerivedCaps();
    // Empty when this machine can run the game with a device of this API
    // kind (GraphicsApiKind), else the message to show.
    String CheckRequirements(int32_t apiKind) const;
    // Empties the five description texts.
    void ClearDescriptionStrings();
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
