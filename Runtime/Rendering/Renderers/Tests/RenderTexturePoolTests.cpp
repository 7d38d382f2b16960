/*
 * Exercises a pool of temporary render textures through the cycle of GetTemporary,
 * ReleaseTemporary and Update. A request takes a matching free texture or creates a new one, a
 * release puts the texture on the free list, and updates age that list until unused textures are
 * destroyed. The running number in a texture's name tells a new texture from a reused one. The
 * last case reads the engine's shared pool; the others work on a pool owned by the fixture.
 */
#include "Runtime/Foundation/ModuleSlots/Tests/ActiveColorSpaceTestSupport.h"
#include "Runtime/Rendering/Renderers/Tests/RenderTargetTestSupport.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
class RenderTexturePoolTest : public RenderTargetTest
{
protected:
    void TearDown() override
    {
        // The pool lets go of its textures before the base fixture is torn down, so they are
        // destroyed while that set-up still stands.
        pool.ReleaseAll();
        RenderTargetTest::TearDown();
    }
    static bool Exists(int32_t instanceId) { return Object::FindByInstanceID(instanceId) != nullptr; }

    RenderTexturePool pool;
};

bool Camera800x600(CurrentCameraInfo* out)
{
    out->pixelRect = RectInt{0, 0, 800, 600};
    out->rendering = true;
    return true;
}

TEST_F(RenderTexturePoolTest, ReleasedTextureIsReusedAndAgesOutOnTheSixteenthUpdate)
{
    RenderTexture* first = pool.GetTemporary(64, 32, 0, 0, 0, 0, 0, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "TempBuffer 1 64x32");
    EXPECT_EQ(first->GetHideFlags(), 61u);
    EXPECT_TRUE(first->IsCreated());
    pool.ReleaseTemporary(first);
    pool.Update(15);
    // Taking the texture again resets its age. Had the one update above still counted, the fifteen
    // updates below would make sixteen and the texture would already be gone at the first Exists
    // check.
    EXPECT_EQ(pool.GetTemporary(64, 32, 0, 0, 0, 0, 0, 1), first);
    pool.ReleaseTemporary(first);
    const int32_t id = first->GetInstanceID();
    for (int i = 0; i < 15; ++i)
        pool.Update(15);
    EXPECT_TRUE(Exists(id));
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    pool.Update(15);
    EXPECT_FALSE(Exists(id));
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    RenderTexture* second = pool.GetTemporary(64, 32, 0, 0, 0, 0, 0, 1);
    EXPECT_STREQ(second->GetName(), "TempBuffer 2 64x32");
}

TEST_F(RenderTexturePoolTest, ReleaseOfAnUnknownTextureLogsAndChangesNothing)
{
    RenderTexture* texture = pool.GetTemporary(16, 16, 0, 0, 0, 0, 0, 1);
    pool.ReleaseTemporary(texture);
    pool.ReleaseTemporary(texture);
    // Only the second release logs, because the first one took the texture off the taken list. The
    // free count of 1 shows that it was not listed twice.
    EXPECT_EQ(log.Count("Attempting to release RenderTexture that were not gotten as a temp buffer"), 1u);
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    pool.ReleaseTemporary(nullptr);
    // An argument of 0 empties the free list in a single update, without the sixteen updates that
    // 15 needs.
    pool.Update(0);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
}

TEST_F(RenderTexturePoolTest, DescriptorFieldsDecideReuse)
{
    ScopedActiveColorSpaceQuery linearSpace([] { return 1; });
    // The two requests differ only in the sixth argument, and that alone rules out reuse. With the
    // colour space query answering 1, the value 0 yields an sRGB texture.
    RenderTexture* linear = pool.GetTemporary(32, 32, 0, 0, 0, 1, 0, 1);
    pool.ReleaseTemporary(linear);
    RenderTexture* srgb = pool.GetTemporary(32, 32, 0, 0, 0, 0, 0, 1);
    EXPECT_NE(srgb, linear);
    EXPECT_TRUE(srgb->GetSRGBReadWrite());
    // A reused texture gets its sampling settings back.
    pool.ReleaseTemporary(srgb);
    srgb->GetSettings().m_FilterMode = 0;
    srgb->GetSettings().m_WrapMode = 0;
    EXPECT_EQ(pool.GetTemporary(32, 32, 0, 0, 0, 0, 0, 1), srgb);
    EXPECT_EQ(srgb->GetSettings().m_FilterMode, 1);
    EXPECT_EQ(srgb->GetSettings().m_WrapMode, 1);
}

