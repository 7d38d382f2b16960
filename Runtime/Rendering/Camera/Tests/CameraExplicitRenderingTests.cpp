/*
 * Exercises the renders a camera can be asked for directly: into a cubemap, from a script, in
 * stereo, and with cull results supplied by the caller. The fixture supplies a forward pass that
 * draws nothing and appends a snapshot of the camera to a file-wide list, which the tests read
 * once the render call has returned. Most tests give the camera distinctive settings first, then
 * check both what the pass saw during the render and that the settings are back afterwards. The
 * stereo and loop tests put their own recorder behind an engine interface instead, and such a
 * recorder must be uninstalled before it is destroyed.
 */
#include <string>
#include <vector>

#include "Tools/Testing/InactiveVRDevice.h"
#include "Runtime/Devices/VR/VRDeviceInterface.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera/CameraCulling.h"
#include "Runtime/Rendering/Camera/CameraExplicitRendering.h"
#include "Runtime/Rendering/Camera/CameraLoops.h"
#include "Runtime/Rendering/CameraFrame.h"
#include "Runtime/Rendering/Camera/CameraStack.h"
#include "Runtime/Rendering/RenderLoops/RenderLoop.h"
#include "Runtime/Rendering/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Image/TextureFormat.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"

namespace
{
// The lookup by name makes this independent of registration order: a class that another set of
// tests has already added, such as RenderTexture, is skipped instead of being registered twice.
void RegisterExplicitRenderClasses(TypeRegistry& registry)
{
    // Just the first element spells out std::pair. The element type is deduced from it and the
    // other braces convert to that type, so each function listed here needs the same signature.
    for (auto [name, add] : {std::pair{"RenderTexture", &RenderTexture::RegisterClass},
                             {"RenderSettings", &RenderSettings::RegisterClass},
                             {"QualitySettings", &QualitySettings::RegisterClass},
                             {"Texture2D", &Texture2D::RegisterClass},
                             {"Cubemap", &Cubemap::RegisterClass},
                             {"PlayerSettings", &PlayerSettings::RegisterClass}})
        if (registry.FindByName(name) == nullptr)
            add(registry);
}
// Being a namespace-scope object, this hands the function over during static initialisation,
// before the tests start.
const TypeSystemTestRegistration s_ExplicitRegistration(&RegisterExplicitRenderClasses);

// What the forward pass saw of the camera each time it ran.
struct ForwardVisit
{
    // Field of view, aspect and path are copied out during the pass, because a cubemap render puts
    // the camera's own values back before it returns.
    float fov;
    float aspect;
    int path;
    // Borrowed, and good for comparing addresses only: a temporary target may already be back in
    // the pool when a test looks at it.
    RenderTexture* target;
    Matrix4x4f worldToCamera;
    bool invertedCulling;
};
// At file scope because the forward pass is a plain function with no parameter that could lead it
// to the test. SetUp empties it, and tests that render in several rounds clear it between them.
std::vector<ForwardVisit> s_Visits;

// The user back-face flag of the device the test's logging device forwards to.
bool DeviceCullsInverted()
{
    GfxDevice* device = GetGfxDevice();
    const auto* logging = dynamic_cast<LoggingGfxDevice*>(device);
    // Without a logging wrapper, or with one that forwards to nothing, the flag is read from the
    // current device itself.
    GfxDevice* target = logging != nullptr && logging->GetTarget() != nullptr ? logging->GetTarget() : device;
    return target->GetUserBackfaceMode();
}

// A camera render runs the forward pass for opaque and again for transparent objects. Recording
// the opaque run alone makes one visit equal one camera render, so six cube faces give a count of
// 6.
void RecordingForward(RenderPassContext& context, const DynamicArray<VisibleObjectEntry>&, CullResults&, bool opaque,
                      bool, bool, uint32_t)
{
    Camera& camera = *context.camera;
    if (opaque)
        s_Visits.push_back({camera.GetFov(), camera.GetAspect(), camera.GetRenderingPath(),
                            camera.GetCurrentTargetTexture(), camera.GetWorldToCameraMatrix(), DeviceCullsInverted()});
}

// A VR device that records the camera and eye calls it receives.
class RecordingVRDevice : public InactiveVRDevice
{
public:
    bool IsActive() override { return true; }
    bool DevicePacesFrames() override { return false; }
    bool IsSinglePassStereo() override { return singlePass; }
    void SetupCameraForEye(Camera&, int eye, int mode) override
    {
        calls.push_back("eye " + std::to_string(eye) + " mode " + std::to_string(mode));
    }
    void EndEye(int eye) override { calls.push_back("end " + std::to_string(eye)); }
    void RenderDeviceView(Camera&) override { calls.push_back("device view"); }
    // Moves x by -1 for eye 0 and by +1 for the other eye, so that the two views can be told
    // apart. The stereo test finds the same number, sign included, in element 12 of the camera's
    // world-to-camera matrix.
    Matrix4x4f GetEyeToWorldMatrix(Camera&, int eye) override
    {
        Matrix4x4f m;
        m.SetTranslate(Vector3f(eye == 0 ? -1.0f : 1.0f, 0.0f, 0.0f));
        return m;
    }
    void GetCullingMatrices(Camera& camera, Matrix4x4f& view, Matrix4x4f& projection, float& separation) override
    {
        view.SetTranslate(Vector3f(0.0f, 0.0f, -2.0f));
        projection = camera.GetProjectionMatrix();
        separation = 0.064f;
        // Leaves a mark in the call list because this request is expected when both eyes are
        // rendered and not when one eye is.
        calls.push_back("culling matrices");
    }
    // Switched by the stereo test between cases, while the device stays installed.
    bool singlePass = false;
    std::vector<std::string> calls;
};

// The eye render of the stereo tests: records the flags and the camera's view.
struct EyeRecord
{
    uint32_t flags;
    Matrix4x4f worldToCamera;
};
// The untyped pointer is the last argument the test gives to RenderStereo and must be a vector of
// EyeRecord. The view is copied here because the camera has its own view back when RenderStereo
// returns.
void RecordEye(Camera& camera, CullResults&, uint32_t flags, void* data)
{
    static_cast<std::vector<EyeRecord>*>(data)->push_back({flags, camera.GetWorldToCameraMatrix()});
}

// The test device that keeps the viewport it is given.
class ViewportKeepingDevice : public CameraTestDevice
{
public:
    using CameraTestDevice::CameraTestDevice;
    // Copies the rectangle before passing it on, so the pointer must not be null. GetViewport then
    // reports the last rectangle set, which lets a test see whether a render put the earlier one
    // back.
    void SetViewport(const RectInt* rect) override
    {
        viewport = *rect;
        CameraTestDevice::SetViewport(rect);
    }
    void GetViewport(RectInt* out) override { *out = viewport; }
    RectInt viewport;
};

// Compares without a tolerance: a matrix that was saved and put back has to match in all 16
// elements, and a NaN counts as a difference.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

class CameraExplicitRenderingTest : public CameraTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since what follows relies on the device and object helpers
        // it prepares. TearDown mirrors this by calling the base last.
        CameraTest::SetUp();
        context = CreateShaderGlobalState(false);
        s_Visits.clear();
        quality = InstallManager<QualitySettings>(kQualitySettingsSlot);
        renderSettings = InstallManager<RenderSettings>(kRenderSettingsSlot);
        GetGraphicsCaps().hasRenderToCubemap = true;
        GetGraphicsCaps().hasRenderToTexture = true;
        camera = MakeCamera();
        // Clear flags 2 clear to the background colour whether or not a skybox material is set, so
        // these tests need no sky.
        camera->SetClearFlags(2);
    }
    void TearDown() override
    {
        // The stereo test installs a device that lives on its own stack and is gone by now, so the
        // interface must stop pointing at it before anything else is torn down.
        SetVRDeviceInterface(nullptr);
        GlobalManagerSlots::ClearManager(quality);
        GlobalManagerSlots::ClearManager(renderSettings);
        // Set by the stereo test alone; for the other tests there is no player settings manager to
        // take out of its slot.
        if (player != nullptr)
            GlobalManagerSlots::ClearManager(player);
        // The registry outlives the test, so it is left with no current camera before the base
        // fixture cleans up.
        GetCameraRegistry()->SetCurrentCamera(0, nullptr);
        DestroyShaderGlobalState();
        CameraTest::TearDown();
    }
    // Size and dimension are set before OnCreatedOrLoaded so that the texture awakes with its
    // final shape. The result is passed through Own, so callers don't destroy it.
    RenderTexture* MakeRenderTexture(int size, int dimension)
    {
        RenderTexture* texture = Own(Object::Produce<RenderTexture>());
        texture->SetWidth(size);
        texture->SetHeight(size);
        texture->SetDimension(dimension);
        texture->OnCreatedOrLoaded(kAwakeModeDefault);
        return texture;
    }
    // Makes 16 by 16 faces. Readability is set separately from the format, which lets a test break
    // one requirement while keeping the other.
    Cubemap* MakeCubemap(TextureFormat format, bool readable)
    {
        Cubemap* cube = Own(Object::Produce<Cubemap>());
        EXPECT_TRUE(cube->InitTexture(16, 16, format, 0, 6, 1));
        cube->SetIsReadable(readable);
        return cube;
    }
    int ForwardVisitCount() const { return static_cast<int>(s_Visits.size()); }

    ShaderGlobalState* context = nullptr;
    QualitySettings* quality = nullptr;
    RenderSettings* renderSettings = nullptr;
    PlayerSettings* player = nullptr;
    Camera* camera = nullptr;
    // The tests don't mention this member, yet it has to exist while they render: it is what
    // carries RecordingForward to the render loop.
    ForwardOnlyRenderLoopPasses m_Passes{&RecordingForward};
};

