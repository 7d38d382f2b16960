/*
 * Works out what the current GL context can do and records it in GraphicsCaps, whose gl member
 * holds the GL-specific part. InitializeGraphicsCapsGL is the entry point: it settles the context
 * level first, then the GPU family, then the features, and last the texture formats, each step
 * reading fields the previous ones wrote. A capability usually comes from the context level alone
 * or from an extension that stands in for it on lower levels. With the ForceClamped command line
 * option most extension checks answer no, so the level decides. DetectRenderTextureFormats is a
 * separate pass over the filled record that probes the driver with real framebuffers.
 */
#include "Runtime/GfxDevice/opengles/GLCapabilities.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Foundation/Utilities/SplitString.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLEnumTables.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Types/GraphicsCapsAnswers.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESCaps.def"

// The device answers every capability of the record (its list, GfxDeviceGLESCaps.def).
#define GRAPHICS_CAP(Type, name, value) GRAPHICS_CAPS_ANSWERED(GFX_GLES_CAPS_##name, name)
#include "Runtime/GfxDevice/Types/GraphicsCaps.def"

namespace
{
bool Desktop(GLContextLevel level)
{
    return IsGLDesktopLevel(level);
}
bool ES(GLContextLevel level)
{
    return IsGLESLevel(level);
}
bool ES3Plus(GLContextLevel level)
{
    return IsGLES3PlusLevel(level);
}
bool Range(GLContextLevel level, int first, int last)
{
    return IsGLLevelInRange(level, first, last);
}
template <typename T> T Min(T a, T b)
{
    return a < b ? a : b;
}

// True as soon as one name is reported, false for an empty list. It ignores the clamped option, so
// callers that must honour it test the flag themselves or go through an anyExt wrapper.
bool AnyExtension(const GLApi& api, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (api.HasExtension(name))
            return true;
    return false;
}

// Case-sensitive substring search, so a name matches wherever the driver puts it in the string.
bool Has(const String& text, const char* part)
{
    return strstr(text.CStr(), part) != nullptr;
}

// Reads one hexadecimal id file of the primary DRM device.
int ReadHexFile(const char* path)
{
    // A missing or unreadable file gives 0, the same as a file without a hexadecimal number, so
    // callers read 0 as unknown.
    FILE* file = fopen(path, "r");
    if (file == nullptr)
        return 0;
    unsigned value = 0;
    // The %x conversion accepts an optional 0x prefix: a file holding 0x1a2b yields 6699.
    const int read = fscanf(file, "%x", &value);
    fclose(file);
    return read == 1 ? int(value) : 0;
}

// Settles the level that everything later depends on and gathers the driver strings. The level
// parameter is both input and output: it arrives as the requested level and leaves lowered to what
// the reported version supports.
void FillLevelAndStrings(GLApi& api, GraphicsCaps& caps, GLContextLevel* level)
{
    GLCapsRecord& gl = caps.gl;
    // GL_MAJOR_VERSION and GL_MINOR_VERSION are not queries of ES 2.0, so its version is filled in
    // by hand instead of being asked for.
    if (*level == kGLContextLevelES20)
    {
        gl.glMajorVersion = 2;
        gl.glMinorVersion = 0;
    }
    else
    {
        gl.glMajorVersion = api.GetInteger(GL_MAJOR_VERSION);
        gl.glMinorVersion = api.GetInteger(GL_MINOR_VERSION);
    }
    *level = ClampContextLevelToVersion(*level, gl.glMajorVersion, gl.glMinorVersion);
    // The clamped level is stored and handed to the api before the strings and limits below are
    // queried; moving those queries up would run them under the level set earlier.
    gl.level = *level;
    api.SetLevelForQueries(*level);

    caps.defaultVertexChannelMask = 134;
    // Indexed by context level, with 0 for a level outside the table. Level 1 gives 30, level 8
    // gives 41 and level 10 gives 50.
    constexpr int kShaderLevels[kGLContextLevelMax + 1] = {0, 30, 40, 50, 50, 40, 40, 40, 41, 41, 50, 50, 50};
    caps.shaderCaps = *level >= 0 && *level <= kGLContextLevelMax ? kShaderLevels[*level] : 0;
    GetPrimaryDisplayAdapterIds(&caps.vendorID, &caps.rendererID);
    caps.vendorString = api.GetString(0);
    caps.rendererString = api.GetString(1);
    caps.rawVersionString = api.GetString(2);
    // Must be set before FillFeatures and FillTextureFormats run, since both take their clamped
    // flag from it.
    gl.forceClamped = HasCommandLineArgument(CommandLineOption::ForceClamped);

    caps.driverVersionString = "n/a";
    gl.glesVersion = 0;
    std::vector<String> parts = SplitString(caps.rawVersionString.CStr(), caps.rawVersionString.Size(), ' ');
    // Glues everything after the fourth word back onto it, so a driver version containing spaces
    // survives as one string. "OpenGL ES 3.2 build 7 beta" ends as four parts, the last being
    // "build 7 beta".
    while (parts.size() > 4)
    {
        parts[3] += " ";
        parts[3] += parts[4];
        parts.erase(parts.begin() + 4);
    }
    // Only ES version strings start with these two words; for others glesVersion stays 0 and the
    // driver version stays "n/a". atoi stops at the dot, so "3.2" is stored as 3.
    if (parts.size() >= 3 && parts[0] == "OpenGL" && parts[1] == "ES")
    {
        gl.glesVersion = atoi(parts[2].CStr());
        if (parts.size() == 4)
            caps.driverVersionString = parts[3];
    }
    // Makes the string start with "OpenGL" in either case: a desktop "4.5.0" becomes "OpenGL
    // 4.5.0", while an ES string already has the prefix and is kept.
    if (!parts.empty() && parts[0] == "OpenGL")
        caps.fixedVersionString = caps.rawVersionString;
    else
        caps.fixedVersionString = String("OpenGL ") + caps.rawVersionString;
    caps.maxBufferedFrames = 4;
    caps.uvStartsAtBottom = true;
}

// Derives the GPU family flags from the renderer and vendor strings, so it has to follow
// FillLevelAndStrings. Later steps use these flags to turn features off or pick another path for
// particular families.
void FillFamily(GraphicsCaps& caps, GLContextLevel level)
{
    GLCapsRecord& gl = caps.gl;
    const String& renderer = caps.rendererString;
    gl.isPowerVR = Has(renderer, "PowerVR");
    gl.isMali = Has(renderer, "Mali");
    gl.isAdreno = Has(renderer, "Adreno");
    gl.isTegra = Has(renderer, "Tegra");
    gl.isIntel = Has(renderer, "Intel");
    gl.isNVIDIA = Has(renderer, "NVIDIA");
    gl.isAMD = Has(renderer, "AMD") || Has(renderer, "ATI");
    // The one family recognised by the vendor string; the others are looked up in the renderer
    // string.
    gl.isVivante = Has(caps.vendorString, "Vivante");
    // Also depends on the level, and later selects the lowest tier in BufferAndShaderFeatures.
    gl.isOldMobileGPU = IsOldMobileGPU(level, caps);
    caps.isTiledGPUFamily = gl.isPowerVR || gl.isAdreno || gl.isMali || gl.isVivante;
    caps.isPowerVRFamily = gl.isPowerVR;
    gl.isAdrenoAgain = gl.isAdreno;
    gl.isPowerVROrMali = gl.isPowerVR || gl.isMali;
}

void PrintDriverLines(const GLApi& api, const GraphicsCaps& caps)
{
    PrintfConsole("Renderer: %s\n", caps.rendererString.CStr());
    PrintfConsole("Vendor:   %s\n", caps.vendorString.CStr());
    PrintfConsole("Version:  %s\n", caps.rawVersionString.CStr());
    PrintfConsole("GLES:     %d\n", caps.gl.glesVersion);
    String extensions = api.GetExtensionsString();
    if (extensions.Empty())
        PrintfConsole("glGetString(GL_EXTENSIONS) - failure");
    else
        PrintLinesToConsole(extensions.CStr());
}

// The features of the context, by topic, over one set of queries.
struct FeatureFill
{
    // The member order matters: FillFeatures initialises this struct as an aggregate, by position.
    // The gl member refers to the gl record inside caps, so writes through either name reach the
    // same data.
    GLApi& api;
    GraphicsCaps& caps;
    GLCapsRecord& gl;
    GLContextLevel level;
    bool clamped;

