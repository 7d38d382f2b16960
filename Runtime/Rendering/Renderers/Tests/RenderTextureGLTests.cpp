// A render texture made and rendered into on the OpenGL device (Mesa's
// llvmpipe through surfaceless EGL), in a child process of its own.

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Devices/VR/VRCameraInterface.h"
#include "Runtime/Devices/VR/VREyeTextures.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GLContextPlatform.h"
#include "Runtime/GfxDevice/opengles/GLFramebuffer.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Tests/GLChildDevice.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

// The child-process runner of the OpenGL device tests, shared rather than copied.
#include "Runtime/GfxDevice/opengles/Tests/GLTestProcess.cpp"

namespace
{
// The DISABLED_ prefix keeps googletest from running this in a normal pass. The parent test
// further down starts it by name in a child process and checks the values reported here.
TEST(RenderTextureGLChild, DISABLED_Scenario)
{
    SetupGLChildCommandLine();
    GLContextPlatform* platform = CreateEGLContextPlatform();
    ASSERT_NE(platform, nullptr);
    const ScopedSeamInstall<GLContextPlatform, ModuleInterfaceSeam> installedPlatform(GLContextPlatformSeam(),
                                                                                      platform);
    ResetGfxDeviceSelection();
    // The resource map is created before the device and destroyed after it, so it exists for the
    // device's whole life.
    CreateGfxResourceIdMap();
    GfxDevice* device = CreateGfxDeviceGLES(kGfxApiOpenGLCore);
    ASSERT_NE(device, nullptr);
    SetGfxDeviceForThread(device);
    {
        RenderTexture* texture = Object::Produce<RenderTexture>();
        texture->SetWidth(8);
        texture->SetHeight(4);
        // The size is set first because this call normalises the settings that Create then uses.
        texture->OnCreatedOrLoaded(kAwakeModeDefault);
        ReportGLChildValue("created", texture->Create());
        ReportGLChildValue("bound", RenderTexture::SetActive(texture));
        ReportGLChildValue("activeIsTexture", RenderTexture::GetActive(0) == texture);
        // No viewport is set by hand: binding the texture has to set it to the texture's 8x4.
        RectInt viewport;
        device->GetViewport(&viewport);
        ReportGLChildValue("viewport", std::to_string(viewport.width) + "x" + std::to_string(viewport.height));
        device->BeginFrame();
        const ColorRGBA color(0.0f, 1.0f, 0.0f, 1.0f);
        device->Clear(1, &color, 1.0f, 0);
        // Four bytes per pixel make a row of 8 pixels 32 bytes long and the whole image 128.
        std::vector<uint8_t> pixels(8 * 4 * 4);
        GfxImageDestination image{pixels.data(), 8, 4, 32, 4};
        ReportGLChildValue("readback", device->ReadbackImage(&image, 0, 0, 8, 4, 0, 0));
        ReportGLChildValue("pixel", std::to_string(pixels[0]) + "," + std::to_string(pixels[1]) + "," +
                                        std::to_string(pixels[2]) + "," + std::to_string(pixels[3]));
        device->EndFrame();
        ReportGLChildValue("bytes", device->GetRenderTextureBytes());
        // The texture is destroyed while it is still the active target. The two reports after it
        // check that its memory is no longer counted and that the active target was cleared and
        // does not dangle.
        DestroyObjectInstance(texture);
        ReportGLChildValue("bytesAfter", device->GetRenderTextureBytes());
        ReportGLChildValue("activeAfter", RenderTexture::GetActive(0) == nullptr);
    }
    // The thread lets go of the device before it is deleted, so nothing can reach it through the
    // thread's pointer afterwards.
    SetGfxDeviceForThread(nullptr);
    DeleteGfxDevice(device);
    DestroyGfxResourceIdMap();
    DestroyGLContextPlatform(platform);
}

RenderTexture* EyeTexture(const EyeTextureSet& set, int eye)
{
    // The texture field holds an instance ID in the form of a pointer, not an address. It is cast
    // back to a number and looked up, and must not be dereferenced.
    return ObjectCast<RenderTexture>(Object::FindByInstanceID(int32_t(reinterpret_cast<intptr_t>(set.texture[eye]))));
}

GLuint Renderbuffer(RenderSurfaceHandle surface)
{
    // OpenGL never uses 0 as the name of a renderbuffer, so it can stand for no surface. Callers
    // test for 0 before comparing two results, or two missing surfaces would count as shared. The
    // cast holds only for surfaces of the OpenGL device.
    return surface.IsValid() ? static_cast<GLRenderSurface*>(surface.object)->renderbuffer : 0;
}

// Two device stages of 4x anti-aliased eye textures, made as the VR layer
// makes them through the rendering area: the second stage's eyes render
// into the first stage's multisampled colour and depth surfaces.
TEST(RenderTextureGLChild, DISABLED_EyeStages)
{
    GLChildDevice child;
    GfxDevice* device = child.Get();
    ASSERT_NE(device, nullptr);
    // Both interfaces are kept because the install below replaces process-wide state, and they are
    // put back at the end of the test.
    VRRenderingInterface* previousRendering = VRRenderingSeam().Installed();
    VRCameraInterface* previousCamera = VRCameraSeam().Installed();
    InstallVRCameraAccess();
    {
        VREyeTextures textures;
        textures.requestedLayout = textures.supportedLayouts = kVRLayoutTwoTextures;
        textures.width = 8;
        textures.height = 4;
        textures.stageCount = 2;
        textures.antiAliasing = 4;
        ReportGLChildValue("built", textures.Build(1.0f));
        const std::vector<EyeTextureSet>& sets = textures.GetDeviceSets();
        // Index 1 is the right eye. One texture from each stage is enough to compare the surfaces.
        RenderTexture* first = EyeTexture(sets[0], 1);
        RenderTexture* second = EyeTexture(sets[1], 1);
        ASSERT_TRUE(first != nullptr && second != nullptr);
        ReportGLChildValue("colorShared",
                           Renderbuffer(first->GetColorSurface()) != 0 &&
                               Renderbuffer(first->GetColorSurface()) == Renderbuffer(second->GetColorSurface()));
        ReportGLChildValue("depthShared",
                           Renderbuffer(first->GetDepthSurface()) != 0 &&
                               Renderbuffer(first->GetDepthSurface()) == Renderbuffer(second->GetDepthSurface()));
        // Only the multisampled surfaces are shared. Each stage must resolve into a surface of its
        // own, or the second stage would overwrite the finished image of the first.
        ReportGLChildValue("ownResolve", first->GetResolveSurface().object != second->GetResolveSurface().object);
        // Sharing goes across stages, not across eyes: the left and right eye of one stage must
        // differ.
        ReportGLChildValue("otherEyeApart", Renderbuffer(EyeTexture(sets[1], 0)->GetColorSurface()) !=
                                                Renderbuffer(second->GetColorSurface()));

        // Drawing into the second stage's right eye shows in the first's
        // (grabbed from its multisampled surface into a plain texture).
        RenderTexture* plain = Object::Produce<RenderTexture>();
        plain->SetWidth(8);
        plain->SetHeight(4);
        plain->OnCreatedOrLoaded(kAwakeModeDefault);
        plain->Create();
        device->BeginFrame();
        RenderTexture::SetActive(second);
        const ColorRGBA color(0.0f, 0.0f, 1.0f, 1.0f);
        device->Clear(1, &color, 1.0f, 0);
        // The grab reads from the active target. Only the second stage was cleared to blue, so
        // finding blue through the first proves that both use the same storage.
        RenderTexture::SetActive(first);
        device->GrabIntoRenderTexture(plain->GetColorSurface(), RenderSurfaceHandle{}, 0, 0, 8, 4);
        RenderTexture::SetActive(plain);
        std::vector<uint8_t> pixels(8 * 4 * 4);
        GfxImageDestination image{pixels.data(), 8, 4, 32, 4};
        ReportGLChildValue("readback", device->ReadbackImage(&image, 0, 0, 8, 4, 0, 0));
        ReportGLChildValue("pixel", std::to_string(pixels[0]) + "," + std::to_string(pixels[1]) + "," +
                                        std::to_string(pixels[2]) + "," + std::to_string(pixels[3]));
        // The textures are unbound before any of them is destroyed.
        RenderTexture::SetActive(nullptr);
        device->EndFrame();
        // The first stage goes first: the second keeps the shared surfaces.
        DestroyObjectInstance(first);
        RenderTexture::SetActive(second);
        // Clearing again uses the shared surfaces after the texture that first made them is gone.
        device->Clear(1, &color, 1.0f, 0);
        RenderTexture::SetActive(nullptr);
        // One texture of the set has already been destroyed, so Release also has to cope with an
        // eye that can no longer be found.
        ReportGLChildValue("released", textures.Release());
        // This texture was made by the test and is not part of the eye set, so Release does not
        // cover it.
        DestroyObjectInstance(plain);
    }
    VRRenderingSeam().Install(previousRendering);
    VRCameraSeam().Install(previousCamera);
}

TEST(RenderTextureGL, EyeTextureStagesShareTheFirstStagesSurfaces)
{
    // The surfaceless EGL platform needs no display or window, so the child can also run on a
    // machine without a screen.
    const GLChildResult result =
        RunGLChildTest("RenderTextureGLChild.DISABLED_EyeStages", {"EGL_PLATFORM=surfaceless", "SORVI_GL_ARGS="});
    // The exit code is checked first because a child that stopped early reports only part of the
    // values, and its output then explains why.
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.Get("built"), "1") << result.output;
    EXPECT_EQ(result.Get("colorShared"), "1");
    EXPECT_EQ(result.Get("depthShared"), "1");
    EXPECT_EQ(result.Get("ownResolve"), "1");
    EXPECT_EQ(result.Get("otherEyeApart"), "1");
    EXPECT_EQ(result.Get("readback"), "1");
    // Opaque blue, the colour cleared into the second stage and read through the first.
    EXPECT_EQ(result.Get("pixel"), "0,0,255,255");
    EXPECT_EQ(result.Get("released"), "1");
}

TEST(RenderTextureGL, CreatesAndRendersIntoARenderTexture)
{
    const GLChildResult result =
        RunGLChildTest("RenderTextureGLChild.DISABLED_Scenario", {"EGL_PLATFORM=surfaceless", "SORVI_GL_ARGS="});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.Get("created"), "1") << result.output;
    EXPECT_EQ(result.Get("bound"), "1");
    EXPECT_EQ(result.Get("activeIsTexture"), "1");
    // The size arrives as text, since the child passes its results on as named strings; true is
    // reported as 1.
    EXPECT_EQ(result.Get("viewport"), "8x4");
    EXPECT_EQ(result.Get("readback"), "1");
    EXPECT_EQ(result.Get("pixel"), "0,255,0,255");
    // Two surfaces of 8 x 4 pixels with 4 bytes each, 128 + 128 = 256 bytes.
    EXPECT_EQ(result.GetInt("bytes"), 8 * 4 * 4 + 8 * 4 * 4);
    EXPECT_EQ(result.GetInt("bytesAfter"), 0);
    EXPECT_EQ(result.Get("activeAfter"), "1");
}
} // namespace