// A refused render has to return false, log exactly one message, draw nothing and leave the camera
// as it was.
TEST_F(CameraExplicitRenderingTest, RenderToCubemapRefusesWhatItCannotRenderInto)
{
    RenderTexture* target = MakeRenderTexture(32, kTexDim2D);
    camera->SetTargetTexture(target);
    // Differs from the 90 degrees used for cube faces, so a refusal that came after the camera had
    // been changed would show.
    camera->SetFov(45.0f);
    struct Case
    {
        Texture* texture;
        const char* message;
    };
    // Each texture breaks one rule. The first has an accepted format but isn't readable, the
    // second is readable but compressed, the third is a render texture of the wrong dimension. The
    // texts are compared whole, spacing included.
    const Case cases[] = {
        {MakeCubemap(kTexFormatRGBA32, false), "Unable to render to cubemap, make sure it's marked as'Readable'"},
        {MakeCubemap(kTexFormatDXT1, true), "Unsupported cubemap format - needs to be RGBA32, ARGB32 or RGB24"},
        {MakeRenderTexture(16, kTexDim2D), "Render texture must be a cubemap"},
        {nullptr, "A valid Cubemap texture or render texture must be provided"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Created anew in each round, so the comparison sees the message of this case and nothing
        // from the one before.
        LogCapture log;
        EXPECT_FALSE(camera->RenderToCubemap(c.texture, 63, 0, 0));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(camera->GetTargetTexture(), target);
        EXPECT_EQ(camera->GetFov(), 45.0f);
    }
    EXPECT_EQ(ForwardVisitCount(), 0);
}

TEST_F(CameraExplicitRenderingTest, RenderToCubemapDrawsTheMaskedFacesAndPutsTheCameraBack)
{
    RenderTexture* cube = MakeRenderTexture(16, kTexDimCube);
    // An empty face mask is a success that draws nothing, not an error.
    EXPECT_TRUE(camera->RenderToCubemap(cube, 0, 0, 0));
    EXPECT_EQ(ForwardVisitCount(), 0);

    // A legacy-deferred camera with its own target and field of view.
    RenderTexture* target = MakeRenderTexture(32, kTexDim2D);
    camera->SetTargetTexture(target);
    // With deferred lighting available, a stored path of 2 would really be used. A recorded path
    // of 1 therefore proves that the face renders switch to forward.
    camera->SetRenderingPath(2);
    GetGraphicsCaps().hasDeferredLighting = true;
    camera->SetFov(45.0f);
    camera->SetAspect(2.0f);
    // Taken before the render so that the check at the end shows that the temporaries borrowed for
    // the faces went back.
    const size_t takenBefore = GetTemporaryRenderTexturePool()->GetTakenCount();
    // Mask 63 has the six lowest bits set, one for each face. The count that follows is asserted,
    // because the loop indexes the visits by face.
    ASSERT_TRUE(camera->RenderToCubemap(cube, 63, 0, 0));
    ASSERT_EQ(ForwardVisitCount(), 6);
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        const ForwardVisit& visit = s_Visits[static_cast<size_t>(face)];
        EXPECT_EQ(visit.fov, 90.0f);
        EXPECT_EQ(visit.aspect, 1.0f);
        EXPECT_EQ(visit.path, 1);
        EXPECT_NE(visit.target, nullptr);
        EXPECT_NE(visit.target, target);
        // Every face, not only the first, is drawn with inverted culling:
        // the face views flip the winding.
        EXPECT_TRUE(visit.invertedCulling);
        // The face's forward axis is the camera's viewing direction (-z).
        const float* forward = kCubeFaceAxes[face][2];
        // Reads elements 2, 6 and 10, which form the third row of the column-major matrix, and
        // compares them with the x, y and z of the face's axis.
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(visit.worldToCamera[axis * 4 + 2], forward[axis]);
    }
    EXPECT_FALSE(DeviceCullsInverted());
    // Checks the stored path and aspect, the values set on the camera, not the ones a render works
    // out from them.
    EXPECT_EQ(camera->GetStoredRenderingPath(), 2);
    EXPECT_EQ(camera->GetFov(), 45.0f);
    EXPECT_EQ(camera->GetStoredAspect(), 2.0f);
    EXPECT_EQ(camera->GetTargetTexture(), target);
    // The texture pointer alone is not enough: the colour surfaces the camera draws to must be
    // those of its own target again.
    EXPECT_EQ(camera->GetTargetColorSurfaces()[0], target->GetColorSurface().object);
    EXPECT_EQ(GetTemporaryRenderTexturePool()->GetTakenCount(), takenBefore);

    // A readable cubemap of a plain format renders too.
    s_Visits.clear();
    // Mask 1 | 4 selects two faces, hence two visits.
    EXPECT_TRUE(camera->RenderToCubemap(MakeCubemap(kTexFormatRGBA32, true), 1 | 4, 0, 0));
    EXPECT_EQ(ForwardVisitCount(), 2);
}

