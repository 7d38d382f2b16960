#include <gtest/gtest.h>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Rendering/RenderLoops/MotionVectors.h"
#include "Runtime/Rendering/Renderers/RendererUpdater.h"
#include "Runtime/Rendering/Camera/Tests/CameraTestSupport.h"

namespace
{
using MotionVectorsTest = CameraTest;

TEST(MotionVectorsDrawTest, ObjectsDrawWhenTheyMovedOrAskForIt)
{
    Matrix4x4f still, moved;
    still.SetIdentity();
    moved.SetIdentity();
    moved.Get(0, 3) = 0.1f;
    Matrix4x4f nudged = still;
    nudged.Get(0, 3) = 0.000005f;
    struct Case
    {
        int mode;
        bool lastPositions, ownPass;
        const Matrix4x4f* previous;
        bool drawn;
    };
    const Case cases[] = {
        {0, true, true, &moved, false},   // camera motion only: never
        {1, false, false, &still, false}, // a static cube with a plain shader
        {1, false, false, &nudged, false}, {1, false, false, &moved, true},
        {2, false, false, &still, true}, // forced no motion: drawn (writing zero)
        {1, false, true, &still, true},  // its own motion pass
        {1, true, false, &still, true},  // its own previous positions
    };
    for (const Case& c : cases)
        EXPECT_EQ(NeedsMotionVectorDraw(c.mode, c.lastPositions, c.ownPass, still, *c.previous), c.drawn)
            << c.mode << c.lastPositions << c.ownPass;
}

TEST_F(MotionVectorsTest, AShaderOfTwoPassesOrAModeOfZeroDisablesTheStep)
{
    BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors);
    setting.m_Shader = PPtr<Shader>(ShaderWithPasses("Test/TwoPasses", 2));
    EXPECT_EQ(GetMotionVectorMaterial(), nullptr);

    Shader* three = ShaderWithPasses("Test/ThreePasses", 3);
    setting.m_Shader = PPtr<Shader>(three);
    Material* material = GetMotionVectorMaterial();
    ASSERT_NE(material, nullptr);
    Own(material);
    EXPECT_EQ(material->GetShader(), three);
    EXPECT_EQ(GetMotionVectorMaterial(), material) << "made once and kept";

    setting.m_Mode = 0;
    EXPECT_EQ(GetMotionVectorMaterial(), nullptr);
    EXPECT_FALSE(MotionVectorsSupported());
    setting.m_Mode = 1;
    setting.m_Shader = PPtr<Shader>();
}
} // namespace

namespace
{
// The frame-time step moves the renderer stamp on only while an enabled,
// active camera draws motion vectors, so previous world matrices stay those
// of the last motion vector frame.
TEST_F(MotionVectorsTest, OnlyFramesWithAMotionVectorCameraAdvanceTheRendererStamp)
{
    ASSERT_TRUE(FrameTimeStepSeam().IsInstalled());
    RendererUpdater* updater = GetRendererUpdater();
    ASSERT_NE(updater, nullptr);
    Camera* camera = MakeCamera();
    const struct
    {
        int depthTextureMode;
        bool enabled;
        int advance;
    } cases[] = {{1, true, 0}, {5, true, 1}, {4, true, 1}, {5, false, 0}};
    for (const auto& c : cases)
    {
        camera->SetDepthTextureMode(c.depthTextureMode);
        camera->SetEnabled(c.enabled);
        const int32_t before = updater->GetStamp();
        FrameTimeStepSeam().Get().OnFrameTimeStep();
        EXPECT_EQ(updater->GetStamp() - before, c.advance) << c.depthTextureMode << c.enabled;
    }
}
} // namespace
