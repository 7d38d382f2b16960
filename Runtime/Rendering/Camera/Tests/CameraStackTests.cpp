/*
 * Tests how camera ids are grouped into stacks, how a stack's kind and colour format are chosen,
 * and how its builtin temporary textures are cached. A CameraStackState is filled either by
 * BuildCameraStacks followed by BeginStack on one of the records, or straight from a single camera
 * by InitStackState. The choices also depend on the shared graphics caps and tier settings, so
 * tests write those before the call they are meant to affect.
 */
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Camera/CameraStack.h"
#include "Runtime/Rendering/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"

namespace
{
// The lookup by name keeps the class from being added twice when another registration function has
// already put it in the same registry.
void RegisterRenderTexture(TypeRegistry& registry)
{
    if (registry.FindByName("RenderTexture") == nullptr)
        RenderTexture::RegisterClass(registry);
}
const TypeSystemTestRegistration s_RenderTextureRegistration(&RegisterRenderTexture);

class CameraStackTest : public CameraTest
{
protected:
    // Stack records list cameras by instance id, so inputs and expected results both go through
    // here. The order of the arguments is kept and matters when the result is compared with a
    // record.
    std::vector<int32_t> Ids(std::initializer_list<Camera*> cameras)
    {
        std::vector<int32_t> ids;
        for (Camera* c : cameras)
            ids.push_back(c->GetInstanceID());
        return ids;
    }
};

TEST_F(CameraStackTest, APlainScreenCameraMakesADirectStack)
{
    Camera* camera = MakeCamera();
    std::vector<CameraStackRecord> stacks;
    CameraStacks::BuildCameraStacks(Ids({camera}), stacks);
    ASSERT_EQ(stacks.size(), 1u);
    CameraStackState state;
    state.BeginStack(stacks[0]);
    EXPECT_EQ(state.kind, kCameraStackDirect);
    EXPECT_EQ(state.firstCamera, camera);
    // The comma operator runs SetCurrentCamera first and drops its result, so IsLastCamera answers
    // for the camera just set. In a stack of one, that camera is also the last.
    EXPECT_TRUE((state.SetCurrentCamera(camera), state.IsLastCamera()));

    CameraStackState single;
    CameraStacks::InitStackState(single, *camera);
    EXPECT_EQ(single.kind, kCameraStackDirect);
    EXPECT_EQ(camera->GetCurrentTargetTexture(), nullptr);
}

TEST_F(CameraStackTest, CamerasWithTheSameTargetShareAStackWhateverTheirDepth)
{
    Camera* back = MakeCamera();
    Camera* front = MakeCamera();
    front->SetDepth(5.0f);
    Camera* side = MakeCamera();
    side->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    Camera* disabled = MakeCamera();
    disabled->SetEnabled(false);
    std::vector<CameraStackRecord> stacks;
    CameraStacks::BuildCameraStacks(Ids({back, front, side, disabled}), stacks);
    // Four ids give two stacks: back and front share one although front has depth 5, side gets its
    // own because its viewport is only half as wide, and disabled appears in neither.
    ASSERT_EQ(stacks.size(), 2u);
    EXPECT_EQ(stacks[0].cameras, Ids({back, front}));
    EXPECT_EQ(stacks[1].cameras, Ids({side}));
}

TEST_F(CameraStackTest, FlagsChooseTheKindAndDeferredTurnsMSAAOff)
{
    Camera* forced = MakeCamera();
    forced->SetForceIntoRT(true);
    CameraStackState state;
    CameraStacks::InitStackState(state, *forced);
    EXPECT_EQ(state.kind, kCameraStackIntermediate);

    // Multisampling is switched on so that a missing capability cannot be the reason msaa ends up
    // false below.
    GetGraphicsCaps().hasMultiSample = true;
    GetGraphicsCaps().hasDeferredShading = true;
    Camera* deferred = MakeCamera();
    deferred->SetRenderingPath(3);
    Camera* forward = MakeCamera();
    std::vector<CameraStackRecord> stacks;
    CameraStacks::BuildCameraStacks(Ids({forward, deferred}), stacks);
    // The record already holds the outcome, so the flag can be cleared here, ahead of an ASSERT
    // that would leave the test on failure.
    GetGraphicsCaps().hasMultiSample = false;
    ASSERT_EQ(stacks.size(), 1u);
    EXPECT_TRUE(stacks[0].deferred);
    EXPECT_FALSE(stacks[0].msaa);
    // The tier allows no HDR.
    EXPECT_FALSE(stacks[0].hdr);
}

TEST_F(CameraStackTest, ColorFormatsFollowTheTier)
{
    EXPECT_EQ(CameraStacks::ChooseColorFormat(true, false, true), 7);
    // With the first argument true, the tier now decides: hdrMode 2 gives format 22 and hdrMode 1
    // gives format 2, both marked as supported first. With the first argument false the answer is
    // 7 again, even though the tier still has useHDR on.
    settings->GetTierSettings(0).useHDR = true;
    settings->GetTierSettings(0).hdrMode = 2;
    GetGraphicsCaps().supportsRenderTextureFormat[2] = true;
    GetGraphicsCaps().supportsRenderTextureFormat[22] = true;
    EXPECT_EQ(CameraStacks::ChooseColorFormat(true, false, true), 22);
    settings->GetTierSettings(0).hdrMode = 1;
    EXPECT_EQ(CameraStacks::ChooseColorFormat(true, false, true), 2);
    EXPECT_EQ(CameraStacks::ChooseColorFormat(false, false, true), 7);
    GetGraphicsCaps().supportsRenderTextureFormat[8] = true;
    EXPECT_EQ(CameraStacks::ChooseColorFormat(false, false, false), 8);
    GetGraphicsCaps().supportsRenderTextureFormat[2] = false;
    GetGraphicsCaps().supportsRenderTextureFormat[8] = false;
    GetGraphicsCaps().supportsRenderTextureFormat[22] = false;
}

TEST_F(CameraStackTest, BuiltinTemporariesAreCachedPerStackAndReleasedTogether)
{
    // A fresh pool for the test, and a fresh one for the tests after it.
    DestroyRenderTexturePool();
    CreateRenderTexturePool();
    const size_t takenBefore = 0;
    CameraStackState state;
    RenderTexture* full = GetBuiltinTemporaryTexture(state, 8, 64, 32, 0, 0, 0, 1, 0, 1);
    ASSERT_NE(full, nullptr);
    // The cache goes by the texture type, here 8, and not by size: asking for 16 x 16 returns the
    // 64 x 32 texture made above, and the pool's taken count stays at one.
    EXPECT_EQ(GetBuiltinTemporaryTexture(state, 8, 16, 16, 0, 0, 0, 1, 0, 1), full);
    EXPECT_EQ(GetTemporaryRenderTexturePool()->GetTakenCount(), takenBefore + 1);
    state.ReleaseTextures();
    EXPECT_EQ(state.builtinTextures[8], nullptr);
    EXPECT_EQ(GetTemporaryRenderTexturePool()->GetTakenCount(), takenBefore);

    LogCapture log;
    // Without a current camera a camera-sized request fails, and is tried again.
    EXPECT_EQ(GetBuiltinTemporaryTexture(state, 4, -1, -1, 0, 0, 0, 1, 0, 1), nullptr);
    EXPECT_EQ(log.Count("Failed to create temporary builtin render texture (type 4 size -1x-1 color format 0 depth "
                        "format 0)"),
              1u);
    EXPECT_EQ(GetBuiltinTemporaryTexture(state, 4, 8, 8, 0, 0, 0, 1, 0, 1) != nullptr, true);
    // The texture goes back while the pool it was taken from still exists; the pool is destroyed
    // on the next line.
    state.ReleaseTextures();
    DestroyRenderTexturePool();
    CreateRenderTexturePool();
}
} // namespace