TEST_F(CameraExplicitRenderingTest, AScriptRenderRestoresTheDeviceUnlessToldNotTo)
{
    // This device lives on the test's stack, so the fixture's device has to be made current again
    // before the test returns.
    ViewportKeepingDevice gfx(&nullDevice);
    SetGfxDeviceForThread(&gfx);
    // Viewport and view are chosen to differ from what the camera sets, an 800 wide viewport and a
    // view from z = -10. Otherwise a restored state and an untouched one would look alike.
    const RectInt viewport{1, 2, 3, 4};
    Matrix4x4f view;
    view.SetTranslate(Vector3f(5.0f, 6.0f, 7.0f));
    camera->GetTransform()->SetPosition(Vector3f(0.0f, 0.0f, -10.0f));
    for (uint32_t flags :
         {uint32_t(kRenderFlagBindTarget), uint32_t(kRenderFlagBindTarget | kRenderFlagDontRestoreState)})
    {
        SCOPED_TRACE(flags);
        s_Visits.clear();
        gfx.SetViewport(&viewport);
        gfx.SetViewMatrix(&view);
        camera->RenderFromScript(flags, nullptr, nullptr);
        EXPECT_EQ(ForwardVisitCount(), 1);
        RectInt after;
        gfx.GetViewport(&after);
        const bool restored = (flags & kRenderFlagDontRestoreState) == 0;
        // Comparing with `restored` tests both directions: the old viewport must be back in the
        // first round and must not be back in the second.
        EXPECT_EQ(after.x == 1 && after.y == 2 && after.width == 3 && after.height == 4, restored);
        EXPECT_EQ(SameMatrix(*gfx.GetViewMatrix(), view), restored);
        if (!restored)
        {
            // Without restoring, the device keeps the camera's own full-width viewport.
            EXPECT_EQ(after.width, 800);
        }
    }
    SetGfxDeviceForThread(&device);
}