    // Answers no to everything while clamped. Checks that call api.HasExtension or AnyExtension
    // directly skip this and still see the driver's extensions under the clamped option, so
    // swapping one form for the other changes behaviour.
    bool ext(const char* name) const { return !clamped && api.HasExtension(name); }
    bool anyExt(std::initializer_list<const char*> names) const { return !clamped && AnyExtension(api, names); }

    // Compute, indirect and base-vertex draws, buffer uploads and multisampling.
    void DrawFeatures()
    {
        gl.hasDebugLabel = api.HasExtension("GL_EXT_debug_label");
        gl.hasNVDepthNonlinear = ext("GL_NV_depth_nonlinear");
        gl.hasNVCoverageSample = ext("GL_NV_coverage_sample");
        // Stays 0 without compute shaders. In that case the two binding limits below are not
        // written either, so hasComputeShaders must be checked before they are read.
        caps.maxRandomWriteTargets = 0;
        caps.hasComputeShaders = SupportsComputeShaders(api, level, clamped);
        if (caps.hasComputeShaders)
        {
            gl.maxShaderStorageBufferBindings = Min(api.GetInteger(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
            gl.maxAtomicCounterBufferBindings = Min(api.GetInteger(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8);
            // Limited by both binding kinds: 32 storage bindings are first cut to 24, and with 8
            // image units the result is 8.
            caps.maxRandomWriteTargets = Min(gl.maxShaderStorageBufferBindings, api.GetInteger(GL_MAX_IMAGE_UNITS));
        }
        gl.hasDrawIndirect = Range(level, 7, 12) || level == 3 || level == 4 || ext("GL_ARB_draw_indirect");
        gl.hasBaseVertex = SupportsBaseVertexDraws(api, level, clamped);
        gl.bufferUploadTarget = (Desktop(level) || ES3Plus(level) || ext("GL_ARB_copy_buffer")) ? 2 : 1;
        caps.hasMultiSampleAutoResolve =
            anyExt({"GL_EXT_multisampled_render_to_texture", "GL_IMG_multisampled_render_to_texture"});
        caps.hasMultiSample = SupportsMultisampledRenderTargets(api, level, clamped, caps);
        // One sample means no multisampling, so this value holds whenever neither multisample path
        // is available.
        gl.maxSamples = 1;
        if (caps.hasMultiSampleAutoResolve || caps.hasMultiSample)
        {
            // The IMG extension has its own enum for the sample limit, so the query depends on
            // which extension the driver reports.
            const int samples = api.HasExtension("GL_IMG_multisampled_render_to_texture")
                                    ? api.GetInteger(GL_MAX_SAMPLES_IMG)
                                    : api.GetInteger(GL_MAX_SAMPLES);
            // A driver that offers multisampling but reports no samples loses both flags, and
            // maxSamples stays at 1. RenderTextureFeatures later relies on maxSamples being at
            // least 1.
            if (samples == 0)
                caps.hasMultiSampleAutoResolve = caps.hasMultiSample = false;
            gl.maxSamples = samples > 0 ? samples : 1;
        }
    }

    // Texture sampling, formats' storage, sizes and filtering.
    void TextureFeatures()
    {
        gl.hasSRGBDecode = ext("GL_EXT_texture_sRGB_decode");
        gl.hasSRGBWriteControl = Desktop(level) || anyExt({"GL_EXT_sRGB_write_control", "GL_ARB_framebuffer_sRGB"});
        caps.hasSRGB = SupportsSRGB(level);
        caps.hasMipLevelBias = Desktop(level);
        // Level 1 is ES 2.0, which lacks many features that later levels have built in. Tests of
        // the form "level != 1 or extension" in this struct express that.
        caps.hasMipMaxLevel = level != 1 || api.HasExtension("GL_APPLE_texture_max_level");
        gl.hasTextureBaseLevel = level != 1;
        caps.npot =
            (Desktop(level) || ES3Plus(level) || anyExt({"GL_OES_texture_npot", "GL_ARB_texture_non_power_of_two"}))
                ? 2
                : 1;
        gl.hasTextureStorage = SupportsTextureStorage(api, level, clamped, caps);
        caps.supportsSparseTextures = anyExt({"GL_ARB_sparse_texture", "GL_EXT_sparse_texture"}) ? 1 : 0;
        gl.hasTextureBuffer = Range(level, 10, 12) || ((level == 3 || level == 4) && ext("GL_EXT_texture_buffer"));
        gl.hasTextureStorageES2 = level == 1 && SupportsTextureStorage(api, level, clamped, caps);
        gl.swizzleSupport = GetSwizzleSupport(api, level, clamped, caps);
        gl.isESLevel = !Desktop(level);
        caps.has3DTexture = level != 1 || api.HasExtension("GL_OES_texture_3D");
        // One family is denied array textures whatever its level. The result also decides
        // maxTextureArraySlices below and supports3DRenderTextures in FramebufferFeatures.
        caps.supports2DArrayTextures = !gl.isVivante && (Desktop(level) || ES3Plus(level));
        caps.supportsCubemapArrayTextures = Range(level, 7, 12) || ext("GL_ARB_texture_cube_map_array");
        gl.hasCopyImage = SupportsCopyImage(api, level, clamped);
        caps.hasHalfFloatFiltering =
            level != 1 || AnyExtension(api, {"GL_OES_texture_half_float_linear", "GL_ARB_texture_float"});
        caps.hasFloatFiltering =
            Desktop(level) || AnyExtension(api, {"GL_OES_texture_float_linear", "GL_ARB_texture_float"});
        caps.isDesktopClassLevel = !ES(level);
        gl.isDesktopContext = IsDesktopGLContext(level);
        gl.hasSamplerObjects = Range(level, 6, 12) || ES3Plus(level) || ext("GL_ARB_sampler_objects");
        gl.hasInternalFormatQuery = Range(level, 10, 12) || ext("GL_ARB_internalformat_query2");
        // Both fields get the same value, at most 32: a driver reporting 192 combined units is
        // recorded as 32, one reporting 16 stays at 16.
        caps.maxSimultaneousTextures = caps.maxTexUnits = Min(api.GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32);
        gl.hasVertexTextures = api.GetInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0 ? 1 : 0;
        caps.maxTextureSize = api.GetInteger(GL_MAX_TEXTURE_SIZE);
        caps.maxCubeMapSize = api.GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
        caps.maxTextureArraySlices = caps.supports2DArrayTextures ? api.GetInteger(GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;
        // The anisotropy limit may only be queried when one of the extensions exists, so 1,
        // meaning no anisotropic filtering, is the value otherwise and hasAnisoFilter becomes
        // false.
        caps.maxAnisotropy = 1;
        if (anyExt({"GL_EXT_texture_filter_anisotropic", "WEBKIT_EXT_texture_filter_anisotropic"}))
            caps.maxAnisotropy = api.GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT);
        caps.hasAnisoFilter = caps.maxAnisotropy > 1;
        // Either the five lowest bits are all set or none is: copy support is all or nothing here,
        // following hasCopyImage.
        caps.copyTextureSupport = gl.hasCopyImage ? 31 : 0;
    }

    // The back buffer, depth and stencil, framebuffer blits and draw buffers.
    void FramebufferFeatures()
    {
        gl.backBufferFormat = 0;
        // GetFramebufferBits reads hasMultiSample and hasNVCoverageSample, which DrawFeatures
        // sets, so this method has to run after it. Only an ES framebuffer with 5, 6 and 5 colour
        // bits changes the format from 0 to 4.
        if (ES(level))
        {
            GLFramebufferBits bits;
            GetFramebufferBits(api, caps, bits);
            if (bits.bits[0] == 5 && bits.bits[1] == 6 && bits.bits[2] == 5)
                gl.backBufferFormat = 4;
        }
        caps.hasAutoMipmapGeneration = true;
        // Both inputs come from TextureFeatures, which therefore has to run first.
        caps.supports3DRenderTextures = caps.has3DTexture && caps.supports2DArrayTextures;
        // The flag is true when the ability is missing, and it also takes stencil away from depth
        // textures a few lines down.
        gl.adrenoNoDepthCubemap = level == 1 && gl.isAdreno && !api.HasExtension("GL_OES_depth_texture_cube_map");
        caps.supportsDepthTextures = SupportsDepthTextures(api, level);
        gl.hasPackedDepthStencil =
            Desktop(level) || ES3Plus(level) ||
            (level == 1 && AnyExtension(api, {"GL_OES_packed_depth_stencil", "GL_EXT_packed_depth_stencil"}));
        caps.depthTextureHasStencil =
            caps.supportsDepthTextures && !gl.adrenoNoDepthCubemap && gl.hasPackedDepthStencil;
        gl.hasInvalidateFramebuffer = Range(level, 10, 12) || ES3Plus(level) ||
                                      anyExt({"GL_ARB_invalidate_subdata", "GL_EXT_discard_framebuffer"});
        gl.hasFramebufferBlit = SupportsFramebufferBlit(api, level, clamped);
        gl.hasMultisampleResolve = gl.hasFramebufferBlit || api.HasExtension("GL_APPLE_framebuffer_multisample");
        gl.hasBlitScaledResolve = ext("GL_EXT_framebuffer_multisample_blit_scaled");
        // Another negative flag. On desktop levels it is set when the extension is absent, and
        // also for two GPU families even when they report the extension.
        gl.lacksES2Compatibility =
            Desktop(level) && (!api.HasExtension("GL_ARB_ES2_compatibility") || gl.isIntel || gl.isAMD);
        gl.hasDrawBuffers = SupportsMultipleRenderTargets(api, level);
        gl.hasDepth24 = level != 1 || api.HasExtension("GL_OES_depth24");
        if (!gl.hasDrawBuffers)
            caps.maxMRTs = 1;
        else
        {
            // Keeps the count between 1 and 8, so 16 reported attachments give 8 and a query that
            // returns 0 still leaves one usable target.
            const int attachments = api.GetInteger(GL_MAX_COLOR_ATTACHMENTS);
            caps.maxMRTs = attachments < 1 ? 1 : Min(attachments, 8);
        }
        caps.npotRenderTextureSupport = caps.npot;
        caps.isES2Level = level == 1;
        caps.isDesktopLevel = Desktop(level);
        gl.hasReadFormatQuery =
            ES(level) || (Range(level, 8, 12) && !gl.isIntel) || (ext("GL_ARB_ES2_compatibility") && !gl.isIntel);
        gl.clearBackBufferOnPresent = false;
        // TestRenderTextureFormat passes this value to glFramebufferTexture2D. It depends on
        // hasMultisampleResolve, assigned above, and on the family flag.
        gl.framebufferAttachTarget = gl.hasMultisampleResolve && gl.isVivante ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
        gl.hasClearDepthf = Range(level, 8, 12) || ES(level) || ext("GL_ARB_ES2_compatibility");
        caps.maxRenderTextureSize = api.GetInteger(GL_MAX_RENDERBUFFER_SIZE);
    }

    // Shadow comparison, depth and render textures and their sample counts.
    void RenderTextureFeatures()
    {
        caps.supportsShadowCompare = level != 1;
        // On level 1 this repeats the result FramebufferFeatures found for depth textures, so that
        // method has to run earlier. The native depth, depth binding and raw shadow sampling flags
        // all follow from it.
        caps.supportsDepthRenderTextures = level == 1 ? caps.supportsDepthTextures : true;
        // Render textures: mips and cube faces as framebuffer attachments beyond
        // ES 2.0; multisampled surfaces are resolved into textures of their own;
        // sample counts up to GL_MAX_SAMPLES.
        caps.hasRenderToMipmaps = caps.hasRenderTo3DMipmaps = level != 1;
        caps.hasRenderToCubemap = true;
        caps.hasNativeDepthTexture = caps.supportsDepthRenderTextures;
        caps.hasNativeShadowMap = caps.supportsShadowCompare;
        caps.canSampleMultisampledSurfaces = false;
        caps.canBindDepthSurfaceAsTexture = caps.supportsDepthRenderTextures;
        {
            // Bit n stands for n samples, and bit 1 is set in every case. The loop adds the powers
            // of two up to 8 that the driver allows: a limit of 4 gives 2 + 4 + 16 = 22, and a
            // limit of 6 gives the same, since 8 exceeds it.
            uint32_t mask = 1u << 1;
            const int maxSamples = caps.hasMultiSample ? gl.maxSamples : 1;
            for (int samples = 2; samples <= 8 && samples <= maxSamples; samples *= 2)
                mask |= 1u << samples;
            for (int i = 0; i < kGraphicsCapsRenderTextureFormatCount; ++i)
                caps.renderTextureSampleMask[i] = caps.renderTextureSampleMaskSRGB[i] = mask;
            for (uint32_t& depthMask : caps.depthSampleMask)
                depthMask = mask;
        }
    }

    // Buffer mapping and copies, vertex arrays, precision and the tier.
    void BufferAndShaderFeatures()
    {
        gl.hasMapBuffer = Desktop(level) || anyExt({"GL_OES_mapbuffer", "GL_ARB_vertex_buffer_object"});
        gl.hasMapBufferRange = gl.hasMapBufferRangeWrite =
            Desktop(level) || ES3Plus(level) || anyExt({"GL_EXT_map_buffer_range", "GL_ARB_map_buffer_range"});
        gl.hasCopyBuffer = Desktop(level) || ES3Plus(level) || ext("GL_ARB_copy_buffer");
        caps.hasHalfFloatVertices = Desktop(level) || ES3Plus(level) || ext("GL_OES_vertex_half_float");
        gl.hasVertexArrayObjects = Desktop(level) || level == 3 || level == 4 ||
                                   AnyExtension(api, {"GL_ARB_vertex_array_object", "GL_OES_vertex_array_object"});
        caps.rawShadowDepthSampling = caps.supportsDepthRenderTextures;
        // Tier 2 for desktop levels, 1 for ES and 0 for the old mobile GPUs, which IsOldMobileGPU
        // recognises only on ES 2.0.
        caps.activeTier = ES(level) ? (gl.isOldMobileGPU ? 0 : 1) : 2;
        gl.hasES3Compatibility = Desktop(level) && api.HasExtension("GL_ARB_ES3_compatibility");
        gl.hasES31Compatibility = Desktop(level) && api.HasExtension("GL_ARB_ES3_1_compatibility");
        // High precision is optional in ES 2.0 fragment shaders, so only level 1 asks the driver.
        // If the query function was not loaded, the answer stays true.
        gl.hasHighpFragmentFloat = true;
        if (level == 1 && api.glGetShaderPrecisionFormat != nullptr)
        {
            GLint range[2] = {0, 0};
            GLint precision = 0;
            api.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
            // A driver without the format reports zero for both range ends and for the precision,
            // so one nonzero value is enough to prove support.
            gl.hasHighpFragmentFloat = range[0] != 0 || range[1] != 0 || precision != 0;
        }
        caps.isGLESLevel = ES(level);
        gl.hasShaderTextureLod = level != 1 || api.HasExtension("GL_EXT_shader_texture_lod");
        gl.hasFenceSync = Desktop(level) || ES3Plus(level);
        gl.hasMultiview = api.HasExtension("GL_OVR_multiview");
        gl.isVivanteWorkaround = gl.isVivante;
    }

    // Program kinds and binaries, shader stages, uniforms, instancing and attributes.
    void ProgramFeatures()
    {
        // Resetting the count first lets the list be rebuilt without old entries. The kinds are
        // appended from the basic one to the more demanding ones: a desktop level 9 gives 6, 7,
        // level 11 gives 6, 7, 8, and level 4 gives 4, 3, 2.
        gl.programKindCount = 0;
        const auto addKind = [this](int kind) { gl.programKinds[gl.programKindCount++] = kind; };
        if (Desktop(level))
        {
            addKind(6);
            if (Range(level, 8, 12))
                addKind(7);
            if (Range(level, 10, 12))
                addKind(8);
        }
        else if (level == 1)
            addKind(5);
        else if (ES3Plus(level))
        {
            addKind(4);
            if (level == 3 || level == 4)
                addKind(3);
            if (level == 4)
                addKind(2);
        }

        gl.hasProgramBinary = SupportsProgramBinary(api, level, clamped, caps);
        gl.useProgramBinaryHint =
            SupportsProgramBinary(api, level, clamped, caps) &&
            (Range(level, 8, 12) || ES3Plus(level) || api.HasExtension("GL_ARB_get_program_binary"));
        gl.hasGeometryShaders = SupportsGeometryShaders(api, level, clamped);
        gl.hasProgramPointSize = Desktop(level) || ES3Plus(level);
        gl.hasTessellation = SupportsTessellation(api, level, clamped);
        gl.maxTransformFeedbackBuffers = GetTransformFeedbackBufferCount(api, level);
        caps.hasStreamOutput = false;
        // ES 2.0 states this limit in vectors of four components, so it is multiplied to match the
        // unit of the other query: 256 vectors become 1024 components.
        gl.maxVertexUniformComponents = level == 1 ? api.GetInteger(GL_MAX_VERTEX_UNIFORM_VECTORS) * 4
                                                   : api.GetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
        gl.hasUniformBuffers = Desktop(level) || ES3Plus(level) || ext("GL_ARB_uniform_buffer_object");
        // The two limits are only written when uniform buffers exist, so readers must check the
        // flag first. The binding count is held to 64.
        if (gl.hasUniformBuffers)
        {
            gl.maxUniformBlockSize = api.GetInteger(GL_MAX_UNIFORM_BLOCK_SIZE);
            gl.maxUniformBufferBindings = Min(api.GetInteger(GL_MAX_UNIFORM_BUFFER_BINDINGS), 64);
        }
        // Instancing is reported only together with uniform buffers, so hasUniformBuffers must
        // already be set. Desktop levels also have to lie in the range 8 to 12, while ES levels
        // have no such extra condition.
        caps.hasInstancing =
            SupportsInstancing(api, level, clamped) && gl.hasUniformBuffers && (!Desktop(level) || Range(level, 8, 12));
        // Never more than 15, so a driver offering the common 16 attributes has one left unused.
        gl.maxVertexAttribs = Min(api.GetInteger(GL_MAX_VERTEX_ATTRIBS), 15);
        gl.useRealBufferTargets = gl.isMali;
    }

    // Blending, polygon modes, timer queries, clip distances and stereo.
    void BlendAndQueryFeatures()
    {
        caps.hasSeparateAlphaBlend = true;
        caps.hasSeparateMRTBlend =
            Range(level, 7, 12) || ((level == 5 || level == 6) && api.HasExtension("GL_ARB_draw_buffers_blend"));
        caps.hasBlendEquation = true;
        caps.hasBlendMinMax = level != 1 || api.HasExtension("GL_EXT_blend_minmax");
        // Level 4 may use the extension even when clamped; the coherent variant below has no such
        // exception and is off whenever clamping is on.
        caps.hasBlendAdvanced = (!clamped || level == 4) &&
                                AnyExtension(api, {"GL_KHR_blend_equation_advanced", "GL_NV_blend_equation_advanced"});
        caps.hasBlendAdvancedCoherent =
            anyExt({"GL_KHR_blend_equation_advanced_coherent", "GL_NV_blend_equation_advanced_coherent"});
        gl.hasPolygonMode = Desktop(level);
        caps.hasTimerQuery = SupportsTimerQuery(api, level, clamped, caps);
        gl.hasDisjointTimerQuery = SupportsDisjointTimerQuery(api, clamped, caps);
        gl.hasClipDistance = Desktop(level) || ext("GL_EXT_clip_cull_distance");
        caps.stereoRenderingKind = Desktop(level) ? 1 : (api.HasExtension("GL_OVR_multiview") ? 3 : 0);
        gl.hasRenderToMipLevel = true;
    }
};

// Runs the topics in dependency order. FramebufferFeatures needs results of the first two,
// RenderTextureFeatures needs sample counts from DrawFeatures and depth support from
// FramebufferFeatures, so a new topic belongs after those it reads.
void FillFeatures(GLApi& api, GraphicsCaps& caps, GLContextLevel level)
{
    FeatureFill fill{api, caps, caps.gl, level, caps.gl.forceClamped};
    fill.DrawFeatures();
    fill.TextureFeatures();
    fill.FramebufferFeatures();
    fill.RenderTextureFeatures();
    fill.BufferAndShaderFeatures();
    fill.ProgramFeatures();
    fill.BlendAndQueryFeatures();
}

// Fills the table of texture formats that can be sampled, indexed by format number, and the one
// for random writes. It needs swizzleSupport and hasComputeShaders, so it runs after FillFeatures.
// Indices not named here, such as 0, 23, 28 and 29, keep the value they had on entry.
void FillTextureFormats(const GLApi& api, GraphicsCaps& caps, GLContextLevel level)
{
    const GLCapsRecord& gl = caps.gl;
    const bool clamped = gl.forceClamped;
    const auto anyExt = [&](std::initializer_list<const char*> names) { return !clamped && AnyExtension(api, names); };
    const bool s3tc = SupportsS3TC(api, level, clamped);
    const bool rgtc = Desktop(level) || anyExt({"GL_ARB_texture_compression_rgtc", "GL_EXT_texture_compression_rgtc"});
    const bool bptc = Range(level, 9, 12) || anyExt({"GL_ARB_texture_compression_bptc"});
    const bool pvrtc =
        !clamped && AnyExtension(api, {"GL_IMG_texture_compression_pvrtc", "WEBGL_compressed_texture_pvrtc"});
    const bool atc = !clamped && AnyExtension(api, {"GL_AMD_compressed_ATC_texture", "GL_ATI_texture_compression_atitc",
                                                    "WEBGL_compressed_texture_atc"});
    // As with advanced blending, level 4 still consults the extension list when clamped.
    const bool astc = (!clamped || level == 4) &&
                      AnyExtension(api, {"GL_KHR_texture_compression_astc_ldr", "WEBGL_compressed_texture_astc_ldr"});
    const bool etc2 = SupportsETC2(api, level, clamped, caps);
    // ETC2 decoders also read ETC1 data, so ETC2 support is enough even without an ETC1 extension.
    const bool etc1 = anyExt({"GL_OES_compressed_ETC1_RGB8_texture", "WEBGL_compressed_texture_etc1"}) || etc2;
    const bool rg = Desktop(level) || ES3Plus(level) || anyExt({"GL_EXT_texture_rg", "GL_ARB_texture_rg"});
    const bool floats = Desktop(level) || ES3Plus(level) || anyExt({"GL_OES_texture_float", "GL_ARB_texture_float"});
    const bool halfs =
        Desktop(level) || ES3Plus(level) || anyExt({"GL_OES_texture_half_float", "GL_ARB_texture_float"});
    const bool norm16 = !ES(level) || api.HasExtension("GL_EXT_texture_norm16");

    bool* s = caps.supportsTextureFormat;
    for (int f : {1, 3, 4, 7, 13, 21})
        s[f] = true;
    for (int f : {2, 5, 6})
        s[f] = false;
    s[8] = Desktop(level);
    // This format needs full swizzle support, value 2, besides 16-bit normalised textures; format
    // 14 below accepts any nonzero swizzle support.
    s[9] = norm16 && gl.swizzleSupport == 2;
    s[10] = s[11] = s[12] = s3tc;
    s[14] = gl.swizzleSupport != 0;
    s[15] = s[16] = rg && halfs;
    s[17] = halfs;
    s[18] = s[19] = rg && floats;
    s[20] = floats;
    s[22] = level != 1;
    s[24] = s[25] = bptc;
    s[26] = s[27] = rgtc;
    for (int f = 30; f <= 33; ++f)
        s[f] = pvrtc;
    s[34] = etc1;
    s[35] = s[36] = atc;
    for (int f = 41; f <= 47; ++f)
        s[f] = etc2;
    for (int f = 48; f <= 59; ++f)
        s[f] = astc;

    // Unlike the sampling table, this one is cleared completely first, so without compute shaders
    // no format accepts random writes. Desktop levels then add six formats to the set shared with
    // ES.
    for (bool& flag : caps.supportsRandomWriteFormat)
        flag = false;
    if (caps.hasComputeShaders)
    {
        for (int f : {0, 2, 11, 14, 17, 19})
            caps.supportsRandomWriteFormat[f] = true;
        if (Desktop(level))
            for (int f : {8, 12, 13, 15, 16, 18})
                caps.supportsRandomWriteFormat[f] = true;
    }
}
} // namespace

// Returns megabytes, or 0 when neither memory extension is present. The drivers report kilobytes,
// hence the shift by 10: 2097152 becomes 2048. Negative answers are raised to 0 before shifting.
int QueryVideoMemoryMB(const GLApi& api)
{
    constexpr GLenum kDedicatedVideoMemoryNVX = 0x9047; // kilobytes
    constexpr GLenum kTextureFreeMemoryATI = 0x87FC;    // four values, the first the free kilobytes
    if (api.HasExtension("GL_NVX_gpu_memory_info"))
        return std::max(api.GetInteger(kDedicatedVideoMemoryNVX), 0) >> 10;
    if (api.HasExtension("GL_ATI_meminfo") && api.glGetIntegerv != nullptr)
    {
        // This query writes four integers, so it needs an array of that size; a single variable
        // would be overrun.
        GLint values[4] = {0, 0, 0, 0};
        api.glGetIntegerv(kTextureFreeMemoryATI, values);
        return std::max(values[0], 0) >> 10;
    }
    return 0;
}

// Returns the lower of the requested level and the highest one the version allows, so it can lower
// a request but never raise it. The two halves treat levels below kGLContextLevelCore32 and the
// core levels separately, because the same version number means different things for each.
GLContextLevel ClampContextLevelToVersion(GLContextLevel level, int major, int minor)
{
    GLContextLevel bound;
    // Version 2 allows level 1 and version 3.0 allows level 2. Any other version gives 12, above
    // every level in this branch, so the request passes unchanged.
    if (level < kGLContextLevelCore32)
        bound = major == 2 ? 1 : (major == 3 && minor == 0) ? 2 : 12;
    else if (major == 3 && minor <= 2)
        bound = 5;
    else if (major == 3)
        bound = 6;
    else if (major == 4)
        bound = minor + 7 < 12 ? minor + 7 : 12;
    else
        bound = 12;
    return level < bound ? level : bound;
}

// Each id is read on its own, so one can be 0 while the other is valid.
void GetPrimaryDisplayAdapterIds(int* vendorID, int* deviceID)
{
    // The first DRM card is the primary display adapter; its PCI ids.
    *vendorID = ReadHexFile("/sys/class/drm/card0/device/vendor");
    *deviceID = ReadHexFile("/sys/class/drm/card0/device/device");
}

// The names are matched as substrings, so a short entry covers a series: "Adreno (TM) 2" also
// matches "Adreno (TM) 225". Levels above ES 2.0 return false before any name is compared.
bool IsOldMobileGPU(GLContextLevel level, const GraphicsCaps& caps)
{
    if (level != kGLContextLevelES20)
        return false;
    for (const char* name : {"Mali-200", "Mali-300", "Mali-400", "Mali-450", "Mali-470", "PowerVR SGX", "Adreno (TM) 2",
                             "Tegra 3", "Tegra 4", "Vivante GC1000", "VideoCore IV", "Bluestacks"})
        if (Has(caps.rendererString, name))
            return true;
    return false;
}

// Slots 0 to 5 hold the colour, depth and stencil bits, 6 and 7 the multisample state, 8 and 9 the
// coverage samples. The last four remain 0 unless their capability is set, which keeps enums the
// context may not know out of the queries.
void GetFramebufferBits(const GLApi& api, const GraphicsCaps& caps, GLFramebufferBits& out)
{
    for (int& bit : out.bits)
        bit = 0;
    const GLenum names[6] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    for (int i = 0; i < 6; ++i)
        out.bits[i] = api.GetInteger(names[i]);
    if (caps.hasMultiSample)
    {
        out.bits[6] = api.GetInteger(GL_SAMPLES);
        out.bits[7] = api.GetInteger(GL_SAMPLE_BUFFERS);
    }
    if (caps.gl.hasNVCoverageSample)
    {
        out.bits[8] = api.GetInteger(GL_COVERAGE_SAMPLES_NV);
        out.bits[9] = api.GetInteger(GL_COVERAGE_BUFFERS_NV);
    }
}

// Needs a current context, because nearly every step queries the driver. After the first call the
// level variable holds the clamped level, and all later steps must use that one, not the level the
// caller asked for.
void InitializeGraphicsCapsGL(GLApi& api, GraphicsCaps& caps, GLContextLevel* level)
{
    FillLevelAndStrings(api, caps, level);
    FillFamily(caps, *level);
    caps.videoMemoryMB = float(QueryVideoMemoryMB(api));
    // The level test comes first so that GL_STEREO, which ES does not have, is queried on desktop
    // levels only.
    caps.hasStereoscopic3D = Desktop(*level) && api.GetInteger(GL_STEREO) == 1;
    FillFeatures(api, caps, *level);
    PrintDriverLines(api, caps);
    FillTextureFormats(api, caps, *level);
}

// Creates a small texture of the format, attaches it to a temporary framebuffer and asks the
// driver whether the result is complete. The caps must already hold framebufferAttachTarget. Both
// GL objects are deleted before returning, and the 2D texture binding of the active unit is left
// at 0.
bool TestRenderTextureFormat(GLApi& api, const GraphicsCaps& caps, int renderTextureFormat)
{
    const GLEnumTables& tables = api.GetEnumTables();
    const int row = tables.RenderTextureRow(renderTextureFormat, false);
    // A format without a table row, or a context without the needed functions, counts as
    // unsupported and makes no GL call.
    if (row <= 0 || api.glGenTextures == nullptr || api.glGenFramebuffers == nullptr)
        return false;
    const GLFormatRow& format = tables.RowRecord(row);

    GLuint texture = 0, framebuffer = 0;
    api.glGenTextures(1, &texture);
    api.glBindTexture(GL_TEXTURE_2D, texture);
    // The null pointer allocates storage without uploading pixels; the contents do not matter for
    // a completeness check.
    api.glTexImage2D(GL_TEXTURE_2D, 0, GLint(format.internalFormat), 16, 16, 0, format.format, format.type, nullptr);
    // The default minification filter expects mipmaps, which this single-level texture lacks.
    // Nearest filtering makes it complete without them.
    api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);

    const GLenum drawTarget = tables.Target(0);
    const GLenum bindingQuery =
        drawTarget == GL_DRAW_FRAMEBUFFER ? GL_DRAW_FRAMEBUFFER_BINDING : GL_FRAMEBUFFER_BINDING;
    const GLint previous = api.GetInteger(bindingQuery);
    api.glGenFramebuffers(1, &framebuffer);
    api.glBindFramebuffer(drawTarget, framebuffer);
    api.glFramebufferTexture2D(GLenum(caps.gl.framebufferAttachTarget), GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture,
                               0);
    const bool complete = api.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    api.glBindFramebuffer(drawTarget, GLuint(previous));
    api.glBindFramebuffer(drawTarget, 0);
    api.glBindTexture(GL_TEXTURE_2D, 0);
    api.glDeleteTextures(1, &texture);
    api.glDeleteFramebuffers(1, &framebuffer);
    return complete;
}

// Fills the render texture table from the finished caps record, so it has to follow
// InitializeGraphicsCapsGL. Most formats must pass a level or extension test and then a real
// probe; the order of the && operands keeps the probe from running when the first test already
// fails.
void DetectRenderTextureFormats(GLApi& api, GraphicsCaps& caps)
{
    const GLContextLevel level = caps.gl.level;
    const bool clamped = caps.gl.forceClamped;
    const auto anyExt = [&](std::initializer_list<const char*> names) { return !clamped && AnyExtension(api, names); };
    const bool rg = Desktop(level) || ES3Plus(level) || anyExt({"GL_EXT_texture_rg", "GL_ARB_texture_rg"});
    const bool halfColor =
        Desktop(level) || ES3Plus(level) || anyExt({"GL_EXT_color_buffer_half_float", "GL_ARB_texture_float"});
    const bool floatColor = SupportsFloatRenderTargets(api, level, clamped);
    // The two APPLE extensions count only as a pair, while the EXT one is enough by itself.
    const bool packedFloat = Desktop(level) || ES3Plus(level) ||
                             (!clamped && ((api.HasExtension("GL_APPLE_color_buffer_packed_float") &&
                                            api.HasExtension("GL_APPLE_texture_packed_float")) ||
                                           api.HasExtension("GL_EXT_packed_float")));
    const bool tenBit = level != 1 || api.HasExtension("GL_EXT_texture_type_2_10_10_10_REV");
    const auto test = [&](int format) { return TestRenderTextureFormat(api, caps, format); };

    bool* s = caps.supportsRenderTextureFormat;
    // Clearing all 24 entries first means that formats not handled below, 7, 9, 20 and 21, are
    // reported as unsupported.
    for (int f = 0; f < 24; ++f)
        s[f] = false;
    s[0] = true;
    // These two copy results from FramebufferFeatures and RenderTextureFeatures instead of
    // probing, since the probe attaches its texture as a colour target and would not suit depth
    // formats.
    s[1] = caps.supportsDepthTextures;
    s[3] = caps.supportsShadowCompare;
    for (int f : {4, 5, 6})
        s[f] = test(f);
    for (int f : {14, 12})
        s[f] = rg && floatColor && test(f);
    s[11] = floatColor && test(11);
    for (int f : {15, 13})
        s[f] = rg && halfColor && test(f);
    s[2] = halfColor && test(2);
    s[8] = tenBit && test(8);
    for (int f : {17, 18, 19})
        s[f] = level != 1 && test(f);
    // Formats 16, 10 and 23 are decided by level and extensions alone, without a framebuffer
    // probe.
    s[16] = rg;
    s[10] = s[23] = Desktop(level) || api.HasExtension("GL_EXT_texture_norm16");
    s[22] = packedFloat && test(22);
}
