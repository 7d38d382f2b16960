/*
 * These tests run the eye texture code against a recording FakeVRRendering and check the textures,
 * copies and mirror quads it was asked for. The first fixture drives VREyeTextures directly:
 * Configure sets the layouts, Build makes the textures, and SelectStage and CopyToDevice work on
 * them. The second fixture adds a 640 x 480 window and a fake camera, and drives a whole
 * VRActiveDevice through Start, BeforeRender, SetupCameraForEye, EndEye and RenderDeviceView.
 * Records pile up in the fake within a test, so a test clears them before a step it wants to look
 * at alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Devices/VR/Tests/VRFakeRendering.h"
#include "Runtime/Devices/VR/VRCameraInterface.h"
#include "Runtime/Devices/VR/VRDevice.h"
#include "Runtime/Devices/VR/VREyeTextures.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
// A window of 640 x 480 while a test runs.
class ScopedScreen
{
public:
    ScopedScreen()
    {
        // A manager that already exists is borrowed, and one is created only when there is none.
        // The destructor reads m_Created so that it destroys just what was created here.
        m_Created = GetScreenManager() == nullptr;
        if (m_Created)
            CreateScreenManager();
        m_Width = GetScreenManager()->screen.width;
        m_Height = GetScreenManager()->screen.height;
        GetScreenManager()->screen.width = 640;
        GetScreenManager()->screen.height = 480;
    }
    ~ScopedScreen()
    {
        // The old size is put back before a possible destroy, because the manager must still exist
        // to take it.
        GetScreenManager()->screen.width = m_Width;
        GetScreenManager()->screen.height = m_Height;
        if (m_Created)
            DestroyScreenManager();
    }

private:
    bool m_Created = false;
    int m_Width = 0, m_Height = 0;
};

class VREyeTextureTest : public ::testing::Test
{
protected:
    // Textures of 1000 x 800 for the stages, in the layout asked for.
    void Configure(VREyeTextures& textures, int requested, int supported, int stages = 1)
    {
        // Equal requested and supported layouts let the engine render straight into the device's
        // textures. Layouts that differ put the set into copy mode, with an extra engine set
        // beside the device stages.
        textures.requestedLayout = requested;
        textures.supportedLayouts = supported;
        textures.width = 1000;
        textures.height = 800;
        textures.stageCount = stages;
    }

    // Declared before install, so it is destroyed after it: the seam's installation ends while the
    // fake it points to still lives.
    FakeVRRendering rendering;
    ScopedSeamInstall<VRRenderingInterface> install{VRRenderingSeam(), &rendering};
};

TEST_F(VREyeTextureTest, TexturesTakeTheClampedScaleAndTheirLayoutsSize)
{
    // At 1000 x 800, a scale of 20 gives 10000 x 8000 and a scale of 0 gives 10 x 8, so the scale
    // is held between 0.01 and 10. The double-wide layout needs 2 x 1000 = 2000 across and comes
    // out as 2048, while its height stays 800.
    const struct
    {
        float scale;
        int requested;
        int width, height;
        const char* name;
    } cases[] = {
        {20.0f, kVRLayoutTwoTextures, 10000, 8000, "RTEyeTextureLeft0"},
        {0.0f, kVRLayoutTwoTextures, 10, 8, "RTEyeTextureLeft0"},
        {1.0f, kVRLayoutDoubleWide, 2048, 800, "RTEyeTextureDoubleWide0"},
        {1.0f, kVRLayoutArray, 1000, 800, "RTEyeTextureArray0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name + std::to_string(c.scale));
        VREyeTextures textures;
        Configure(textures, c.requested, c.requested);
        ASSERT_TRUE(textures.Build(c.scale));
        EXPECT_FALSE(textures.IsCopyMode());
        ASSERT_EQ(rendering.textures.size(), c.requested == kVRLayoutTwoTextures ? 2u : 1u);
        const FakeVRRendering::Texture& first = *rendering.textures[0];
        EXPECT_EQ(first.name, c.name);
        EXPECT_EQ(first.description.width, c.width);
        EXPECT_EQ(first.description.height, c.height);
        EXPECT_EQ(first.description.isArray, c.requested == kVRLayoutArray);
        // A texture for one eye is marked 1, and a texture that holds both eyes, wide or array, is
        // marked 2.
        EXPECT_EQ(first.description.vrUsage, c.requested == kVRLayoutTwoTextures ? 1 : 2);
        EXPECT_EQ(rendering.cleared, int(rendering.textures.size())) << "new textures start cleared";
        // The fake outlives each case, so its counter is reset by hand. Its texture list empties
        // by itself when the local set is destroyed at the end of the pass, which keeps the size
        // check right for the next case.
        rendering.cleared = 0;
    }
    EXPECT_TRUE(rendering.textures.empty()) << "every texture goes with its set";
}

TEST_F(VREyeTextureTest, StagesCycleAndCopyModeRendersIntoTheEngineSet)
{
    VREyeTextures textures;
    Configure(textures, kVRLayoutDoubleWide, kVRLayoutTwoTextures, 3);
    ASSERT_TRUE(textures.Build(1.0f));
    ASSERT_TRUE(textures.IsCopyMode());
    // The device textures come first, at indices 0 to 5, and the engine's texture follows at 6.
    // The checks below rely on that order.
    ASSERT_EQ(rendering.textures.size(), 7u) << "three device stages of two, one engine texture";
    EXPECT_EQ(rendering.textures[0]->description.depthFormat, 0) << "device textures in copy mode have no depth";
    EXPECT_EQ(rendering.textures[6]->description.depthFormat, 2);
    // Stage numbers wrap round the stage count: 4 modulo 3 is 1, so the copy target is the second
    // device set, while the current set to render in is the engine's.
    textures.SelectStage(4);
    EXPECT_EQ(textures.GetCurrent(), &textures.GetEngineSet());
    EXPECT_EQ(textures.GetCopyTarget(), &textures.GetDeviceSets()[1]);
    EXPECT_EQ(textures.GetEyeTexture(1), textures.GetEngineSet().texture[0]) << "both eyes share the wide texture";
}

// Each eye's textures of the later stages render into the first stage's
// depth surface of that eye, and with anti-aliasing into its multisampled
// colour surface; the engine's own set shares nothing, and a rebuild shares
// the new first stage's surfaces.
TEST_F(VREyeTextureTest, LaterStagesShareTheFirstStagesSurfacesOfTheirEye)
{
    for (const int samples : {1, 4})
    {
        SCOPED_TRACE("anti-aliasing " + std::to_string(samples));
        VREyeTextures textures;
        Configure(textures, kVRLayoutTwoTextures, kVRLayoutTwoTextures, 3);
        textures.antiAliasing = samples;
        // The second pass builds again without a Release between. The count must still be 6, not
        // 12, so Build has to let go of the old textures, and the sharing must point at the new
        // ones.
        for (int build = 0; build < 2; ++build)
        {
            ASSERT_TRUE(textures.Build(1.0f));
            ASSERT_EQ(rendering.textures.size(), 6u);
            for (int eye = 0; eye < 2; ++eye)
            {
                // Textures are listed stage by stage, left eye then right, so index = stage * 2 +
                // eye. The right eye of stage 2 is at 5 and shares the surfaces of index 1.
                FakeVRRendering::Texture& first = *rendering.textures[size_t(eye)];
                EXPECT_EQ(first.description.sharedColorSurface, nullptr);
                EXPECT_EQ(first.description.sharedDepthSurface, nullptr);
                for (int stage = 1; stage < 3; ++stage)
                {
                    const VREyeTextureDescription& d = rendering.textures[size_t(stage * 2 + eye)]->description;
                    EXPECT_EQ(d.sharedDepthSurface, &first.depthSurface) << "stage " << stage << " eye " << eye;
                    // With one sample there is no multisampled colour surface to share, so the
                    // description must carry null; depth is shared in both cases.
                    EXPECT_EQ(d.sharedColorSurface, samples > 1 ? &first.colorSurface : nullptr)
                        << "stage " << stage << " eye " << eye;
                }
            }
        }
        textures.Release();
        EXPECT_EQ(textures.eyeDepthSurfaces[0], nullptr) << "the surfaces went with their textures";
    }
    VREyeTextures copying;
    // Two device stages of two textures fill indices 0 to 3 and the engine's double-wide texture
    // is at 4. Index 2 is the left eye of the second stage, which still shares the depth of index
    // 0 although anti-aliasing is 4.
    Configure(copying, kVRLayoutDoubleWide, kVRLayoutTwoTextures, 2);
    copying.antiAliasing = 4;
    ASSERT_TRUE(copying.Build(1.0f));
    ASSERT_EQ(rendering.textures.size(), 5u);
    EXPECT_EQ(rendering.textures[4]->description.sharedDepthSurface, nullptr) << "the engine's texture";
    EXPECT_EQ(rendering.textures[2]->description.sharedColorSurface, nullptr)
        << "device textures copied into: 1 sample";
    EXPECT_EQ(rendering.textures[2]->description.sharedDepthSurface, &rendering.textures[0]->depthSurface);
}

// What the engine renders in is brought into the device's layout; a device
// set that holds no texture receives nothing.
TEST_F(VREyeTextureTest, CopyToDeviceBringsTheEyesIntoTheDevicesLayout)
{
    // Each case lists the exact calls in order, left eye before right. The 2048 wide texture
    // splits into two parts of 1024, starting at 0 and at 1024, and a slice of -1 goes with a
    // texture that is not an array. The pair of wide and array layouts copies regions, while wide
    // into two textures needs a scaled blit.
    const struct
    {
        int requested, supported;
        std::vector<std::string> calls;
    } cases[] = {
        {kVRLayoutDoubleWide,
         kVRLayoutTwoTextures,
         {"blit RTEyeTextureDoubleWide0 -> RTEyeTextureLeft0 scale 0.5 1 offset 0 0",
          "blit RTEyeTextureDoubleWide0 -> RTEyeTextureRight0 scale 0.5 1 offset 0.25 0"}},
        {kVRLayoutDoubleWide,
         kVRLayoutArray,
         {"copy RTEyeTextureDoubleWide0[-1] x0 w1024 -> RTEyeTextureArray0[0]",
          "copy RTEyeTextureDoubleWide0[-1] x1024 w1024 -> RTEyeTextureArray0[1]"}},
        {kVRLayoutArray,
         kVRLayoutTwoTextures,
         {"copy RTEyeTextureArray0[0] x0 w-1 -> RTEyeTextureLeft0[-1]",
          "copy RTEyeTextureArray0[1] x0 w-1 -> RTEyeTextureRight0[-1]"}},
        {kVRLayoutTwoTextures,
         kVRLayoutDoubleWide,
         {"halves RTEyeTextureLeft0 RTEyeTextureRight0 -> RTEyeTextureDoubleWide0"}},
        {kVRLayoutDoubleWide, kVRLayoutNone, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.requested) + " into " + std::to_string(c.supported));
        VREyeTextures textures;
        Configure(textures, c.requested, c.supported);
        ASSERT_TRUE(textures.Build(1.0f));
        ASSERT_TRUE(textures.IsCopyMode());
        textures.SelectStage(0);
        // Drops whatever building and selecting may have recorded, so that only the calls of
        // CopyToDevice are compared.
        rendering.calls.clear();
        textures.CopyToDevice(0.5f);
        EXPECT_EQ(rendering.calls, c.calls);
    }
}

TEST_F(VREyeTextureTest, AFailedTextureFailsTheBuildAndAnUnknownDepthRequestFallsBackTo24Bit)
{
    VREyeTextures textures;
    Configure(textures, kVRLayoutTwoTextures, kVRLayoutTwoTextures);
    // One less than the 1000 x 800 of a texture makes the fake's estimate 0, which Build must
    // treat as failure, leaving no texture behind.
    rendering.memoryLimit = 1000 * 800 - 1;
    EXPECT_FALSE(textures.Build(1.0f)) << "a texture whose memory estimate is 0";
    EXPECT_TRUE(rendering.textures.empty());
    rendering.memoryLimit = int64_t(1) << 40;

    // The capture covers both requests. Request 1 is accepted as it is and request 7 falls back to
    // 2, so a count of exactly one message also shows that the valid request logs nothing.
    LogCapture log;
    textures.depthFormatRequest = 1;
    EXPECT_EQ(textures.GetDepthFormat(), 1);
    textures.depthFormatRequest = 7;
    EXPECT_EQ(textures.GetDepthFormat(), 2);
    EXPECT_EQ(log.Count("The assigned VR depth buffer format is invalid.  Defaulting to a 24 bit depth buffer."), 1u);
}

// Asks for one stage, which makes the device create eye textures, and for view mode 3, which
// mirrors both eyes. The texture size is left alone, so the device works it out from the window.
bool InitializeSplitLike(VRDeviceInfo* info)
{
    info->eyeTextureStageCount = 1;
    info->deviceViewMode = 3;
    return true;
}
bool Present()
{
    return true;
}

// Answers camera questions from its own fields and never reads the Camera passed in. The viewport
// keeps just the last rectangle set, so a test must check it before the next eye is set up.
class FakeCamera final : public VRCameraInterface
{
public:
    Matrix4x4f GetWorldToCameraMatrix(Camera&) override { return Matrix4x4f().SetIdentity(); }
    float GetStereoSeparation(Camera&) override { return 0.0f; }
    float GetNear(Camera&) override { return 0.3f; }
    float GetFar(Camera&) override { return 100.0f; }
    float GetFieldOfView(Camera&) override { return 60.0f; }
    float GetAspect(Camera&) override { return 1.0f; }
    Rectf GetNormalizedViewportRect(Camera&) override { return Rectf(0.0f, 0.0f, 1.0f, 1.0f); }
    void SetNormalizedViewportRect(Camera&, const Rectf& rect) override { viewport = rect; }
    Transform* GetTransform(Camera&) override { return nullptr; }
    bool GetStereoMirrorMode(Camera&) override { return mirrorMode; }
    bool CheckStereoTarget(Camera&) override { return targetsBothEyes; }
    Camera* GetCurrentCamera() override { return current; }
    Rectf viewport;
    bool mirrorMode = false;
    bool targetsBothEyes = true;
    Camera* current = nullptr;
    // The rest answers as while nothing is installed.
    void GetHeadFollowingCameras(std::vector<Camera*>& cameras) override { cameras.clear(); }
};

class VREyeTextureDeviceTest : public VREyeTextureTest
{
protected:
    VREyeTextureDeviceTest()
    {
        // Zeroing comes first because it would wipe the name and callbacks set below. Callbacks
        // that are not set stay null.
        std::memset(&descriptor, 0, sizeof(descriptor));
        std::strcpy(descriptor.name, "split");
        descriptor.Initialize = &InitializeSplitLike;
        descriptor.IsPresent = &Present;
    }
    ~VREyeTextureDeviceTest() override
    {
        // Shuts down while the fakes, the window and the descriptor are all still alive. The check
        // for null covers a test that has already reset the device.
        if (device)
            device->Shutdown();
    }
    // Uses the descriptor and the fake as they stand, so a test must change descriptor.Initialize
    // or the fake's failure switches before calling this. Afterwards the eye textures exist if the
    // device asked for stages and they could be made.
    VRActiveDevice& Start()
    {
        device = std::make_unique<VRActiveDevice>(descriptor);
        EXPECT_TRUE(device->Initialize(true));
        device->EnableOutput();
        return *device;
    }

    ScopedScreen screen;
    FakeCamera cameraAccess;
    ScopedSeamInstall<VRCameraInterface> cameraInstall{VRCameraSeam(), &cameraAccess};
    // No Camera is constructed: the reference names 16 aligned bytes and serves as an identity,
    // for example when a test makes its address the current camera.
    alignas(16) unsigned char cameraStorage[16] = {};
    Camera& camera = *reinterpret_cast<Camera*>(cameraStorage);
    VRDeviceDescriptor descriptor;
    std::unique_ptr<VRActiveDevice> device;
};

// Split: each eye renders whole into its own texture of half the window,
// and the mirror puts the left eye left and the right eye right.
TEST_F(VREyeTextureDeviceTest, EyesRenderIntoHalfWindowTexturesThatTheMirrorShowsSideBySide)
{
    VRActiveDevice& vr = Start();
    ASSERT_TRUE(vr.IsActive());
    EXPECT_EQ(vr.GetInfo().eyeTextureWidth, 320) << "size 0 x 0 is half the window wide";
    EXPECT_EQ(vr.GetInfo().eyeTextureHeight, 480);
    ASSERT_EQ(rendering.textures.size(), 2u);
    vr.BeforeRender();
    for (int eye = 0; eye < 2; ++eye)
    {
        // Each eye has a texture of its own, so both get the full viewport, from 0 with width 1.
        // Only the target changes between the eyes.
        vr.SetupCameraForEye(camera, eye, 0);
        EXPECT_EQ(rendering.cameraTarget, rendering.textures[size_t(eye)].get());
        EXPECT_EQ(cameraAccess.viewport.x, 0.0f);
        EXPECT_EQ(cameraAccess.viewport.width, 1.0f);
        vr.EndEye(eye);
    }
    vr.RenderDeviceView(camera);
    ASSERT_EQ(rendering.quads.size(), 2u);
    for (int eye = 0; eye < 2; ++eye)
    {
        const VRDeviceViewQuad& q = rendering.quads[size_t(eye)];
        EXPECT_EQ(q.texture, rendering.textures[size_t(eye)].get());
        // The left eye's quad starts at 0 and the right eye's at 0.5, each half the window wide
        // and showing its whole texture.
        EXPECT_FLOAT_EQ(q.target.x, 0.5f * float(eye));
        EXPECT_FLOAT_EQ(q.target.width, 0.5f);
        EXPECT_FLOAT_EQ(q.source.width, 1.0f);
        EXPECT_FLOAT_EQ(q.source.height, 1.0f);
    }
    vr.AfterRender();
    EXPECT_TRUE(rendering.calls.empty()) << "textures in the device's own layout are not copied";
    vr.DisableOutput();
    EXPECT_TRUE(rendering.textures.empty());
}

// A mirror-mode camera rendered only the left eye: the right eye texture gets
// a copy of it and the eye ends. A current camera that targets one eye only
// shows no mirror.
TEST_F(VREyeTextureDeviceTest, AMirrorModeCameraCopiesItsLeftEyeAndAOneEyeCameraShowsNoMirror)
{
    VRActiveDevice& vr = Start();
    vr.BeforeRender();
    // Just the left eye is set up and EndEye is not called, which is the state a mirror-mode
    // camera leaves for RenderDeviceView to complete.
    vr.SetupCameraForEye(camera, 0, 0);
    cameraAccess.mirrorMode = true;
    vr.RenderDeviceView(camera);
    EXPECT_EQ(rendering.calls,
              std::vector<std::string>{"blit RTEyeTextureLeft0 -> RTEyeTextureRight0 scale 1 1 offset 0 0"});
    EXPECT_EQ(rendering.quads.size(), 2u) << "and the mirror shows both";

    cameraAccess.mirrorMode = false;
    cameraAccess.current = &camera;
    cameraAccess.targetsBothEyes = false;
    rendering.calls.clear();
    // Needed because a view that draws no mirror adds nothing, and the two quads from above would
    // still be there.
    rendering.quads.clear();
    vr.RenderDeviceView(camera);
    EXPECT_TRUE(rendering.calls.empty());
    EXPECT_TRUE(rendering.quads.empty());
    // The current camera stays set, so the return of the mirror depends on targetsBothEyes alone.
    cameraAccess.targetsBothEyes = true;
    vr.RenderDeviceView(camera);
    EXPECT_EQ(rendering.quads.size(), 2u);
}

// A mirror of one eye whose texture is twice as wide as the window: fit mode
// 1 narrows the window part, others crop the source, both centred.
TEST_F(VREyeTextureDeviceTest, TheMirrorFitsTheEyeByAspect)
{
    VRActiveDevice& vr = Start();
    vr.GetInfo().eyeTextureWidth = 960;
    vr.GetInfo().eyeTextureHeight = 360;
    vr.GetInfo().deviceViewMode = 1;
    // The new size in the info takes effect through a recreation: it is requested here and carried
    // out by BeforeRender.
    vr.RequestEyeTextureRecreation();
    vr.BeforeRender();
    // The texture's aspect is 2.667 and the window's 1.333, so a = 2. Cropping shows a source
    // width of 0.5 starting at 0.25; fit mode 1 keeps the whole source and draws it 0.5 high
    // starting at 0.25.
    const float a = (960.0f / 360.0f) / (640.0f / 480.0f);
    vr.RenderDeviceView(camera);
    ASSERT_EQ(rendering.quads.size(), 1u);
    EXPECT_FLOAT_EQ(rendering.quads[0].source.width, 1.0f / a);
    EXPECT_FLOAT_EQ(rendering.quads[0].source.x, (1.0f - 1.0f / a) / 2.0f);
    EXPECT_FLOAT_EQ(rendering.quads[0].target.height, 1.0f);
    vr.GetInfo().deviceViewFit = 1;
    // The quads are not cleared in between, so the checks on quads[0] hold only if this view
    // replaces the quad of the last one.
    vr.RenderDeviceView(camera);
    EXPECT_FLOAT_EQ(rendering.quads[0].source.width, 1.0f);
    EXPECT_FLOAT_EQ(rendering.quads[0].target.height, 1.0f / a);
    EXPECT_FLOAT_EQ(rendering.quads[0].target.y, (1.0f - 1.0f / a) / 2.0f);
}

TEST_F(VREyeTextureDeviceTest, ARenderScaleWhoseTexturesDoNotFitIsRefused)
{
    VRActiveDevice& vr = Start();
    // The limit is 460800. Scale 4 would need 1280 x 1920 = 2457600 per texture and is refused,
    // while scale 1.5 needs 480 x 720 = 345600 and fits.
    rendering.memoryLimit = 320 * 480 * 3;
    LogCapture log;
    vr.SetRenderScale(4.0f);
    EXPECT_EQ(vr.GetRenderScale(), 1.0f);
    EXPECT_EQ(log.Count("The Requested Render Scale: 4.000000, is too large. Not enough memory to allocate Eye "
                        "Textures. VRSettings.renderScale reverted to 1.000000."),
              1u);
    vr.SetRenderScale(1.5f);
    EXPECT_EQ(vr.GetRenderScale(), 1.5f);
    // An accepted scale only marks the textures dirty. They are rebuilt in BeforeRender, where the
    // width becomes 320 * 1.5 = 480.
    EXPECT_TRUE(vr.IsEyeTexturesDirty());
    vr.BeforeRender();
    ASSERT_EQ(rendering.textures.size(), 2u);
    EXPECT_EQ(rendering.textures[0]->description.width, 480) << "rebuilt at the new scale";
}

TEST_F(VREyeTextureDeviceTest, NoStagesMeansNoTexturesAndEyesShareTheBackBuffer)
{
    // Succeeds without asking for any stage. With no texture to render into, the target stays null
    // and the right eye gets the right half of the back buffer, from 0.5 with width 0.5.
    descriptor.Initialize = [](VRDeviceInfo*) { return true; };
    VRActiveDevice& vr = Start();
    ASSERT_TRUE(vr.IsActive());
    EXPECT_TRUE(rendering.textures.empty());
    vr.BeforeRender();
    vr.SetupCameraForEye(camera, 1, 0);
    EXPECT_EQ(rendering.cameraTarget, nullptr);
    EXPECT_FLOAT_EQ(cameraAccess.viewport.x, 0.5f);
    EXPECT_FLOAT_EQ(cameraAccess.viewport.width, 0.5f);
}

// One triangle, as three x, y pairs and three indices. The arrays are static because
// GetOcclusionMesh hands out pointers to them.
const float kMeshPoints[] = {0, 0, 1, 0, 0, 1};
const uint16_t kMeshIndices[] = {0, 1, 2};
// Lives outside the test because the callback lambdas capture nothing and can reach only static
// data. It therefore outlasts a test and is cleared before use.
std::vector<int> s_PreparedEyes;

// The hidden-area mesh is drawn only for a full-eye viewport while an eye
// renders; on a single-pass device each eye gets its own mesh and half.
TEST_F(VREyeTextureDeviceTest, TheOcclusionMeshCoversOnlyAWholeEyeViewport)
{
    descriptor.Initialize = [](VRDeviceInfo* info)
    {
        info->PrepareOcclusionMesh = [](int eye) { s_PreparedEyes.push_back(eye); };
        info->GetOcclusionMesh = [](int, const float** v, const uint16_t** i, int* count)
        {
            *v = kMeshPoints;
            *i = kMeshIndices;
            *count = 3;
            return true;
        };
        return true;
    };
    s_PreparedEyes.clear();
    VRActiveDevice& vr = Start();
    vr.DrawOcclusionMesh(Rectf(0, 0, 1, 1));
    EXPECT_TRUE(rendering.calls.empty()) << "no eye is rendering";
    vr.SetupCameraForEye(camera, 1, 0);
    vr.DrawOcclusionMesh(Rectf(0, 0, 0.5f, 1));
    EXPECT_TRUE(rendering.calls.empty()) << "a part of the eye";
    vr.DrawOcclusionMesh(Rectf(0, 0, 1, 1));
    EXPECT_EQ(rendering.calls, std::vector<std::string>{"occlusion 3 eye -1"});
    // Eye 1 appears once, so the two refused draws prepared no mesh.
    EXPECT_EQ(s_PreparedEyes, std::vector<int>{1});

    rendering.calls.clear();
    // In single-pass rendering one call draws both eyes, each with an offset and a width of half
    // the target: 0 and 0.5 for the left, 0.5 and 0.5 for the right. The final "both eyes" entry
    // must follow the two meshes.
    rendering.singlePassNow = true;
    rendering.stereoKind = 1;
    vr.DrawOcclusionMesh(Rectf(0, 0, 1, 1));
    EXPECT_EQ(rendering.calls,
              (std::vector<std::string>{"occlusion 3 eye 0 at 0 0.5", "occlusion 3 eye 1 at 0.5 0.5", "both eyes"}));
}

TEST_F(VREyeTextureDeviceTest, AnInitialisedDeviceTurnsTheScreenAndGivesItsOrientationBack)
{
    WindowsScreenManager& screenManager = *GetScreenManager();
    // Kept for the end of the test, since ScopedScreen restores only the window's width and
    // height.
    const int requested = screenManager.requestedOrientation, current = screenManager.GetOrientation();
    // The request (0) and the actual orientation (1) are made to differ, so the check after
    // Shutdown can tell which one is given back: it is the actual one.
    screenManager.requestedOrientation = 0;
    screenManager.SetOrientation(1);
    Start();
    EXPECT_EQ(screenManager.requestedOrientation, 3);
    device->Shutdown();
    // Leaves the pointer null, so the fixture's destructor does not shut the device down a second
    // time.
    device.reset();
    EXPECT_EQ(screenManager.requestedOrientation, 1) << "the orientation the screen had before";
    screenManager.requestedOrientation = requested;
    screenManager.SetOrientation(current);
}

// Turning the mirror off or on clears the window once, before the next frame
// renders.
TEST_F(VREyeTextureDeviceTest, AChangedMirrorSettingClearsTheWindowOnce)
{
    VRActiveDevice& vr = Start();
    vr.SetShowDeviceView(false);
    vr.BeforeRender();
    // A second frame with the same setting must not clear again, hence the count of 1 after two
    // calls.
    vr.BeforeRender();
    EXPECT_EQ(rendering.screenClears, 1);
    vr.RenderDeviceView(camera);
    EXPECT_TRUE(rendering.quads.empty()) << "no mirror while it is off";
}

TEST_F(VREyeTextureDeviceTest, OutputStopsWhenTheEyeTexturesCannotBeMade)
{
    // Must be set before Start, which is where the textures are made. Initialize still succeeds
    // there; it is the output that does not stay active.
    rendering.failCreation = true;
    VRActiveDevice& vr = Start();
    EXPECT_FALSE(vr.IsActive());
    EXPECT_TRUE(rendering.textures.empty());
    vr.BeforeRender();
    vr.SetupCameraForEye(camera, 0, 0);
    EXPECT_EQ(rendering.cameraTarget, nullptr) << "an inactive device sets no target";
}
} // namespace