// Before a script's render culls, the two before-render hooks and then the
// camera-render callbacks run with the camera (the canvases submit there); a
// type-4 camera runs none of them.
TEST_F(CameraExplicitRenderingTest, AScriptRenderRunsTheBeforeRenderHooksAndCallbacksUnlessTypeFour)
{
    // Static so that the lambdas can reach it without capturing, which keeps them convertible to
    // plain function pointers.
    static std::vector<std::string> s_Calls;
    ScopedPlayerLoopTable table;
    SetPlayerLoopHook(PlayerLoopHook::kPlaceCameraCanvases, [] { s_Calls.push_back("hook 1"); });
    SetPlayerLoopHook(PlayerLoopHook::kWillRenderCanvases, [] { s_Calls.push_back("hook 2"); });
    // Writes "camera" just when the type is 1 and the forward pass has not run yet. A callback
    // that came after drawing would write "late" and fail the comparison.
    auto callback = [](Camera& rendered)
    { s_Calls.push_back(rendered.GetCameraType() == 1 && s_Visits.empty() ? "camera" : "late"); };
    GetCameraRenderCallbacks().Register(callback);
    for (const int type : {1, 4})
    {
        SCOPED_TRACE(type);
        s_Calls.clear();
        s_Visits.clear();
        camera->SetCameraType(type);
        camera->RenderFromScript(kRenderFlagBindTarget, nullptr, nullptr);
        // A type-4 camera still draws; what it skips is the hooks and callbacks.
        EXPECT_EQ(ForwardVisitCount(), 1);
        const std::vector<std::string> expected =
            type == 1 ? std::vector<std::string>{"hook 1", "hook 2", "camera"} : std::vector<std::string>{};
        EXPECT_EQ(s_Calls, expected);
    }
    // The callback list is shared and outlives this test, so the entry must be taken out again.
    GetCameraRenderCallbacks().Unregister(callback);
    camera->SetCameraType(1);
}

