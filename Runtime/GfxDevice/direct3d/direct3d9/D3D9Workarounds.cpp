/*
 * Turns adapter and driver identity into readable strings, and adjusts the graphics caps for
 * adapters and drivers with known limits. ApplyD3D9DriverWorkarounds edits caps that are already
 * filled in: it reads hasRESZ and videoMemoryMB, so both must be set before the call.
 */
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Workarounds.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Types/GpuVendorNames.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9Layer.h"

namespace
{
constexpr uint32_t kVendorNVIDIA = 0x10DE;
constexpr uint32_t kVendorATI = 0x1002;
// 6.14.10.9147, the last driver of the pre-GeForce6 full-screen AA fault.
constexpr uint32_t kBuggyAADriverHigh = 0x0006000E;
// Each 32-bit half packs two 16-bit parts: 0x000A is 10 and 0x23BB is 9147, as 0x0006 and 0x000E
// above are 6 and 14.
constexpr uint32_t kBuggyAADriverLow = 0x000A23BB;
constexpr float kMinimumVideoMemoryMB = 32.0f;
// The depth render-texture entry shadows and depth passes use.
constexpr int kDepthRenderTextureFormat = 1;
} // namespace

String D3D9VendorName(uint32_t vendorId)
{
    if (const char* name = FindGpuVendorName(vendorId))
        return String(name);
    // An id of 0x1234 without a known name reads "Unknown (ID=1234)".
    return FormatString("Unknown (ID=%x)", vendorId);
}

String FormatD3D9DriverString(const char* driver, uint64_t version)
{
    // Four 16-bit fields from the top down: 0x0006000E000A23BB gives 6.14.10.9147. The casts to
    // int match the %i arguments.
    return FormatString("%s %i.%i.%i.%i", driver, static_cast<int>((version >> 48) & 0xFFFF),
                        static_cast<int>((version >> 32) & 0xFFFF), static_cast<int>((version >> 16) & 0xFFFF),
                        static_cast<int>(version & 0xFFFF));
}

void ApplyD3D9DriverWorkarounds(GraphicsCaps& caps, uint32_t vendorId, uint64_t driverVersion,
                                uint32_t pixelShaderVersion)
{
    caps.d3d9.slowINTZ = false;
    // Shader versions carry the same high half and then major and minor bytes, so a plain
    // comparison orders them. Pass the value as the device caps report it: a bare 0x0300 would
    // count as below 3.0.
    if (vendorId == kVendorNVIDIA && pixelShaderVersion < D3DPS_VERSION(3, 0))
    {
        PrintfConsole("D3D: disabling render to cubemap on pre-GeForce6\n");
        caps.hasRenderToCubemap = false;
        PrintfConsole("D3D: disabling shadows on pre-GeForce6\n");
        caps.shadowMapFormatCapsB = false;
        caps.depthFormatCapsA = false;
        caps.d3d9.shadowMapFormatCapsA = false;
        // The render-texture table is a separate record of depth support, so it is cleared
        // together with the shadow caps.
        caps.supportsRenderTextureFormat[kDepthRenderTextureFormat] = false;
        const uint32_t high = static_cast<uint32_t>(driverVersion >> 32);
        const uint32_t low = static_cast<uint32_t>(driverVersion);
        // The low half counts only when the high halves are equal: 6.14.10.9147 is caught,
        // 6.14.10.9148 is not, and any 6.13 driver is.
        if (high < kBuggyAADriverHigh || (high == kBuggyAADriverHigh && low <= kBuggyAADriverLow))
        {
            PrintfConsole("D3D: disabling fullscreen AA (buggy pre-GeForce6 driver)\n");
            caps.d3d9.hasBuggyFullscreenAA = true;
        }
    }
    if (vendorId == kVendorATI && caps.d3d9.hasRESZ)
        caps.d3d9.slowINTZ = true;
    // A reported amount of 0 is raised to 32 as well.
    if (caps.videoMemoryMB < kMinimumVideoMemoryMB)
    {
        PrintfConsole("D3D: VRAM amount suspiciously low (less than 32MB)\n");
        caps.videoMemoryMB = kMinimumVideoMemoryMB;
    }
}
