/*
 * Feeds made-up adapter capabilities, vendor ids and driver versions to the Direct3D 9 driver
 * workarounds and checks both the changed capabilities and the exact text printed. The tests start
 * from capabilities with the relevant flags switched on, so a flag that a workaround clears is
 * visible. Apply changes the capabilities in place and returns what was printed meanwhile, an
 * empty string meaning that no workaround spoke up. The last test covers the vendor names and the
 * formatting of driver versions.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Workarounds.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9Layer.h"

namespace
{
constexpr uint32_t kNVIDIA = 0x10DE;
constexpr uint32_t kATI = 0x1002;

// Packs four 16-bit fields with the first one highest, so whole versions compare as plain
// integers. A field above 65535 would spill into its neighbour. 6.14.10.9147 becomes
// 0x0006000E000A23BB.
uint64_t DriverVersion(uint64_t a, uint64_t b, uint64_t c, uint64_t d)
{
    return (a << 48) | (b << 32) | (c << 16) | d;
}

// Caps as the format checks left them on a capable adapter.
GraphicsCaps CheckedCaps()
{
    GraphicsCaps caps;
    caps.videoMemoryMB = 256.0f;
    caps.hasRenderToCubemap = true;
    caps.shadowMapFormatCapsB = true;
    caps.depthFormatCapsA = true;
    caps.d3d9.shadowMapFormatCapsA = true;
    caps.supportsRenderTextureFormat[1] = true;
    caps.d3d9.slowINTZ = true;
    return caps;
}

std::string Apply(GraphicsCaps& caps, uint32_t vendor, uint64_t driver, uint32_t pixelShader)
{
    testing::internal::CaptureStdout();
    ApplyD3D9DriverWorkarounds(caps, vendor, driver, pixelShader);
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}
} // namespace

TEST(D3D9Workarounds, PreGeForce6LosesCubemapTargetsShadowsAndOldDriversFullscreenAA)
{
    GraphicsCaps caps = CheckedCaps();
    const std::string printed = Apply(caps, kNVIDIA, DriverVersion(6, 14, 10, 9147), D3DPS_VERSION(2, 0));
    // The whole text is compared, so the order of the messages counts and an extra line would
    // fail.
    EXPECT_EQ(printed, "D3D: disabling render to cubemap on pre-GeForce6\n"
                       "D3D: disabling shadows on pre-GeForce6\n"
                       "D3D: disabling fullscreen AA (buggy pre-GeForce6 driver)\n");
    EXPECT_FALSE(caps.hasRenderToCubemap);
    EXPECT_FALSE(caps.shadowMapFormatCapsB);
    EXPECT_FALSE(caps.depthFormatCapsA);
    EXPECT_FALSE(caps.d3d9.shadowMapFormatCapsA);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[1]);
    EXPECT_TRUE(caps.d3d9.hasBuggyFullscreenAA);
    // CheckedCaps sets this flag, so false here shows that the workarounds decide it anew and do
    // not merely add to it.
    EXPECT_FALSE(caps.d3d9.slowINTZ);

    // The driver bound, either side, and a lower high part.
    const struct
    {
        uint64_t driver;
        bool buggy;
    } drivers[] = {{DriverVersion(6, 14, 10, 9148), false},
                   {DriverVersion(6, 14, 10, 9146), true},
                   {DriverVersion(6, 13, 99, 9999), true},
                   {DriverVersion(7, 14, 10, 1), false}};
    for (const auto& row : drivers)
    {
        GraphicsCaps other = CheckedCaps();
        Apply(other, kNVIDIA, row.driver, D3DPS_VERSION(2, 0));
        EXPECT_EQ(other.d3d9.hasBuggyFullscreenAA, row.buggy) << std::hex << row.driver;
    }
}

TEST(D3D9Workarounds, OtherAdaptersKeepTheirCapsAndATIsRESZMarksINTZSlow)
{
    // INTZ ends up slow in just one row, where the vendor is ATI, the pixel shader version is 2.0
    // and RESZ is present. The last row has the same shader version and RESZ with another vendor
    // and stays false.
    const struct
    {
        uint32_t vendor;
        uint32_t pixelShader;
        bool hasRESZ;
        bool slowINTZ;
    } cases[] = {{kNVIDIA, D3DPS_VERSION(3, 0), false, false},
                 {kATI, D3DPS_VERSION(2, 0), true, true},
                 {kATI, D3DPS_VERSION(3, 0), false, false},
                 {0x8086, D3DPS_VERSION(2, 0), true, false}};
    for (const auto& row : cases)
    {
        GraphicsCaps caps = CheckedCaps();
        caps.d3d9.hasRESZ = row.hasRESZ;
        // This driver version is below the NVIDIA bound, yet nothing may be printed: the version
        // alone does not trigger the workaround.
        EXPECT_EQ(Apply(caps, row.vendor, DriverVersion(6, 14, 10, 1), row.pixelShader), "") << row.vendor;
        EXPECT_TRUE(caps.hasRenderToCubemap);
        EXPECT_TRUE(caps.supportsRenderTextureFormat[1]);
        EXPECT_FALSE(caps.d3d9.hasBuggyFullscreenAA);
        EXPECT_EQ(caps.d3d9.slowINTZ, row.slowINTZ) << row.vendor;
    }
}

TEST(D3D9Workarounds, VideoMemoryBelow32MBIsTakenAs32)
{
    GraphicsCaps caps = CheckedCaps();
    caps.videoMemoryMB = 16.0f;
    EXPECT_EQ(Apply(caps, 0x8086, 0, D3DPS_VERSION(3, 0)), "D3D: VRAM amount suspiciously low (less than 32MB)\n");
    EXPECT_FLOAT_EQ(caps.videoMemoryMB, 32.0f);
    // Exactly 32 is the edge and must pass without a message.
    caps.videoMemoryMB = 32.0f;
    EXPECT_EQ(Apply(caps, 0x8086, 0, D3DPS_VERSION(3, 0)), "");
}

TEST(D3D9Workarounds, VendorNamesAndDriverStrings)
{
    EXPECT_EQ(std::string(D3D9VendorName(0x10DE).CStr()), "NVIDIA");
    EXPECT_EQ(std::string(D3D9VendorName(0).CStr()), "REFERENCE");
    EXPECT_EQ(std::string(D3D9VendorName(0x15AD).CStr()), "VMWare");
    // lavapipe's vendor is no PCI vendor of the table.
    EXPECT_EQ(std::string(D3D9VendorName(0x10005).CStr()), "Unknown (ID=10005)");
    // The version is split back into four 16-bit fields, the reverse of DriverVersion, so a bare 1
    // lands in the last field.
    EXPECT_EQ(std::string(FormatD3D9DriverString("libvkd3d.so.1", 1).CStr()), "libvkd3d.so.1 0.0.0.1");
    EXPECT_EQ(std::string(FormatD3D9DriverString("nv4_disp.dll", DriverVersion(6, 14, 10, 9147)).CStr()),
              "nv4_disp.dll 6.14.10.9147");
}