// A render of its own (from a script, with or without restoring, or a camera
// rendered outside a stack) never leaves the registry holding its stack state,
// which ends with the call: the state current before the call is current after it.
TEST_F(CameraExplicitRenderingTest, NoRenderLeavesItsStackStateWithTheRegistry)
{
    CameraRegistry* registry = GetCameraRegistry();
    ASSERT_NE(registry, nullptr);
    const uint32_t restoring = kRenderFlagBindTarget,
                   notRestoring = kRenderFlagBindTarget | kRenderFlagDontRestoreState;
    for (const bool nested : {false, true})
    {
        SCOPED_TRACE(nested ? "inside another camera's stack" : "outside any stack");
        // As a script's OnPreRender of another camera would: its stack is current.
        CameraStackState outer;
        // In the nested round this makes the outer state current, so `before` holds its address
        // and each render has to bring exactly that address back.
        if (nested)
            outer.InitForCamera(*camera);
        void* const before = registry->GetCurrentRenderState();
        // The non-restoring render runs twice in a row, so that its second run starts from
        // whatever the first one left behind.
        for (const uint32_t flags : {restoring, notRestoring, notRestoring})
        {
            camera->RenderFromScript(flags, nullptr, nullptr);
            EXPECT_EQ(registry->GetCurrentRenderState(), before) << flags;
        }
        EXPECT_EQ(registry->GetCurrentCamera(), camera);
        // The next render through the registry's state writes into a live one.
        CullAndRenderCameraOnce(*camera);
        EXPECT_EQ(registry->GetCurrentRenderState(), before);
        outer.ReleaseTextures();
    }
    // Both outer states have been destroyed by now, and the registry must not hold the address of
    // either.
    EXPECT_EQ(registry->GetCurrentRenderState(), nullptr);
}

