/*
 * Keeps what the OpenGL device knows about its context as plain values that start at 0, false or
 * no level. The struct does not derive any member from another, so the code that fills it must
 * keep related ones in agreement, such as level, isESLevel and isDesktopContext.
 */
#pragma once

#include "Runtime/GfxDevice/Types/GLContextLevel.h"

// The OpenGL device's own section of the graphics capabilities: zeroed with
// the record, filled once when the device starts and read by the rest of the
// OpenGL device only.
struct GLCapsRecord
{
    // While this is kGLContextLevelNone, the ES and desktop range tests in GLContextLevel.h are
    // all false.
    GLContextLevel level = kGLContextLevelNone;
    bool forceClamped = false;
    int maxVertexAttribs = 0;
    int maxSamples = 0;
    int hasVertexTextures = 0;
    int maxUniformBufferBindings = 0;
    int maxTransformFeedbackBuffers = 0;
    int maxShaderStorageBufferBindings = 0;
    int maxAtomicCounterBufferBindings = 0;
    int maxUniformBlockSize = 0;
    int maxVertexUniformComponents = 0;
    int glesVersion = 0;
    // Fixed room for ten values, so programKindCount must not exceed 10.
    int programKinds[10] = {};
    int programKindCount = 0;
    int backBufferFormat = 0;
    int bufferUploadTarget = 0;
    // Independent flags rather than one enumerated value, so the type itself does not stop several
    // from being set at once.
    bool isPowerVR = false, isMali = false, isAdreno = false, isTegra = false, isIntel = false, isNVIDIA = false,
         isAMD = false, isVivante = false;
    bool isOldMobileGPU = false;
    bool isAdrenoAgain = false;
    bool isPowerVROrMali = false;
    bool hasSRGBDecode = false, hasSRGBWriteControl = false;
    bool hasES3Compatibility = false, hasES31Compatibility = false;
    bool hasProgramBinary = false, useProgramBinaryHint = false;
    bool hasGeometryShaders = false, hasTessellation = false, hasUniformBuffers = false;
    bool hasDebugMarkers = false;
    bool hasDebugLabel = false;
    bool hasFramebufferBlit = false, hasMultisampleResolve = false;
    int framebufferAttachTarget = 0;
    bool hasBlitScaledResolve = false, hasInvalidateFramebuffer = false, hasDrawBuffers = false,
         lacksES2Compatibility = false, hasDepth24 = false;
    int swizzleSupport = 0;
    bool hasTextureStorage = false, hasTextureBuffer = false, isESLevel = false, hasTextureBaseLevel = false,
         hasCopyImage = false, isDesktopContext = false, hasTextureStorageES2 = false, hasSamplerObjects = false,
         hasMapBuffer = false, hasMapBufferRange = false, hasCopyBuffer = false, hasMapBufferRangeWrite = false,
         hasVertexArrayObjects = false;
    bool hasDrawIndirect = false, hasBaseVertex = false, hasPackedDepthStencil = false, hasFenceSync = false,
         hasProgramPointSize = false, hasMultiview = false, hasClipDistance = false;
    bool hasHighpFragmentFloat = false, hasShaderTextureLod = false;
    bool unbindBufferAfterUpload = false;
    bool finishBeforeTextureUpload = false;
    bool suppressColorWritesByBlend = false;
    bool isVivanteWorkaround = false;
    bool hookBufferBinds = false;
    bool keepRequestedMipCount = false;
    bool adrenoNoDepthCubemap = false;
    bool useRealBufferTargets = false;
    bool clearBackBufferOnPresent = false;
    bool hasPolygonMode = false, hasClearDepthf = false, hasDisjointTimerQuery = false, hasReadFormatQuery = false,
         hasInternalFormatQuery = false, hasNVDepthNonlinear = false, hasNVCoverageSample = false;
    bool hasRenderToMipLevel = false;
    int glMajorVersion = 0, glMinorVersion = 0;

    // Compares all members in declaration order, the whole programKinds array included, so entries
    // past programKindCount also affect the result. Padding bytes are not compared, and a newly
    // added member takes part automatically, provided its type can be compared.
    bool operator==(const GLCapsRecord&) const = default;
};
