// Lightmaps of additive scenes: the limit, the renumbering of the loaded
// renderers and the shift when a scene goes; the render record's textures.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Core/BuiltinTextures.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"

namespace
{
// Holds two settings objects: current stands for the settings that stay in force, loaded for those
// arriving with an additive scene. Both get Reset() straight after being produced, and a test may
// rely on the values this leaves, as the mode test does.
class LightmapSettingsTest : public RendererSpineTest
{
protected:
    void SetUp() override
    {
        RendererSpineTest::SetUp();
        current = Object::Produce<LightmapSettings>();
        current->Reset();
        loaded = Object::Produce<LightmapSettings>();
        loaded->Reset();
    }
    void TearDown() override
    {
        // Taken down in reverse order of SetUp, with the base fixture last.
        DestroyObjectInstance(loaded);
        DestroyObjectInstance(current);
        RendererSpineTest::TearDown();
    }
    LightmapSettings* current = nullptr;
    LightmapSettings* loaded = nullptr;
};

TEST_F(LightmapSettingsTest, AppendingStopsBeforeTheLimit)
{
    // 65524 + 10 = 65534 is one above the limit and is refused; 65524 + 9 = 65533 reaches it
    // exactly and is accepted. The refusal is all or nothing: the size must still be 65524
    // afterwards.
    current->SetLightmaps(std::vector<LightmapData>(65524));
    LogCapture log;
    EXPECT_FALSE(current->AppendLightmaps(1, std::vector<LightmapData>(10)));
    EXPECT_EQ(log.Count("Can't append 10 lightmaps, since that would exceed the 65533 lightmaps limit. "), 1);
    EXPECT_EQ(current->GetLightmaps().size(), 65524u);
    EXPECT_TRUE(current->AppendLightmaps(1, std::vector<LightmapData>(9)));
    EXPECT_EQ(current->GetLightmaps().size(), 65533u);
}

TEST_F(LightmapSettingsTest, AdditiveScenesRenumberTheirRenderersAndShiftBackWhenAnEarlierOneGoes)
{
    // Scene 1 brings 5 lightmaps, scene 2 brings 3.
    loaded->SetLightmaps(std::vector<LightmapData>(5));
    SpineRenderer* first = MakeRenderer();
    // 4 is the last index of the 5 loaded lightmaps. Nothing is in current yet, so the offset
    // added by the merge is 0.
    first->SetLightmapIndex(4, 0);
    current->MergeLoadedScene(1, *loaded, {first});
    EXPECT_EQ(first->GetLightmapIndex(0), 4) << "the first lightmaps keep their numbers";

    LightmapSettings* second = Object::Produce<LightmapSettings>();
    second->SetLightmaps(std::vector<LightmapData>(3));
    std::vector<SpineRenderer*> renderers = MakeRenderers(4);
    for (int i = 0; i < 3; ++i)
        renderers[size_t(i)]->SetLightmapIndex(i, 0);
    // With at most 65533 lightmaps a real index ends at 65532, so 0xFFFE (65534) can't be one and
    // must come through both the merge and the removal unchanged.
    renderers[3]->SetLightmapIndex(0xFFFE, 0);
    // The offset is the number of lightmaps already present: 5, so 0, 1, 2 become 5, 6, 7 and the
    // list grows to 8.
    current->MergeLoadedScene(2, *second, {renderers[0], renderers[1], renderers[2], renderers[3]});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(renderers[size_t(i)]->GetLightmapIndex(0), 5 + i);
    EXPECT_EQ(renderers[3]->GetLightmapIndex(0), 0xFFFE) << "0xFFFE is never renumbered";
    EXPECT_EQ(current->GetLightmaps().size(), 8u);

    // The first scene goes: the second scene's renderers move down by 5.
    current->RemoveScene(1);
    // RemoveScene gets a scene number and no renderers, yet the indices held by scene 2's
    // renderers must follow the list: 5, 6, 7 less the 5 removed entries give 0, 1, 2.
    EXPECT_EQ(current->GetLightmaps().size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(renderers[size_t(i)]->GetLightmapIndex(0), i);
    EXPECT_EQ(renderers[3]->GetLightmapIndex(0), 0xFFFE);
    DestroyObjectInstance(second);
}

TEST_F(LightmapSettingsTest, ADifferentModeWarnsAndKeepsTheCurrentOne)
{
    loaded->SetLightmaps(std::vector<LightmapData>(1));
    ASSERT_TRUE(loaded->SetLightmapsMode(0));
    // Mode 2 is refused and leaves mode 0 in place, which the message below confirms by naming the
    // loaded mode Non-Directional.
    EXPECT_FALSE(loaded->SetLightmapsMode(2));
    LogCapture log;
    current->MergeLoadedScene(1, *loaded, {});
    EXPECT_EQ(log.Count("The loaded level has a different lightmaps mode than the current one. Current: "
                        "Directional. Loaded: Non-Directional. Will use: Directional."),
              1);
    // current was never given a mode here, so 1 is what Reset() left, and the merge must not
    // replace it.
    EXPECT_EQ(current->GetLightmapsMode(), 1);
}

TEST_F(LightmapSettingsTest, TheRenderRecordIsCopiedBeforeAChangeWhileShared)
{
    current->SetLightmaps(std::vector<LightmapData>(2));
    // The caller holds a reference until Release(). While it does, SetLightmaps has to build a new
    // record instead of editing this one, so held stays at 2 entries and the next acquire sees 5.
    LightmapRenderData* held = current->AcquireRenderData();
    ASSERT_EQ(held->baked.size(), 2u);
    EXPECT_FALSE(held->hasShadowMask) << "missing shadow masks set no flag";
    DeviceTextureId fallback;
    GetDefaultTextureId(&fallback, 2);
    // An entry without a shadow mask still carries a usable texture id, the builtin one, while
    // hasShadowMask stays false.
    EXPECT_EQ(held->baked[0].shadowMask, fallback);
    current->SetLightmaps(std::vector<LightmapData>(5));
    EXPECT_EQ(held->baked.size(), 2u) << "a render thread keeps what it took";
    LightmapRenderData* fresh = current->AcquireRenderData();
    EXPECT_EQ(fresh->baked.size(), 5u);
    fresh->Release();
    held->Release();
    EXPECT_EQ(current->GetLightmapDecodeValues(), Vector4f(1, 1, 0, 0)) << "without lightmap textures";
}
} // namespace