TEST_F(CameraExplicitRenderingTest, StereoRendersEachEyeOrOnePassAndPutsTheCameraBack)
{
    RecordingVRDevice vr;
    SetVRDeviceInterface(&vr);
    player = Own(Object::Produce<PlayerSettings>());
    // Stereo path 2 together with the instancing capability is what lets a single-pass device draw
    // both eyes at once, seen below as mode 2 and the instanced flag.
    player->m_StereoRenderingPath = 2;
    GlobalManagerSlots::SetManager(kPlayerSettingsSlot, player);
    GetGraphicsCaps().hasInstancedStereo = true;
    camera->GetTransform()->SetPosition(Vector3f(0.0f, 1.0f, 0.0f));
    const Rectf viewport(0.1f, 0.2f, 0.5f, 0.6f);
    camera->SetNormalizedViewportRect(viewport);
    // Taken before the first render as the reference each case is compared with.
    const Matrix4x4f worldToCamera = camera->GetWorldToCameraMatrix();

    struct Case
    {
        int targetEye;
        bool singlePass;
        std::vector<std::string> calls;
        std::vector<uint32_t> flags;
    };
    // Target eye 3 means both eyes and 1 means eye 0 alone. The last case shows that single pass
    // needs both eyes: with one eye it falls back to mode 0, without the instanced flag or the
    // culling matrices.
    const Case cases[] = {{3,
                           false,
                           {"culling matrices", "eye 0 mode 0", "end 0", "eye 1 mode 0", "end 1", "device view"},
                           {kRenderFlagBindTarget, kRenderFlagBindTarget}},
                          {3,
                           true,
                           {"culling matrices", "eye 0 mode 2", "end 0", "device view"},
                           {kRenderFlagBindTarget | kRenderFlagInstancedStereo}},
                          {1, true, {"eye 0 mode 0", "end 0", "device view"}, {kRenderFlagBindTarget}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "eye " << c.targetEye << " single pass " << c.singlePass);
        vr.calls.clear();
        vr.singlePass = c.singlePass;
        camera->SetTargetEye(c.targetEye);
        std::vector<EyeRecord> eyes;
        camera->RenderStereo(kRenderFlagBindTarget, 0, &RecordEye, &eyes);
        EXPECT_EQ(vr.calls, c.calls);
        // Asserted because the loop below indexes the expected flags by eye.
        ASSERT_EQ(eyes.size(), c.flags.size());
        for (size_t i = 0; i < eyes.size(); ++i)
        {
            EXPECT_EQ(eyes[i].flags, c.flags[i]);
            // Each eye renders with its own view.
            EXPECT_EQ(eyes[i].worldToCamera[12], i == 0 ? -1.0f : 1.0f);
        }
        EXPECT_TRUE(SameMatrix(camera->GetWorldToCameraMatrix(), worldToCamera));
        const Rectf after = camera->GetNormalizedViewportRect();
        EXPECT_TRUE(after.x == viewport.x && after.y == viewport.y && after.width == viewport.width &&
                    after.height == viewport.height);
    }
}
// Takes the render calls of the camera loops and keeps what each was given.
class RenderCallRecorder final : public CameraLoopsInterface
{
public:
    // No loop is created through this recorder, so a camera that needs one has to be made before
    // the recorder is installed.
    CameraRenderLoop* CreateRenderLoop(Camera&) override { return nullptr; }
    void DestroyRenderLoop(CameraRenderLoop*) override {}
    bool HasImageEffects(const CameraRenderLoop&) override { return false; }
    void Render(Camera& camera, CullResults&, ShaderGlobalState&, const CameraMatrices* matrices, uint32_t flags,
                CameraRenderLoopFunction* renderLoop) override
    {
        calls.push_back({&camera, matrices, flags, renderLoop});
    }
    void CleanupAfterRendering(Camera&, CullResults*) override {}
    void ReleaseFrameShared(CameraFrameShared&) override {}

    struct Call
    {
        Camera* camera;
        // Holds the caller's pointer, not a copy, which lets the test check that the very same
        // record was handed on.
        const CameraMatrices* matrices;
        uint32_t flags;
        CameraRenderLoopFunction* renderLoop;
    };
    std::vector<Call> calls;
};

// Both explicit entries render with the default loop; only the one with a
// matrix record hands it on.
TEST_F(CameraExplicitRenderingTest, ExplicitRendersHandTheLoopsTheirMatrixRecord)
{
    // Made before the recorder takes over the loops. This local and the context below hide the
    // fixture members of the same names.
    Camera* camera = MakeCamera();
    CullResults cull;
    ShaderGlobalState context;
    CameraMatrices matrices;
    RenderCallRecorder recorder;
    {
        // The inner scope ends the installation before the camera and the recorder are destroyed.
        ScopedSeamInstall<CameraLoopsInterface> installed(CameraLoopsSeam(), &recorder);
        camera->RenderWithCull(cull, context, 3);
        camera->RenderWithLoop(cull, context, &matrices, 5);
    }
    // Flags 3 and 5 differ so that the two calls cannot be mistaken for each other and show that
    // flags pass through unchanged.
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0].matrices, nullptr);
    EXPECT_EQ(recorder.calls[0].flags, 3u);
    EXPECT_EQ(recorder.calls[1].camera, camera);
    EXPECT_EQ(recorder.calls[1].matrices, &matrices);
    EXPECT_EQ(recorder.calls[1].flags, 5u);
    EXPECT_EQ(recorder.calls[1].renderLoop, nullptr);
}
} // namespace
