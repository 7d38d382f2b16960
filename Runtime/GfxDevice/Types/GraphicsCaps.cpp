/*
 * Keeps the process-wide capability record and draws conclusions from the values a device has
 * written into it. The device fills in the raw values first; the derived render-path flags are
 * then computed from them and the ready callbacks run. The requirements check only reads the
 * record and answers with a message, empty when nothing stands in the way.
 */
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"

#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/Shell/System/SystemInfo.h"

GraphicsCaps& GetGraphicsCaps()
{
    // Constructed on the first call, which C++ makes thread-safe; later writes to the fields get
    // no locking from this.
    static GraphicsCaps s_Caps;
    return s_Caps;
}

void GraphicsCaps::UpdateDerivedCaps()
{
    const int memoryMB = physicalMemoryQuery != nullptr ? physicalMemoryQuery() : GetPhysicalMemoryMB();
    // A memory size of 0 means unknown and passes; 449 MiB fails and 450 passes.
    hasDeferredLighting = shaderLevel >= 30 && supportsDepthTextures && (memoryMB == 0 || memoryMB >= 450);
    // Builds on the flag set just above, so the order matters: with maxMRTs at 3, deferred
    // lighting can be on while deferred shading stays off.
    hasDeferredShading = hasDeferredLighting && maxMRTs >= 4;
    // Runs last so that callbacks see both flags up to date; every further call of this method
    // invokes them again.
    GetGlobalCallbacks().graphicsCapsReady.Invoke();
}

String GraphicsCaps::CheckRequirements(int32_t apiKind) const
{
    const char* gpu = rendererString.CStr();
    if (!hasSRGB && GetActiveColorSpace() == 1 && apiKind != kGfxApiNull)
        return FormatString("Your GPU (%s) or driver doesn't support linear rendering", gpu);
    // Packs the version into one comparable number: 3.1 becomes 31, which passes the test for 30
    // and the one for 31.
    const int version = gl.glMajorVersion * 10 + gl.glMinorVersion;
    if (apiKind == kGfxApiOpenGLES2 || apiKind == kGfxApiOpenGLES3)
    {
        if (requestedGLESLevel == 1 && version < 20)
            return FormatString(
                "OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", gpu,
                gl.glMajorVersion, gl.glMinorVersion);
        // Has to come before the test for 30, which 0 would also meet, giving a message about
        // OpenGL 0.0.
        if (requestedGLESLevel == 2 && version == 0)
            return FormatString("Your GPU (%s) or driver doesn't support OpenGL ES 3", gpu);
        if (requestedGLESLevel == 2 && version < 30)
            return FormatString(
                "OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", gpu,
                gl.glMajorVersion, gl.glMinorVersion);
        if ((requestedGLESLevel == 3 || requestedGLESLevel == 4) && version < 31)
            return FormatString(
                "OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", gpu,
                gl.glMajorVersion, gl.glMinorVersion);
        return String();
    }
    if (apiKind == kGfxApiOpenGLCore)
    {
        if (version < 32)
            return FormatString("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i",
                                gpu, gl.glMajorVersion, gl.glMinorVersion);
        return String();
    }
    if (apiKind == kGfxApiD3D9)
    {
        // The low 16 bits hold the major version in the high byte and the minor in the low one:
        // 0xFFFE0300 gives 0x300, Shader Model 3.0.
        const uint32_t vs = d3d9.vertexShaderVersion & 0xFFFF;
        const uint32_t ps = d3d9.pixelShaderVersion & 0xFFFF;
        // A device without hardware vertex shaders (0) is accepted.
        if ((vs != 0 && vs < 0x200) || ps < 0x200)
            return FormatString(
                "DirectX9 GPU (Shader Model 2.0) is required.\r\nYour GPU (%s)\r\nonly supports Shader Model %i.%i",
                gpu, static_cast<int>(ps >> 8), static_cast<int>(ps & 0xFF));
        if (!hasRenderToTexture)
            return FormatString(
                "Render-to-texture GPU support is required.\r\nYour GPU (%s)\r\nseems to not support it", gpu);
        if ((d3d9.srcBlendCaps & D3D9CapsRecord::kBlendSrcColor) == 0 ||
            (d3d9.destBlendCaps & D3D9CapsRecord::kBlendDestColor) == 0)
            return FormatString("Blend operation SrcColor and DstColor support is required.\r\nYour GPU (%s)\r\nseems "
                                "to not support it",
                                gpu);
        if ((d3d9.stencilCaps & D3D9CapsRecord::kStencilTwoSided) == 0)
            return FormatString(
                "Two-sided stencil buffer support is required.\r\nYour GPU (%s)\r\nseems to not support it", gpu);
    }
    return String();
}

void GraphicsCaps::ClearDescriptionStrings()
{
    // CheckRequirements prints this string, so a message made after the clearing names no GPU.
    rendererString = String();
    vendorString = String();
    driverVersionString = String();
    fixedVersionString = String();
    driverLibraryString = String();
}
