/*
 * Tests which cameras a display's frame renders and in what order, and how the camera registry
 * copes with changes made while it is being walked. Cameras and projectors are built on inactive
 * game objects and join the registry on activation; RenderDisplayCameras then calls the recording
 * steps, which append each rendered camera to a file-wide list that the tests compare. Other tests
 * cover render-object listeners, intermediate renderers and the sort keys of projectors. The last
 * one checks, without the fixture, how a projector corrects its own values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/CameraFrame.h"
#include "Runtime/Rendering/RenderLoops/MotionVectors.h"
#include "Runtime/Rendering/Lighting/Projector.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"
#include "Runtime/Rendering/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Rendering/Renderers/IntermediateRenderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Shell/Window/DisplayBackend.h"
#include "Runtime/Shell/Window/Displays.h"

namespace
{
// File-wide so that the recording steps and the plain callback functions can reach them. SetUp
// resets both, as a test would otherwise see the cameras of the one before.
std::vector<Camera*> s_Rendered;
Camera* s_EnableDuringPass = nullptr;

// Records each camera the frame's loop renders; no stacks, no scriptable
// pipeline.
class RecordingSteps : public CameraFrameSteps
{
public:
    void* JoinStack(Camera&) override { return nullptr; }
    void FinishStack(void*) override {}
    void CullAndRender(Camera& camera) override { s_Rendered.push_back(&camera); }
    bool RenderScripted(Camera* const*, int) override { return false; }
};

// A scripted pipeline that takes every display, counting what it is offered.
class TakingScriptableRender final : public RecordingSteps
{
public:
    // Returning true claims the display, so the built-in loop renders none of its cameras.
    bool RenderScripted(Camera* const*, int count) override
    {
        offered = count;
        return true;
    }
    int offered = 0;
};

// Frame callback that enables the chosen camera from inside the pass, while another camera is
// being handled. It does nothing when no camera is chosen.
void EnableDuringPass(Camera& camera)
{
    if (s_EnableDuringPass != nullptr && &camera != s_EnableDuringPass)
        s_EnableDuringPass->SetEnabled(true);
}

class CameraRegistryTest : public RendererSpineTest
{
protected:
    void SetUp() override
    {
        RendererSpineTest::SetUp();
        s_Rendered.clear();
        s_EnableDuringPass = nullptr;
    }

    RecordingSteps m_Steps;
    void RenderCameras(int display, CameraFrameCallback callback = nullptr)
    {
        RenderDisplayCameras(display, m_Steps, callback);
    }

    // Depth and enabled state are set while the object is still inactive, so the camera joins the
    // registry on activation with its final depth and so in its sorted place.
    Camera* MakeCamera(float depth, bool enabled = true)
    {
        GameObject* go = MakeObject(false);
        Camera* camera = Add<Camera>(*go);
        camera->SetDepth(depth);
        camera->SetEnabled(enabled);
        go->Activate();
        return camera;
    }

    // The material is set before activation because the projector's sort key is taken when it
    // joins the registry. A null material is allowed.
    Projector* MakeProjector(Material* material)
    {
        GameObject* go = MakeObject(false);
        Projector* projector = Add<Projector>(*go);
        projector->SetMaterial(material);
        go->Activate();
        return projector;
    }

    // Materials are remembered in order of creation, so a test can pick one by index and destroy
    // them all at the end.
    Material* MakeMaterial(int queue)
    {
        Material* material = Object::Produce<Material>();
        material->SetCustomRenderQueue(queue);
        m_Materials.push_back(material);
        return material;
    }

    // Not part of the fixture's TearDown: a test that makes materials calls it as its last step.
    void TearDownMaterials()
    {
        for (Material* m : m_Materials)
            DestroyObjectInstance(m);
    }

    std::vector<Material*> m_Materials;
};
} // namespace

TEST_F(CameraRegistryTest, EqualDepthsRenderInRegistrationOrder)
{
    // Depths 0, 0, -1 and 5 give the order front, a, b, back. Only a and b tie, and a was
    // registered first.
    Camera* a = MakeCamera(0);
    Camera* b = MakeCamera(0);
    Camera* front = MakeCamera(-1);
    Camera* back = MakeCamera(5);
    RenderCameras(0);
    EXPECT_EQ(s_Rendered, (std::vector<Camera*>{front, a, b, back}));

    // Disabling and enabling one moves it behind the other.
    a->SetEnabled(false);
    a->SetEnabled(true);
    s_Rendered.clear();
    RenderCameras(0);
    EXPECT_EQ(s_Rendered, (std::vector<Camera*>{front, b, a, back}));
    EXPECT_EQ(GetCameraRegistry()->GetAllCamerasCount(), 4);
}

TEST_F(CameraRegistryTest, ACameraEnabledWhileRenderingJoinsAfterThePass)
{
    Camera* first = MakeCamera(0);
    Camera* late = MakeCamera(1, false);
    s_EnableDuringPass = late;
    // The late camera is enabled while the first is being handled. It has to wait, because adding
    // it at once would change the list during the walk.
    RenderCameras(0, &EnableDuringPass);
    EXPECT_EQ(s_Rendered, (std::vector<Camera*>{first}));
    EXPECT_FALSE(GetCameraRegistry()->IsRendering());
    EXPECT_EQ(GetCameraRegistry()->GetOnscreenCameraIDs().size(), 2u) << "added once the pass ended";

    s_Rendered.clear();
    s_EnableDuringPass = nullptr;
    RenderCameras(0);
    EXPECT_EQ(s_Rendered, (std::vector<Camera*>{first, late}));
}

TEST_F(CameraRegistryTest, ACameraDisabledWhileRenderingLeavesAfterThePass)
{
    Camera* first = MakeCamera(0);
    Camera* second = MakeCamera(1);
    // Static, so the lambda can use it without a capture.
    static Camera* s_Disable;
    s_Disable = second;
    RenderCameras(0, [](Camera&) { s_Disable->SetEnabled(false); });
    EXPECT_EQ(s_Rendered, (std::vector<Camera*>{first})) << "a disabled camera is skipped in the same pass";
    // The removal has been carried out by the time the pass returns, so only the first camera's ID
    // is left.
    EXPECT_EQ(GetCameraRegistry()->GetOnscreenCameraIDs(), (std::vector<int32_t>{first->GetInstanceID()}));
}

TEST_F(CameraRegistryTest, DisablingTheCurrentCameraMakesTheFirstCurrent)
{
    Camera* a = MakeCamera(0);
    Camera* b = MakeCamera(1);
    // Disabling b hands the current place to a, the first camera left. When a is disabled too
    // there is nothing to fall back on, and the current camera becomes null.
    GetCameraRegistry()->SetCurrentCamera(b->GetInstanceID(), nullptr);
    b->SetEnabled(false);
    EXPECT_EQ(GetCameraRegistry()->GetCurrentCamera(), a);
    GetCameraRegistry()->SetCurrentCamera(a->GetInstanceID(), nullptr);
    a->SetEnabled(false);
    EXPECT_EQ(GetCameraRegistry()->GetCurrentCamera(), nullptr);
}

TEST_F(CameraRegistryTest, CamerasOfInactiveDisplaysAreSkipped)
{
    Camera* main = MakeCamera(0);
    Camera* second = MakeCamera(0);
    second->SetTargetDisplay(1);
    // Display 0 renders even though no display table has been filled in.
    RenderCameras(0);
    RenderCameras(1);
    EXPECT_EQ(s_Rendered, (std::vector<Camera*>{main})) << "display 1 was never activated";
}

// The shell's display table decides: a camera of display 1 renders once that
// display is activated, and never for a display past the count.
TEST_F(CameraRegistryTest, CamerasOfAnActivatedSecondDisplayRender)
{
    ASSERT_EQ(GetDisplayCount(), 0) << "the test fills the display table itself";
    HeadlessDisplayBackend backend;
    backend.AddMonitor("first", 0, 0, 640, 480);
    backend.AddMonitor("second", 640, 0, 640, 480);
    EnumerateDisplays(backend);
    ASSERT_EQ(GetDisplayCount(), 2);
    Camera* second = MakeCamera(0);
    second->SetTargetDisplay(1);
    Camera* third = MakeCamera(0);
    third->SetTargetDisplay(2);
    RenderCameras(1);
    EXPECT_TRUE(s_Rendered.empty()) << "display 1 is not active yet";
    // Activation alone makes the difference: the same call rendered nothing just before.
    GetDisplayInfo(1)->active = true;
    RenderCameras(1);
    // The table holds displays 0 and 1, so display 2 is past the count and its camera is not
    // rendered.
    RenderCameras(2);
    EXPECT_EQ(s_Rendered, (std::vector<Camera*>{second}));
    // The display table outlives the test. Left filled, it would break the check for an empty
    // table at the top of this test when it is run again.
    ClearDisplays();
}

TEST_F(CameraRegistryTest, AScriptablePipelineTakesTheDisplaysCameras)
{
    MakeCamera(0);
    // This camera is both disabled and on an inactive object, so the pipeline is offered one
    // camera, not two.
    Camera* disabled = MakeCamera(1);
    disabled->SetEnabled(false);
    disabled->GetGameObject()->Deactivate(kNormalDeactivate);
    TakingScriptableRender pipeline;
    EXPECT_TRUE(RenderDisplayCameras(0, pipeline));
    EXPECT_TRUE(s_Rendered.empty());
    EXPECT_EQ(pipeline.offered, 1);
}

TEST_F(CameraRegistryTest, MotionVectorsAreAskedOfEnabledCameras)
{
    Camera* camera = MakeCamera(0);
    EXPECT_FALSE(AnyCameraNeedsMotionVectors());
    // With mode 4 the camera asks for motion vectors, but the request counts only while the camera
    // is enabled.
    camera->SetDepthTextureMode(4);
    EXPECT_TRUE(AnyCameraNeedsMotionVectors());
    camera->SetEnabled(false);
    EXPECT_FALSE(AnyCameraNeedsMotionVectors());
}

TEST_F(CameraRegistryTest, RenderObjectListenersMayRemoveThemselves)
{
    struct Listener : RenderObjectListener
    {
        int calls = 0;
        bool leave = false;
        void OnRenderObject() override
        {
            ++calls;
            if (leave)
                GetCameraRegistry()->RemoveRenderObjectListener(*this);
        }
    };
    Listener a, b, c;
    // The middle listener removes itself during the first round. That must not make the walk skip
    // c, which is why c is expected to be called in both rounds.
    b.leave = true;
    for (Listener* l : {&a, &b, &c})
        GetCameraRegistry()->AddRenderObjectListener(*l);
    GetCameraRegistry()->InvokeRenderObjectCallbacks();
    GetCameraRegistry()->InvokeRenderObjectCallbacks();
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(c.calls, 2);
}

TEST_F(CameraRegistryTest, ClearingIntermediateRenderersEmptiesTheGlobalAndEveryCamerasList)
{
    Camera* first = MakeCamera(0);
    Camera* second = MakeCamera(1);
    MeshTestSupport::MeshPtr mesh = MeshTestSupport::NewQuad();
    Matrix4x4f identity;
    identity.SetIdentity();
    // A null camera puts the renderer in the global list. Only one of the three goes there, hence
    // the size of 1; the other two land in their cameras' own lists.
    for (Camera* camera : {first, second, static_cast<Camera*>(nullptr)})
        ASSERT_NE(CreateMeshIntermediateRenderer(identity, mesh.get(), 0, 0, 1, true, 0, camera), nullptr);
    ASSERT_EQ(Set().GetIntermediateRenderers().nodes.Size(), 1u);
    ASSERT_NE(GetCameraIntermediateRenderers(*first), nullptr);

    ClearAllIntermediateRenderers();
    EXPECT_EQ(Set().GetIntermediateRenderers().nodes.Size(), 0u);
    for (Camera* camera : {first, second})
    {
        const IntermediateRendererList* list = GetCameraIntermediateRenderers(*camera);
        // A camera may drop its list or keep an empty one; both count as cleared.
        EXPECT_TRUE(list == nullptr || list->nodes.Size() == 0);
    }
}

TEST_F(CameraRegistryTest, ProjectorsAreKeyedByTheirMaterialsQueue)
{
    Projector* geometry = MakeProjector(MakeMaterial(2000));
    Projector* none = MakeProjector(nullptr);
    Projector* transparent = MakeProjector(MakeMaterial(3000));
    Projector* after = MakeProjector(MakeMaterial(2001));
    std::vector<std::pair<int32_t, Projector*>> list(GetCameraRegistry()->GetProjectors().begin(),
                                                     GetCameraRegistry()->GetProjectors().end());
    // Queue 2000 and a missing material both get the key 2501, while 2001 and 3000 are used as
    // they are. Under the shared key, geometry comes before none because it joined first.
    EXPECT_EQ(list, (std::vector<std::pair<int32_t, Projector*>>{
                        {2001, after}, {2501, geometry}, {2501, none}, {3000, transparent}}));

    // A later material change keeps the old place until it rejoins.
    geometry->SetMaterial(m_Materials[1]);
    // The material at index 1 has queue 3000, yet geometry is still found under 2501. Disabling
    // and enabling it takes a new key, which makes two entries under 3000.
    EXPECT_EQ(GetCameraRegistry()->GetProjectors().find(2501)->second, geometry);
    geometry->SetEnabled(false);
    geometry->SetEnabled(true);
    EXPECT_EQ(GetCameraRegistry()->GetProjectors().count(3000), 2u);
    geometry->SetEnabled(false);
    EXPECT_EQ(GetCameraRegistry()->GetProjectors().size(), 3u);
    TearDownMaterials();
}

TEST(ProjectorTest, ConsistencyKeepsThePlanesApart)
{
    struct Case
    {
        bool orthographic;
        float nearPlane, farPlane, fov, aspect;
        float wantNear, wantFar, wantFov, wantAspect;
    };
    // The planes end up at least 0.01 apart, and the far plane moves to keep that gap. With near
    // at 5, a far of 5 becomes 5.01, while 4.995 lies below near and becomes 4.99. A perspective
    // near of 0 is first raised to 0.01, so far becomes 0.02. A zero field of view becomes 1e-8,
    // and an aspect of -1e-9 grows to -1e-8 with its sign kept.
    const Case cases[] = {
        {false, 0.0f, 0.005f, 60, 1, 0.01f, 0.02f, 60, 1},
        {true, 5.0f, 5.0f, 60, 1, 5.0f, 5.01f, 60, 1},
        {true, 5.0f, 4.995f, 60, 1, 5.0f, 4.99f, 60, 1},
        {false, 1.0f, 100.0f, 0.0f, -1e-9f, 1.0f, 100.0f, 1e-8f, -1e-8f},
    };
    for (const Case& c : cases)
    {
        Projector* projector = Object::Produce<Projector>();
        projector->Reset();
        projector->SetOrthographic(c.orthographic);
        projector->SetNearClipPlane(c.nearPlane);
        projector->SetFarClipPlane(c.farPlane);
        projector->SetFieldOfView(c.fov);
        projector->SetAspectRatio(c.aspect);
        projector->CheckConsistency();
        EXPECT_FLOAT_EQ(projector->GetNearClipPlane(), c.wantNear);
        EXPECT_FLOAT_EQ(projector->GetFarClipPlane(), c.wantFar);
        EXPECT_FLOAT_EQ(projector->GetFieldOfView(), c.wantFov);
        EXPECT_FLOAT_EQ(projector->GetAspectRatio(), c.wantAspect);
        DestroyObjectInstance(projector);
    }
}
