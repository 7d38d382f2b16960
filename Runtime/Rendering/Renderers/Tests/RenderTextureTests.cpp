/*
 * Checks the life of a render texture against a test device: field defaults and setters, Create,
 * binding through SetActive, mip generation, resolving and Release. Settings are made first,
 * Create turns them into colour and depth surfaces, and from then on setters refuse changes until
 * Release. SetActive creates a texture on demand and also sets the viewport and the projection
 * inversion. The expectations read captured log messages, counted device calls and the device's
 * own record of what is bound. The last case follows a grab pass from the camera query through the
 * shared texture pool to a global shader property.
 */
#include "Runtime/Rendering/Renderers/RenderTextures/RenderSurfaceOwnerMap.h"
#include "Runtime/Rendering/Renderers/RenderTextures/GrabPassTextures.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/ShaderPass.h"
#include "Runtime/Rendering/Renderers/Tests/RenderTargetTestSupport.h"

namespace
{
using RenderTextureTest = RenderTargetTest;

TEST_F(RenderTextureTest, NewTextureHasTheDefaultFields)
{
    OwnedRenderTexture texture(Object::Produce<RenderTexture>());
    EXPECT_EQ(texture->GetWidth(), 256);
    EXPECT_EQ(texture->GetHeight(), 256);
    EXPECT_EQ(texture->GetColorFormat(), 0);
    EXPECT_EQ(texture->GetDepthFormat(), 2);
    EXPECT_EQ(texture->GetDimension(), 2);
    EXPECT_EQ(texture->GetAntiAliasing(), 1);
    EXPECT_EQ(texture->GetSettings().m_WrapMode, 1);
    EXPECT_FALSE(texture->GetMipMap());
    EXPECT_TRUE(texture->GetAutoGenerateMips());
    EXPECT_FALSE(texture->IsCreated());
    // The depth texture has an id from construction on, before any surface exists.
    EXPECT_NE(texture->GetDepthTextureID().m_ID, 0);
}

// Covers the order of checks in the setters: an invalid value is reported first, an unchanged
// value then returns quietly, and only a real change reaches the refusal for a created texture.
TEST_F(RenderTextureTest, SettersValidateThenCompareThenRefuseWhenCreated)
{
    OwnedRenderTexture texture(NewTexture());
    texture->SetAntiAliasing(3);
    EXPECT_EQ(log.Count("Invalid antiAliasing value (must be 1, 2, 4 or 8)"), 1u);
    // A refused value leaves the field as it was.
    EXPECT_EQ(texture->GetAntiAliasing(), 1);
    texture->SetDimension(1);
    texture->SetDimension(7);
    EXPECT_EQ(log.Count("Setting unsupported RenderTexture dimension 1 (only 2D, Cube, 3D, 2DArray, CubeArray are "
                        "supported)"),
              1u);
    EXPECT_EQ(log.Count("Setting unsupported RenderTexture dimension 7 (only 2D, Cube, 3D, 2DArray, CubeArray are "
                        "supported)"),
              1u);
    texture->SetDepthFormat(3);
    EXPECT_EQ(log.Count("Invalid DepthBufferFormat!"), 1u);
    ASSERT_TRUE(texture->Create());
    // The message count is taken after Create, so that the total below counts only what the five
    // setters add: one each for width, height and the change to 2 samples, and none for the two
    // unchanged values.
    const size_t before = log.Messages().size();
    // Width and height refuse even an unchanged value; compared setters stay quiet.
    texture->SetWidth(256);
    texture->SetHeight(512);
    texture->SetAntiAliasing(1);
    texture->SetDepthFormat(2);
    texture->SetAntiAliasing(2);
    EXPECT_EQ(log.Count("Setting width of already created render texture is not supported!"), 1u);
    EXPECT_EQ(log.Count("Setting height of already created render texture is not supported!"), 1u);
    EXPECT_EQ(log.Count("Setting anti-aliasing of already created render texture is not supported!"), 1u);
    EXPECT_EQ(log.Messages().size(), before + 3);
    EXPECT_EQ(texture->GetHeight(), 256);
    EXPECT_EQ(texture->GetAntiAliasing(), 1);
}

TEST_F(RenderTextureTest, LoadingNormalisesSizesAndWrapModes)
{
    OwnedRenderTexture cube(Object::Produce<RenderTexture>());
    cube->SetWidth(256);
    cube->SetHeight(128);
    cube->SetDimension(kTexDimCube);
    cube->OnCreatedOrLoaded(kAwakeModeLoaded);
    // Loading makes a cube square by taking the width for the height, so 256x128 becomes 256x256.
    EXPECT_EQ(cube->GetHeight(), 256);
    OwnedRenderTexture npot(Object::Produce<RenderTexture>());
    npot->SetWidth(100);
    npot->SetHeight(60);
    npot->GetSettings().m_WrapMode = 0;
    npot->OnCreatedOrLoaded(kAwakeModeLoaded);
    // Neither 100 nor 60 is a power of two, so loading replaces wrap mode 0 by 1.
    EXPECT_EQ(npot->GetSettings().m_WrapMode, 1);
    // The texture loaded last stands at the head of the list, ahead of the cube.
    EXPECT_EQ(GetFirstRenderTexture(), npot.get());
}

TEST_F(RenderTextureTest, CreationRefusesBadSizes)
{
    struct Case
    {
        int width, height, dimension;
        const char* message;
    };
    const Case cases[] = {
        {300, 300, kTexDimCube,
         "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {0, 64, kTexDim2D, "RenderTexture.Create failed: width & height must be larger than 0"},
    };
    for (const Case& c : cases)
    {
        // Each case starts from a new object, so a failed Create cannot influence the next one. A
        // failure leaves the texture uncreated.
        OwnedRenderTexture texture(Object::Produce<RenderTexture>());
        texture->SetWidth(c.width);
        texture->SetHeight(c.height);
        texture->SetDimension(c.dimension);
        EXPECT_FALSE(texture->Create());
        EXPECT_EQ(log.Count(c.message), 1u) << c.message;
        EXPECT_FALSE(texture->IsCreated());
    }
    // Too large and not a power of two: refused; a power of two is halved.
    ApplyProfile(kSmallProfile);
    OwnedRenderTexture npot(NewTexture(600, 300));
    EXPECT_FALSE(npot->Create());
    EXPECT_EQ(log.Count("RenderTexture.Create failed: requested size is too large."), 1u);
    OwnedRenderTexture large(NewTexture(2048, 1024));
    ASSERT_TRUE(large->Create());
    // Halving applies to both sides until the size fits: 2048x1024, then 1024x512, then 512x256.
    // The texture's own fields take the reduced size, not just its surfaces.
    EXPECT_EQ(large->GetWidth(), 512);
    EXPECT_EQ(large->GetHeight(), 256);
    EXPECT_EQ(large->GetColorSurface().object->width, 512);
}

TEST_F(RenderTextureTest, SampleCountsFollowTheDeviceMasks)
{
    ApplyProfile(kFourSampleProfile);
    OwnedRenderTexture texture(NewTexture(64, 64));
    texture->SetAntiAliasing(8);
    ASSERT_TRUE(texture->Create());
    // The request for 8 samples falls back to 4, the count this profile offers.
    EXPECT_EQ(texture->GetColorSurface().object->samples, 4);
    // Multisampled surfaces are resolved into a single-sample surface carrying the texture id.
    ASSERT_TRUE(texture->GetResolveSurface().IsValid());
    EXPECT_EQ(texture->GetResolveSurface().object->samples, 1);
    EXPECT_EQ(texture->GetResolveSurface().object->textureID.m_ID, texture->GetTextureID().m_ID);
    // Shaders must read the resolved image, so the multisampled surface carries no texture id of
    // its own.
    EXPECT_EQ(texture->GetColorSurface().object->textureID.m_ID, 0);
    OwnedRenderTexture volume(NewTexture(16, 16));
    volume->SetDimension(kTexDim3D);
    volume->SetVolumeDepth(4);
    volume->SetAntiAliasing(4);
    ASSERT_TRUE(volume->Create());
    // A volume texture gets single-sample surfaces even though the device offers the 4 samples it
    // asked for.
    EXPECT_EQ(volume->GetColorSurface().object->samples, 1);
}

// Walks through the refusals of GenerateMips one after another: not created, created without mips,
// and mips generated automatically. Each step removes the previous reason, so every message
// appears exactly once before the final call succeeds.
TEST_F(RenderTextureTest, GenerateMipsRefusals)
{
    OwnedRenderTexture texture(NewTexture(64, 64));
    EXPECT_FALSE(texture->GenerateMips());
    EXPECT_EQ(log.Count("RenderTexture.GenerateMips failed: render texture is not rendered into yet, or does not have "
                        "a color surface."),
              1u);
    ASSERT_TRUE(texture->Create());
    EXPECT_FALSE(texture->GenerateMips());
    EXPECT_EQ(log.Count("RenderTexture.GenerateMips failed: render texture does not have mip maps (set useMipMap to "
                        "true)."),
              1u);
    // The surfaces are given up before the mip setting changes, and the next Create builds them
    // with a mip chain.
    texture->Release();
    texture->SetMipMap(true);
    ASSERT_TRUE(texture->Create());
    // The chain of a 64x64 texture runs 64, 32, 16, 8, 4, 2, 1, which makes 7 levels.
    EXPECT_EQ(texture->GetMipmapCount(), 7);
    EXPECT_FALSE(texture->GenerateMips());
    EXPECT_EQ(log.Count("RenderTexture.GenerateMips failed:  mipmaps for this render texture are generated "
                        "automatically (set autoGenerateMips to false to disable that behavior)."),
              1u);
    texture->Release();
    texture->SetAutoGenerateMips(false);
    ASSERT_TRUE(texture->Create());
    EXPECT_TRUE(texture->GenerateMips());
    // The device sees one call in all, so the three refused attempts never reached it.
    EXPECT_EQ(device.CountCalls(kGfxOp_GenerateRenderSurfaceMips), 1);
}

TEST_F(RenderTextureTest, DepthOnlyTextureWithoutDepthBufferBecomesSixteenBit)
{
    OwnedRenderTexture texture(NewTexture(64, 64));
    texture->SetColorFormat(kRTFormatDepth);
    texture->SetDepthFormat(0);
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(log.Count("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. "
                        "Changing to a 16 bit depth buffer."),
              1u);
    // The correction is written back to the texture, whose depth format goes from 0 to 1.
    EXPECT_EQ(texture->GetDepthFormat(), 1);
    // The texture id sits on the depth surface; the colour surface carries none.
    EXPECT_EQ(texture->GetDepthSurface().object->textureID.m_ID, texture->GetTextureID().m_ID);
    EXPECT_EQ(texture->GetColorSurface().object->textureID.m_ID, 0);
}

// Create enters both surfaces in the owner map, the texture in the id lookup and its size in the
// device's total. Release has to undo the map entries and the total, or the map would name an
// owner for surfaces that are gone.
TEST_F(RenderTextureTest, SurfacesAreRegisteredCountedAndReleased)
{
    OwnedRenderTexture texture(NewTexture(128, 64));
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(RenderSurfaceOwnerMap::FindOwner(texture->GetColorSurface()), texture.get());
    EXPECT_EQ(RenderSurfaceOwnerMap::FindOwner(texture->GetDepthSurface()), texture.get());
    EXPECT_EQ(Texture::FindTextureByID(texture->GetTextureID()), texture.get());
    // Colour and depth each take 4 bytes a pixel: 128 * 64 * 4 is 32768, and both together make
    // 65536.
    const int64_t expected = 128 * 64 * 4 + 128 * 64 * 4;
    EXPECT_EQ(texture->GetRegisteredBytes(), expected);
    EXPECT_EQ(device.GetRenderTextureBytes(), expected);
    // The handle is kept so that the map can be asked about the old surface after the texture has
    // released it.
    const RenderSurfaceHandle color = texture->GetColorSurface();
    texture->Release();
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(RenderSurfaceOwnerMap::FindOwner(color), nullptr);
    EXPECT_EQ(device.GetRenderTextureBytes(), 0);
    // One call for the colour surface and one for the depth surface.
    EXPECT_EQ(device.CountCalls(kGfxOp_DestroyRenderSurface), 2);
    // The estimate of a large texture is not cut to 32 bits.
    EXPECT_EQ(EstimateRenderTextureBytes(32768, 32768, 1, 11, 2, kTexDim2D, false, false), int64_t(32768) * 32768 * 20);
}

TEST_F(RenderTextureTest, ReleasingTheActiveTextureBindsTheBackBuffer)
{
    OwnedRenderTexture texture(NewTexture(32, 32));
    // SetActive creates the surfaces itself, so no Create is needed before it.
    ASSERT_TRUE(RenderTexture::SetActive(texture.get()));
    EXPECT_EQ(RenderTexture::GetActive(0), texture.get());
    texture->Release();
    EXPECT_EQ(log.Count("Releasing render texture that is set to be RenderTexture.active!"), 1u);
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    // After the release the device must not keep a destroyed surface bound, so the back buffer
    // takes its place.
    EXPECT_EQ(device.GetActiveRenderColorSurface(0).object, device.GetBackBufferColorSurface().object);
}

TEST_F(RenderTextureTest, ActiveTargetCreatesClampsMipsAndSetsTheViewport)
{
    OwnedRenderTexture texture(NewTexture(16, 16));
    texture->SetMipMap(true);
    device.ClearLog();
    ASSERT_TRUE(RenderTexture::SetActive(texture.get(), 5, -1, 0, 0));
    EXPECT_TRUE(texture->IsCreated());
    ASSERT_FALSE(Lines("SetRenderTargets").empty());
    EXPECT_EQ(nullDevice.GetActiveRenderColorSurface(0).object, texture->GetColorSurface().object);
    // A 16x16 texture has levels 0 to 4, so the requested level 5 is clamped to 4. That level is
    // 1x1, which is the viewport expected here.
    EXPECT_EQ(Lines("SetViewport").back(), "SetViewport({0, 0, 1, 1})");
    // Projection inverted for a texture on a device with Direct3D conventions.
    EXPECT_EQ(Lines("SetInvertProjectionMatrix").back(), "SetInvertProjectionMatrix(true)");
    // Keeping the viewport sets none.
    device.ClearLog();
    RenderTexture::SetActive(nullptr, 0, -1, 0, kSetActiveKeepViewport);
    EXPECT_TRUE(Lines("SetViewport").empty());
    // The projection setting still follows the target when the viewport is kept, because the back
    // buffer needs it switched back.
    EXPECT_EQ(Lines("SetInvertProjectionMatrix").back(), "SetInvertProjectionMatrix(false)");
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    // A texture that cannot be created leaves the back buffer bound.
    OwnedRenderTexture broken(NewTexture(300, 300));
    broken->Release();
    // 300 is not a power of two, so as a cube this texture fails in the Create that SetActive
    // runs.
    broken->SetDimension(kTexDimCube);
    RenderTexture::SetActive(broken.get());
    EXPECT_EQ(nullDevice.GetActiveRenderColorSurface(0).object, device.GetBackBufferColorSurface().object);
}

// Resolving is tied to leaving a multisampled target. Binding the same texture again does not
// resolve it unless the flag demands it, and going from back buffer to back buffer has nothing to
// resolve.
TEST_F(RenderTextureTest, MultisampledTargetsResolveWhenTheyStopBeingBound)
{
    ApplyProfile(kFourSampleProfile);
    OwnedRenderTexture texture(NewTexture(32, 32));
    texture->SetAntiAliasing(4);
    ASSERT_TRUE(RenderTexture::SetActive(texture.get()));
    RenderTexture::SetActive(texture.get());
    EXPECT_EQ(device.CountCalls(kGfxOp_ResolveColorSurface), 0);
    RenderTexture::SetActive(texture.get(), 0, -1, 0, kSetActiveResolveAlways);
    EXPECT_EQ(device.CountCalls(kGfxOp_ResolveColorSurface), 1);
    // This switch leaves the multisampled texture and brings the count to 2; the repeated call
    // below leaves it there.
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(device.CountCalls(kGfxOp_ResolveColorSurface), 2);
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(device.CountCalls(kGfxOp_ResolveColorSurface), 2);
}

TEST_F(RenderTextureTest, BackBufferViewportIsTheRenderingCameraRectangle)
{
    SetCurrentCameraQuery(
        [](CurrentCameraInfo* out)
        {
            out->pixelRect = RectInt{10, 20, 300, 200};
            out->rendering = true;
            return true;
        });
    device.ClearLog();
    RenderTexture::SetActive(nullptr);
    // The offset of the camera's rectangle is kept as well as its size, so a camera covering part
    // of the screen draws only there.
    EXPECT_EQ(Lines("SetViewport").back(), "SetViewport({10, 20, 300, 200})");
}
} // namespace

namespace
{
// Describes a rendering camera of 64x32 pixels with colour format 0, which is what the grab pass
// needs to size and format its texture.
bool GrabCamera(CurrentCameraInfo* out)
{
    out->pixelRect = RectInt{0, 0, 64, 32};
    out->targetColorFormat = 0;
    out->rendering = true;
    return true;
}

TEST_F(RenderTextureTest, GrabPassCopiesIntoAPooledTextureAndPublishesIt)
{
    ShaderPass grab(kShaderPassGrab);
    ShaderGlobalState state;
    // Without a current camera there is nothing to grab.
    grab.Apply(0, nullptr, state, nullptr, 0, nullptr);
    EXPECT_EQ(device.CountCalls(kGfxOp_GrabIntoRenderTexture), 0);
    SetCurrentCameraQuery(GrabCamera);
    // The engine pool is shared with other tests, so later counts are measured against this
    // starting value.
    const size_t freeBefore = GetTemporaryRenderTexturePool()->GetFreeCount();
    grab.Apply(0, nullptr, state, nullptr, 0, nullptr);
    grab.Apply(0, nullptr, state, nullptr, 0, nullptr);
    EXPECT_EQ(device.CountCalls(kGfxOp_GrabIntoRenderTexture), 2);
    FastPropertyName name;
    name.Init("_GrabTexture");
    const PropertyValueSheet& globals = GetGlobalProperties();
    // The grab publishes its result as a global shader property. That entry holds a texture id
    // rather than a pointer, so the id is looked up to get back to the texture.
    const int32_t entry = globals.Find(kShaderPropTexture, name);
    ASSERT_GE(entry, 0);
    const Texture* published = Texture::FindTextureByID(DeviceTextureId{globals.GetTexture(entry).textureID});
    ASSERT_NE(published, nullptr);
    EXPECT_STREQ(published->GetName(), "GrabPass Temp");
    // The second unnamed grab gave the first texture back and took it again.
    EXPECT_EQ(GetTemporaryRenderTexturePool()->GetFreeCount(), freeBefore);
    ReleaseGrabTextures();
    // Giving back the one texture still held raises the free count by exactly one. Two would mean
    // that the second grab had taken another texture.
    EXPECT_EQ(GetTemporaryRenderTexturePool()->GetFreeCount(), freeBefore + 1);
    // An update with 0 empties the free list, so the grabbed texture does not stay behind in the
    // shared pool.
    GetTemporaryRenderTexturePool()->Update(0);
}
} // namespace
