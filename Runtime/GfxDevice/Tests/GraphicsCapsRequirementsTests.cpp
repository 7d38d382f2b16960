/*
 * Checks what GraphicsCaps::CheckRequirements reports for the graphics APIs and which deferred
 * paths UpdateDerivedCaps switches on. An empty message means that the requirements are met;
 * otherwise the text names the GPU and what it lacks. The tests fill a GraphicsCaps by hand and
 * compare whole messages, so a change of wording breaks them too. Colour space and memory size
 * come from small functions that the caps code calls back.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/ModuleSlots/Tests/ActiveColorSpaceTestSupport.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"

namespace
{
// Memory() takes no arguments, so each case passes its size through this variable, which has to be
// set before UpdateDerivedCaps runs.
int s_MemoryMB = 0;
int Memory()
{
    return s_MemoryMB;
}
int Linear()
{
    return 1;
}

// The renderer string is quoted in the expected messages, so the two must change together.
GraphicsCaps MakeCaps()
{
    GraphicsCaps caps;
    caps.rendererString = String("Test GPU");
    caps.hasSRGB = true;
    return caps;
}

TEST(GraphicsCapsRequirementsTest, MessagesPerApi)
{
    struct Case
    {
        int32_t api;
        int level, major, minor;
        const char* expected;
    };
    // The requested level picks the version asked for: with ES3, level 2 and GL 2.0 ask for 3.0,
    // while level 3 and GL 3.0 ask for 3.1. A major version of 0 at level 2 reports no support at
    // all, yet at level 5 it passes.
    const Case cases[] = {
        {kGfxApiOpenGLCore, 0, 3, 2, ""},
        {kGfxApiOpenGLCore, 0, 3, 1,
         "OpenGL 3.2 is required. Your GPU (Test GPU) or OpenGL drivers only supports OpenGL 3.1"},
        {kGfxApiOpenGLES3, 2, 0, 0, "Your GPU (Test GPU) or driver doesn't support OpenGL ES 3"},
        {kGfxApiOpenGLES3, 2, 2, 0,
         "OpenGL ES 3.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 2.0"},
        {kGfxApiOpenGLES2, 1, 1, 1,
         "OpenGL ES 2.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 1.1"},
        {kGfxApiOpenGLES3, 3, 3, 0,
         "OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGfxApiOpenGLES3, 5, 0, 0, ""},
        {kGfxApiD3D11, 0, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps = MakeCaps();
        caps.requestedGLESLevel = c.level;
        caps.gl.glMajorVersion = c.major;
        caps.gl.glMinorVersion = c.minor;
        EXPECT_STREQ(caps.CheckRequirements(c.api).CStr(), c.expected) << c.api << " " << c.level;
    }
}

TEST(GraphicsCapsRequirementsTest, Direct3D9Rules)
{
    GraphicsCaps caps = MakeCaps();
    caps.d3d9.vertexShaderVersion = 0;
    // Only the low 16 bits count: 0x0104 is reported as 1.4.
    caps.d3d9.pixelShaderVersion = 0xFFFF0104;
    EXPECT_STREQ(
        caps.CheckRequirements(kGfxApiD3D9).CStr(),
        "DirectX9 GPU (Shader Model 2.0) is required.\r\nYour GPU (Test GPU)\r\nonly supports Shader Model 1.4");
    // The rules are checked in a fixed order and the first failure is returned, so each cap set
    // from here on uncovers the next message.
    caps.d3d9.pixelShaderVersion = 0x200;
    EXPECT_STREQ(caps.CheckRequirements(kGfxApiD3D9).CStr(),
                 "Render-to-texture GPU support is required.\r\nYour GPU (Test GPU)\r\nseems to not support it");
    caps.hasRenderToTexture = true;
    // The source factor alone is not enough: the blend message stays until the destination factor
    // is set as well.
    caps.d3d9.srcBlendCaps = D3D9CapsRecord::kBlendSrcColor;
    EXPECT_STREQ(
        caps.CheckRequirements(kGfxApiD3D9).CStr(),
        "Blend operation SrcColor and DstColor support is required.\r\nYour GPU (Test GPU)\r\nseems to not support it");
    caps.d3d9.destBlendCaps = D3D9CapsRecord::kBlendDestColor;
    EXPECT_STREQ(caps.CheckRequirements(kGfxApiD3D9).CStr(),
                 "Two-sided stencil buffer support is required.\r\nYour GPU (Test GPU)\r\nseems to not support it");
    caps.d3d9.stencilCaps = D3D9CapsRecord::kStencilTwoSided;
    EXPECT_STREQ(caps.CheckRequirements(kGfxApiD3D9).CStr(), "");
    // Vertex shader version 0 passed just above, but a reported 1.1 is refused.
    caps.d3d9.vertexShaderVersion = 0x101;
    EXPECT_NE(caps.CheckRequirements(kGfxApiD3D9).Length(), 0u);
}

TEST(GraphicsCapsRequirementsTest, LinearRenderingNeedsSRGBExceptOnTheNullDevice)
{
    ScopedActiveColorSpaceQuery linear(&Linear);
    GraphicsCaps caps = MakeCaps();
    caps.hasSRGB = false;
    EXPECT_STREQ(caps.CheckRequirements(kGfxApiD3D11).CStr(),
                 "Your GPU (Test GPU) or driver doesn't support linear rendering");
    EXPECT_STREQ(caps.CheckRequirements(kGfxApiNull).CStr(), "");
}

TEST(GraphicsCapsRequirementsTest, DerivedRenderPaths)
{
    struct Case
    {
        int level;
        bool depth;
        int mrts;
        int memory;
        bool lighting, shading;
    };
    // With level 30 and depth textures, 450 MB is enough and 449 is not, while 0 does not count as
    // too little. Three render targets allow deferred lighting only; shading needs the fourth.
    // Level 29 or missing depth textures rule out both.
    const Case cases[] = {
        {30, true, 4, 449, false, false},  {30, true, 4, 0, true, true},       {30, true, 3, 450, true, false},
        {29, true, 4, 1000, false, false}, {30, false, 4, 1000, false, false},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.physicalMemoryQuery = &Memory;
        s_MemoryMB = c.memory;
        caps.shaderLevel = c.level;
        caps.supportsDepthTextures = c.depth;
        caps.maxMRTs = c.mrts;
        caps.UpdateDerivedCaps();
        EXPECT_EQ(caps.hasDeferredLighting, c.lighting) << c.memory;
        EXPECT_EQ(caps.hasDeferredShading, c.shading) << c.mrts;
    }
}
} // namespace
