#include <gtest/gtest.h>

#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"
#include "Runtime/Rendering/Renderers/SpriteRenderer.h"
#include "Runtime/Rendering/Sprites/Sprite.h"

namespace
{
void RegisterSprites(TypeRegistry& registry)
{
    if (registry.FindByPersistentTypeID(212) == nullptr)
        SpriteRenderer::RegisterClass(registry);
    if (registry.FindByPersistentTypeID(213) == nullptr)
        Sprite::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterSprites);

using SpriteRendererTest = RendererSpineTest;
} // namespace

TEST_F(SpriteRendererTest, NewRenderersResetToSimpleUnitSizeWithoutShadows)
{
    SpriteRenderer* renderer = Add<SpriteRenderer>(*MakeObject());
    EXPECT_EQ(renderer->GetSize(), Vector2f(1, 1));
    EXPECT_EQ(renderer->GetDrawMode(), 0);
    EXPECT_FLOAT_EQ(renderer->GetAdaptiveModeThreshold(), 0.5f);
    EXPECT_EQ(renderer->GetSpriteTileMode(), 0);
    EXPECT_EQ(renderer->GetColor().a, 1.0f);
    EXPECT_FALSE(renderer->GetFlipX());
    EXPECT_EQ(renderer->GetShadowCastingMode(), 0);
    EXPECT_FALSE(renderer->GetReceiveShadows());
    EXPECT_EQ(renderer->GetRenderData(), nullptr) << "no sprite";
    EXPECT_FALSE(renderer->IsRenderDataReady(true));
    EXPECT_TRUE(renderer->IsRenderDataReady(false));
    EXPECT_TRUE(renderer->ShouldSupportTiling());
}

TEST_F(SpriteRendererTest, ASpriteGoingAwayLeavesEveryRendererWithoutIt)
{
    Sprite* sprite = Object::Produce<Sprite>();
    SpriteRenderer* first = Add<SpriteRenderer>(*MakeObject());
    SpriteRenderer* second = Add<SpriteRenderer>(*MakeObject());
    first->SetSprite(sprite);
    second->SetSprite(sprite);
    EXPECT_EQ(first->GetSprite(), sprite);
    EXPECT_EQ(static_cast<SpriteRendererNode*>(sprite->GetRenderers().next)->owner, second) << "linked at the front";

    // A tiled renderer hands out its own data once a sprite is set.
    second->SetDrawMode(1);
    EXPECT_NE(second->GetRenderData(), nullptr);
    EXPECT_FALSE(second->IsRenderDataReady(true)) << "nothing tiled yet";
    EXPECT_EQ(second->GetSharedMeshData(), nullptr);

    DestroyObjectInstance(sprite);
    EXPECT_EQ(first->GetSprite(), nullptr);
    EXPECT_EQ(second->GetSprite(), nullptr);
    EXPECT_EQ(second->GetRenderData(), nullptr);
}