TEST_F(RenderTexturePoolTest, CameraRelativeSizesAndInvalidRequests)
{
    EXPECT_EQ(pool.GetTemporary(-2, -2, 0, 0, 0, 0, 0, 1), nullptr);
    SetCurrentCameraQuery(Camera800x600);
    // A size of -2 divides the camera's rectangle by two: 800x600 gives 400x300. Without a current
    // camera the same request gives null, as above.
    RenderTexture* half = pool.GetTemporary(-2, -2, 0, 0, 0, 0, 0, 1);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->GetWidth(), 400);
    EXPECT_EQ(half->GetHeight(), 300);
    // One zero dimension is enough to select the full camera size; the 512 is ignored.
    RenderTexture* whole = pool.GetTemporary(512, 0, 0, 0, 0, 0, 0, 1);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetWidth(), 800);
    EXPECT_EQ(whole->GetHeight(), 600);
    // A cube needs equal sides. 256x128 fails directly, and -1 by -1 fails because it resolves to
    // 800x600.
    EXPECT_EQ(pool.GetTemporary(256, 128, 0, 0, kTempRTCube, 0, 0, 1), nullptr);
    EXPECT_EQ(pool.GetTemporary(-1, -1, 0, 0, kTempRTCube, 0, 0, 1), nullptr);
    EXPECT_EQ(pool.GetTemporary(64, 64, 0, 0, 0, 0, 0, 3), nullptr);
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(RenderTexturePoolTest, ScriptTemporariesAreLazyAndMapDepthBits)
{
    struct Case
    {
        int depthBits, depthFormat;
    };
    // The depth argument is a bit count here, not a format: 24 maps to format 2, 16 to 1, and zero
    // or a negative count to no depth buffer.
    for (const Case& c : {Case{24, 2}, Case{16, 1}, Case{0, 0}, Case{-5, 0}})
    {
        RenderTexture* texture = pool.GetTemporaryForScript(32, 32, c.depthBits, 0, 0, 1);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDepthFormat(), c.depthFormat) << c.depthBits;
        EXPECT_FALSE(texture->IsCreated());
    }
}

TEST_F(RenderTexturePoolTest, TemporaryDestroyedByOtherCodeIsNotDestroyedAgain)
{
    RenderTexture* taken = pool.GetTemporary(16, 16, 0, 0, 0, 0, 0, 1);
    RenderTexture* freed = pool.GetTemporary(16, 16, 0, 0, 0, 0, 0, 1);
    pool.ReleaseTemporary(freed);
    DestroyObjectInstance(taken);
    DestroyObjectInstance(freed);
    // Neither a reuse nor emptying the pool touches the destroyed textures.
    RenderTexture* fresh = pool.GetTemporary(16, 16, 0, 0, 0, 0, 0, 1);
    // Number 3 proves that a new texture was made, although a matching one had been on the free
    // list before it was destroyed.
    EXPECT_STREQ(fresh->GetName(), "TempBuffer 3 16x16");
    pool.ReleaseAll();
    EXPECT_EQ(pool.GetTakenCount(), 0u);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
}

TEST_F(RenderTexturePoolTest, DefaultVRUsageFollowsTheCameraRenderFlags)
{
    pool.SetDefaultVRUsageFromRenderFlags(0x100);
    EXPECT_EQ(pool.GetDefaultVRUsage(), 2);
    EXPECT_EQ(pool.GetTemporaryForScript(8, 8, 0, 0, 0, 1)->GetVRUsage(), 2);
    pool.SetDefaultVRUsageFromRenderFlags(0x1);
    EXPECT_EQ(pool.GetDefaultVRUsage(), 0);
}

TEST_F(RenderTexturePoolTest, TheEnginePoolAgesInItsPlayerLoopPhase)
{
    RenderTexturePool* engine = GetTemporaryRenderTexturePool();
    ASSERT_NE(engine, nullptr);
    // The engine pool outlives a single test, so the counter is compared with its earlier value
    // rather than with a fixed number.
    const int before = engine->GetFrameCounter();
    RunPlayerLoopPhase(PlayerLoopPhase::kAgeTemporaryRenderTextures);
    EXPECT_EQ(engine->GetFrameCounter(), before + 1);
}
} // namespace
