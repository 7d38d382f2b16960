/*
 * Tests which render targets a camera accepts, how it lets go of one, and what it binds when it
 * becomes current. A target is given either as a whole texture or as RenderBuffers, each a pair of
 * texture id and surface pointer, and the camera's pixel rect follows its size. Refusals show up
 * as log messages, which the tests count with a LogCapture. Textures come from NewTexture and pass
 * through Own, so the fixture destroys them after the test.
 */
#include "Runtime/Rendering/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"

namespace
{
void RegisterRenderTextureClass(TypeRegistry& registry)
{
    if (registry.FindByName("RenderTexture") == nullptr)
        RenderTexture::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterRenderTextureClass);

class CameraTargetTest : public CameraTest
{
protected:
    // The size is set before Create, which the tests rely on for the surfaces they read
    // afterwards. The result is not registered for destruction here, so callers wrap it in Own.
    RenderTexture* NewTexture(int width, int height)
    {
        RenderTexture* texture = Object::Produce<RenderTexture>();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->OnCreatedOrLoaded(kAwakeModeDefault);
        EXPECT_TRUE(texture->Create());
        return texture;
    }
    // The id and the surface come from the same texture, which is what SetTargetBuffersImpl checks
    // for. Call this after Create, when the texture has its surfaces.
    static RenderBuffer Color(RenderTexture* t) { return {t->GetInstanceID(), t->GetColorSurface().object}; }
    static RenderBuffer Depth(RenderTexture* t) { return {t->GetInstanceID(), t->GetDepthSurface().object}; }
};

TEST_F(CameraTargetTest, TargetBuffersMustBeTheirTexturesOwnSurfaces)
{
    Camera* camera = MakeCamera();
    RenderTexture* a = Own(NewTexture(64, 32));
    RenderTexture* b = Own(NewTexture(64, 32));
    RenderTexture* small = Own(NewTexture(16, 16));
    LogCapture log;

    // A surface that is not the named texture's own is refused before it is read.
    RenderSurface bogus{};
    const RenderBuffer forged[1] = {{a->GetInstanceID(), &bogus}};
    camera->SetTargetBuffersImpl(1, forged, Depth(a));
    // Both halves are real here, but the id names b while the surface belongs to a. The next case
    // pairs a real surface with id 0. Together with the bogus surface that makes three refusals,
    // each logged once.
    const RenderBuffer swapped[1] = {{b->GetInstanceID(), a->GetColorSurface().object}};
    camera->SetTargetBuffersImpl(1, swapped, Depth(b));
    const RenderBuffer unknown[1] = {{0, a->GetColorSurface().object}};
    camera->SetTargetBuffersImpl(1, unknown, Depth(a));
    EXPECT_EQ(log.Count("Camera.SetTargetBuffers was given a RenderBuffer that is not a surface of its RenderTexture."),
              3u);
    EXPECT_EQ(camera->GetTargetColorSurfaces()[0], nullptr);

    // A default RenderBuffer as depth counts as the screen's, so combining it with a texture's
    // colour buffer is refused.
    const RenderBuffer mixed[1] = {Color(a)};
    camera->SetTargetBuffersImpl(1, mixed, RenderBuffer{});
    EXPECT_EQ(log.Count("You're trying to mix color and depth buffers from RenderTexture and from screen."), 1u);
    const RenderBuffer sizes[2] = {Color(a), Color(small)};
    camera->SetTargetBuffersImpl(2, sizes, Depth(a));
    EXPECT_EQ(log.Count("Camera.SetTargetBuffers can only accept RenderBuffers with same size."), 1u);
    // The refused calls left nothing behind: the first colour slot is still empty.
    EXPECT_EQ(camera->GetTargetColorSurfaces()[0], nullptr);

    // Colour buffers may come from different textures as long as the sizes agree, here 64 x 32.
    // The first one supplies GetFirstTargetBufferTexture.
    const RenderBuffer good[2] = {Color(a), Color(b)};
    camera->SetTargetBuffersImpl(2, good, Depth(a));
    EXPECT_EQ(camera->GetTargetColorSurfaceCount(), 2);
    EXPECT_EQ(camera->GetTargetColorSurfaces()[1], b->GetColorSurface().object);
    EXPECT_EQ(camera->GetFirstTargetBufferTexture(), a);
    EXPECT_EQ(camera->GetPixelRect(), Rectf(0.0f, 0.0f, 64.0f, 32.0f));
}

TEST_F(CameraTargetTest, ReleasingTheTargetTextureSendsTheCameraBackToTheScreen)
{
    Camera* camera = MakeCamera();
    RenderTexture* target = Own(NewTexture(128, 64));
    camera->SetTargetTexture(target);
    EXPECT_EQ(camera->GetTargetTexture(), target);
    EXPECT_EQ(camera->GetPixelRect(), Rectf(0.0f, 0.0f, 128.0f, 64.0f));
    EXPECT_FLOAT_EQ(camera->GetStoredAspect(), 2.0f);
    // The same texture again changes nothing.
    camera->SetTargetTexture(target);
    LogCapture log;
    target->Release();
    EXPECT_EQ(camera->GetTargetTexture(), nullptr);
    // With no target the pixel rect falls back to the 800 x 600 screen that the fixture sets up.
    EXPECT_EQ(camera->GetPixelRect(), Rectf(0.0f, 0.0f, 800.0f, 600.0f));
    EXPECT_EQ(log.Count("Releasing render texture that is set as Camera.targetTexture!"), 1u);
}

TEST_F(CameraTargetTest, SetupCurrentBindsTheTargetAndItsViewport)
{
    Camera* camera = MakeCamera();
    RenderTexture* target = Own(NewTexture(32, 16));
    camera->SetTargetTexture(target);
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    ShaderGlobalState context;
    // Clearing the log first keeps a viewport set during creation from being taken for the one
    // SetupCurrent sets.
    device.ClearLog();
    camera->SetupCurrent(context);
    EXPECT_EQ(RenderTexture::GetActive(0), target);
    std::string lastViewport;
    // The search at position 0 is a starts-with test, and later matches overwrite earlier ones, so
    // the viewport in force at the end is compared. For the 32 x 16 target, x and width are each
    // 0.5 * 32 = 16 and the height is 1 * 16 = 16.
    for (const std::string& line : device.GetLog())
        if (line.rfind("SetViewport", 0) == 0)
            lastViewport = line;
    EXPECT_EQ(lastViewport, "SetViewport({16, 0, 16, 16})");
    EXPECT_EQ(GetCameraRegistry()->GetCurrentCamera(), camera);
    EXPECT_FALSE(context.IsKeywordEnabled("SORVI_HDR_ON"));
}
} // namespace
