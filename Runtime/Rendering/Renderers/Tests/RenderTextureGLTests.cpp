// A render texture made and rendered into on the OpenGL device (Mesa's
// llvmpipe through surfaceless EGL), in a child process of its own.

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GLContextPlatform.h"
#include "Runtime/Rendering/Renderers/RenderTexture.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

// The child-process runner of the OpenGL device tests, shared rather than copied.
#include "Runtime/GfxDevice/opengles/Tests/GLTestProcess.cpp"

namespace
{
TEST(RenderTextureGLChild, DISABLED_Scenario)
{
    SetupGLChildCommandLine();
    GLContextPlatform* platform = CreateEGLContextPlatform();
    ASSERT_NE(platform, nullptr);
    SetGLContextPlatform(platform);
    ResetGfxDeviceSelection();
    CreateGfxResourceIdMap();
    GfxDevice* device = CreateGfxDeviceGLES(kGfxApiOpenGLCore);
    ASSERT_NE(device, nullptr);
    SetGfxDeviceForThread(device);
    {
        RenderTexture* texture = Object::Produce<RenderTexture>();
        texture->SetWidth(8);
        texture->SetHeight(4);
        texture->OnCreatedOrLoaded(kAwakeModeDefault);
        ReportGLChildValue("created", texture->Create());
        ReportGLChildValue("bound", RenderTexture::SetActive(texture));
        ReportGLChildValue("activeIsTexture", RenderTexture::GetActive(0) == texture);
        RectInt viewport;
        device->GetViewport(&viewport);
        ReportGLChildValue("viewport", std::to_string(viewport.width) + "x" + std::to_string(viewport.height));
        device->BeginFrame();
        const ColorRGBA color(0.0f, 1.0f, 0.0f, 1.0f);
        device->Clear(1, &color, 1.0f, 0);
        std::vector<uint8_t> pixels(8 * 4 * 4);
        GfxImageDestination image{pixels.data(), 8, 4, 32, 4};
        ReportGLChildValue("readback", device->ReadbackImage(&image, 0, 0, 8, 4, 0, 0));
        ReportGLChildValue("pixel", std::to_string(pixels[0]) + "," + std::to_string(pixels[1]) + "," +
                                        std::to_string(pixels[2]) + "," + std::to_string(pixels[3]));
        device->EndFrame();
        ReportGLChildValue("bytes", device->GetRenderTextureBytes());
        DestroyObjectInstance(texture);
        ReportGLChildValue("bytesAfter", device->GetRenderTextureBytes());
        ReportGLChildValue("activeAfter", RenderTexture::GetActive(0) == nullptr);
    }
    SetGfxDeviceForThread(nullptr);
    DeleteGfxDevice(device);
    DestroyGfxResourceIdMap();
    SetGLContextPlatform(nullptr);
    DestroyGLContextPlatform(platform);
}

TEST(RenderTextureGL, CreatesAndRendersIntoARenderTexture)
{
    const GLChildResult result =
        RunGLChildTest("RenderTextureGLChild.DISABLED_Scenario", {"EGL_PLATFORM=surfaceless", "SORVI_GL_ARGS="});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.Get("created"), "1") << result.output;
    EXPECT_EQ(result.Get("bound"), "1");
    EXPECT_EQ(result.Get("activeIsTexture"), "1");
    EXPECT_EQ(result.Get("viewport"), "8x4");
    EXPECT_EQ(result.Get("readback"), "1");
    EXPECT_EQ(result.Get("pixel"), "0,255,0,255");
    EXPECT_EQ(result.GetInt("bytes"), 8 * 4 * 4 + 8 * 4 * 4);
    EXPECT_EQ(result.GetInt("bytesAfter"), 0);
    EXPECT_EQ(result.Get("activeAfter"), "1");
}
} // namespace
