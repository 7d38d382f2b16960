// The frame's camera loop: which cameras of a display render, in which
// order, and what a camera enabled or disabled during the pass does.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Rendering/CameraFrame.h"
#include "Runtime/Rendering/Scene/Tests/CameraSpineTestSupport.h"
#include "Runtime/Shell/Window/DisplayBackend.h"
#include "Runtime/Shell/Window/Displays.h"

namespace
{
// Cameras in the order they were rendered. Passes append to it, so a test that compares a second
// pass on its own clears it first.
std::vector<Camera*> s_Rendered;
// The camera EnableDuringPass switches on; while null, that callback does nothing.
Camera* s_EnableDuringPass = nullptr;

// Records each camera the frame's loop renders; no stacks, no scriptable
// pipeline.
class RecordingSteps : public CameraFrameSteps
{
public:
    void* JoinStack(Camera&) override { return nullptr; }
    void FinishStack(void*) override {}
    void CullAndRender(Camera& camera) override { s_Rendered.push_back(&camera); }
    // False leaves the display's cameras to the loop, which then hands them to CullAndRender.
    bool RenderScripted(Camera* const*, int) override { return false; }
};

// A scripted pipeline that takes every display, counting what it is offered.
class TakingScriptableRender final : public RecordingSteps
{
public:
    bool RenderScripted(Camera* const*, int count) override
    {
        offered = count;
        return true;
    }
    int offered = 0;
};

void EnableDuringPass(Camera& camera)
{
    // The late camera is left alone on its own turn; only another camera's turn enables it.
    if (s_EnableDuringPass != nullptr && &camera != s_EnableDuringPass)
        s_EnableDuringPass->SetEnabled(true);
}

class CameraFrameTest : public CameraSpineTest
{
protected:
    void SetUp() override
    {
        CameraSpineTest::SetUp();
        // These globals outlive the fixture, so without the reset a test would start with pointers
        // to an earlier test's cameras.
        s_Rendered.clear();
        s_EnableDuringPass = nullptr;
    }

    RecordingSteps m_Steps;
    void RenderCameras(int display, CameraFrameCallback callback = nullptr)
    {
        RenderDisplayCameras(display, m_Steps, callback);
    }
};
} // namespace

TEST_F(CameraFrameTest, EqualDepthsRenderInRegistrationOrder)
{
    Camera* a = MakeCamera(0);
    Camera* b = MakeCamera(0);
    // Made third but with the lowest depth, so it must render first: depth decides before
    // registration order does.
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
    // Still four: switching a off and on neither lost it nor registered it twice.
    EXPECT_EQ(GetCameraRegistry()->GetAllCamerasCount(), 4);
}

TEST_F(CameraFrameTest, ACameraEnabledWhileRenderingJoinsAfterThePass)
{
    Camera* first = MakeCamera(0);
    // Depth 1 places it after first, so if it joined at once the running pass would still reach it
    // and record it.
    Camera* late = MakeCamera(1, false);
    s_EnableDuringPass = late;
    RenderCameras(0, &EnableDuringPass);
    EXPECT_EQ(s_Rendered, (std::vector<Camera*>{first}));
    EXPECT_FALSE(GetCameraRegistry()->IsRendering());
    EXPECT_EQ(GetCameraRegistry()->GetOnscreenCameraIDs().size(), 2u) << "added once the pass ended";

    s_Rendered.clear();
    s_EnableDuringPass = nullptr;
    RenderCameras(0);
    EXPECT_EQ(s_Rendered, (std::vector<Camera*>{first, late}));
}

TEST_F(CameraFrameTest, ACameraDisabledWhileRenderingLeavesAfterThePass)
{
    Camera* first = MakeCamera(0);
    Camera* second = MakeCamera(1);
    // Static because a lambda without captures can name it only then. It is assigned separately,
    // since an initialiser would run just once and keep an old camera if the test were repeated.
    static Camera* s_Disable;
    s_Disable = second;
    RenderCameras(0, [](Camera&) { s_Disable->SetEnabled(false); });
    EXPECT_EQ(s_Rendered, (std::vector<Camera*>{first})) << "a disabled camera is skipped in the same pass";
    EXPECT_EQ(GetCameraRegistry()->GetOnscreenCameraIDs(), (std::vector<int32_t>{first->GetInstanceID()}));
}

TEST_F(CameraFrameTest, CamerasOfInactiveDisplaysAreSkipped)
{
    Camera* main = MakeCamera(0);
    Camera* second = MakeCamera(0);
    second->SetTargetDisplay(1);
    RenderCameras(0);
    RenderCameras(1);
    // Covers both passes: display 0 contributed main and display 1 added nothing.
    EXPECT_EQ(s_Rendered, (std::vector<Camera*>{main})) << "display 1 was never activated";
}

// The shell's display table decides: a camera of display 1 renders once that
// display is activated, and never for a display past the count.
TEST_F(CameraFrameTest, CamerasOfAnActivatedSecondDisplayRender)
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
    // With two displays the valid indices are 0 and 1, so 2 is the first one past the count.
    third->SetTargetDisplay(2);
    RenderCameras(1);
    EXPECT_TRUE(s_Rendered.empty()) << "display 1 is not active yet";
    GetDisplayInfo(1)->active = true;
    RenderCameras(1);
    RenderCameras(2);
    EXPECT_EQ(s_Rendered, (std::vector<Camera*>{second}));
    // The display table is shared by the whole process; emptying it restores the count of 0 that
    // this test requires at its start.
    ClearDisplays();
}

TEST_F(CameraFrameTest, AScriptablePipelineTakesTheDisplaysCameras)
{
    MakeCamera(0);
    Camera* disabled = MakeCamera(1);
    disabled->SetEnabled(false);
    disabled->GetGameObject()->Deactivate(kNormalDeactivate);
    TakingScriptableRender pipeline;
    // Called directly because the fixture's RenderCameras always passes m_Steps. The result is
    // true when the pipeline took the display.
    EXPECT_TRUE(RenderDisplayCameras(0, pipeline));
    // CullAndRender is inherited and would have recorded a camera, so an empty list shows the loop
    // left the rendering to the pipeline.
    EXPECT_TRUE(s_Rendered.empty());
    // Only the enabled camera is offered; the disabled one on the deactivated object is not
    // counted.
    EXPECT_EQ(pipeline.offered, 1);
}
