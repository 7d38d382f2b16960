#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Renderers/SpriteRenderer.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Sprites/Sprite.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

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

class SpriteRendererTest : public RendererSpineTest
{
protected:
    void TearDown() override
    {
        for (Sprite* sprite : m_Sprites)
            DestroyObjectInstance(sprite);
        RendererSpineTest::TearDown();
    }
    // A full-rect sprite of w x h pixels at 100 per unit with its pivot in the centre.
    Sprite* MakeSprite(float w, float h, const Vector4f& border = Vector4f(0, 0, 0, 0))
    {
        Sprite* sprite = Object::Produce<Sprite>();
        sprite->Initialize(nullptr, Rectf(0, 0, w, h), Vector2f(0.5f, 0.5f), 100, 0, 0, border, 0, false);
        m_Sprites.push_back(sprite);
        return sprite;
    }
    std::vector<Sprite*> m_Sprites;
};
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
    EXPECT_FALSE(renderer->PrepareForRendering(true));
    EXPECT_TRUE(renderer->PrepareForRendering(false));
    EXPECT_TRUE(renderer->ShouldSupportTiling());
    EXPECT_EQ(renderer->GetLocalAABB().m_Extent, Vector3f(0, 0, 0));
}

// A rect transform reset beside a sprite renderer takes the sprite's size in
// units and the pivot its bounds give, through what the rendering area's
// registration installed.
TEST_F(SpriteRendererTest, ARectTransformFitsItselfToTheRenderersSprite)
{
    GameObject* go = Object::Produce<GameObject>();
    go->Reset();
    m_Objects.push_back(go);
    RectTransform* rect = Object::Produce<RectTransform>();
    rect->Reset();
    go->AttachComponent(*rect);
    SpriteRenderer* renderer = Add<SpriteRenderer>(*go);

    rect->PostReset();
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(1, 1)) << "a renderer without a sprite";

    // 300 x 100 pixels at 50 per unit, pivot a quarter from the left and
    // three quarters from the bottom: bounds from (-1.5, -1.5) to (4.5, 0.5).
    Sprite* sprite = Object::Produce<Sprite>();
    sprite->Initialize(nullptr, Rectf(0, 0, 300, 100), Vector2f(0.25f, 0.75f), 50, 0, 0, Vector4f(0, 0, 0, 0), 0,
                       false);
    m_Sprites.push_back(sprite);
    renderer->SetSprite(sprite);
    rect->PostReset();
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(6, 2));
    EXPECT_EQ(rect->GetPivot(), Vector2f(0.25f, 0.75f));
}

TEST_F(SpriteRendererTest, ASpriteGoingAwayLeavesEveryRendererWithoutIt)
{
    Sprite* sprite = MakeSprite(100, 100);
    SpriteRenderer* first = Add<SpriteRenderer>(*MakeObject());
    SpriteRenderer* second = Add<SpriteRenderer>(*MakeObject());
    first->SetSprite(sprite);
    second->SetSprite(sprite);
    EXPECT_EQ(first->GetSprite(), sprite);
    EXPECT_EQ(static_cast<SpriteRendererNode*>(sprite->GetRenderers().next)->owner, second) << "linked at the front";

    second->SetDrawMode(kSpriteDrawModeSliced);
    ASSERT_NE(second->GetRenderData(), nullptr);
    EXPECT_NE(second->GetRenderData(), &sprite->GetRenderData()) << "sliced meshes are the renderer's own";
    MeshSharedState* mesh = second->AcquireRenderMeshData();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertexData.GetVertexCount(), 4u);
    mesh->Release();

    m_Sprites.clear();
    DestroyObjectInstance(sprite);
    EXPECT_EQ(first->GetSprite(), nullptr);
    EXPECT_EQ(second->GetSprite(), nullptr);
    EXPECT_EQ(second->GetRenderData(), nullptr);
}

TEST_F(SpriteRendererTest, SizesBoundsAndTheScaleKeptAcrossDrawModes)
{
    Sprite* sprite = MakeSprite(200, 100);
    GameObject* go = MakeObject();
    SpriteRenderer* renderer = Add<SpriteRenderer>(*go);
    renderer->SetSprite(sprite);
    EXPECT_EQ(renderer->GetSize(), Vector2f(2, 1)) << "a first sprite sets the size to its own";
    EXPECT_EQ(renderer->GetLocalAABB().m_Extent, Vector3f(1, 0.5f, 0.1f));

    Sprite* other = MakeSprite(50, 50);
    renderer->SetSprite(other);
    EXPECT_EQ(renderer->GetSize(), Vector2f(2, 1)) << "a second sprite keeps it";
    renderer->SetSprite(sprite);

    // Simple to sliced at size (3, 1): x and y of the scale keep the picture's size.
    renderer->SetSize(Vector2f(4, 1));
    Transform* transform = go->FindComponent<Transform>();
    transform->SetLocalScale(Vector3f(1, 1, 5));
    renderer->SetDrawMode(kSpriteDrawModeSliced);
    EXPECT_EQ(transform->GetLocalScale(), Vector3f(0.5f, 1, 5));

    renderer->SetSize(Vector2f(2, 1));
    const AABB sliced = renderer->GetSpriteBounds(kSpriteDrawModeSliced);
    EXPECT_EQ(sliced.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(sliced.m_Extent, Vector3f(1, 0.5f, 0.1f));

    // Flips change the bounds, never the generated mesh.
    MeshSharedState* before = renderer->AcquireRenderMeshData();
    renderer->SetFlipX(true);
    MeshSharedState* after = renderer->AcquireRenderMeshData();
    EXPECT_EQ(before, after);
    before->Release();
    after->Release();

    // A threshold within 1e-6 does not regenerate; the same size does.
    renderer->SetDrawMode(kSpriteDrawModeTiled);
    MeshSharedState* tiled = renderer->AcquireRenderMeshData();
    renderer->SetAdaptiveModeThreshold(0.5f + 1e-7f);
    MeshSharedState* same = renderer->AcquireRenderMeshData();
    EXPECT_EQ(same, tiled);
    same->Release();
    tiled->Release();
    const SpriteTilingProperty property = renderer->GetTilingProperty();
    EXPECT_EQ(property.oldSize, Vector2f(2, 1));
    EXPECT_EQ(property.drawMode, kSpriteDrawModeTiled);
}

// After a texture reload every loaded sprite must rebuild its UVs and upload
// again before it draws.
TEST_F(SpriteRendererTest, MarkingAllSpritesDirtyUnreadiesEverySprite)
{
    NullGfxDevice null{kMemGfxDevice};
    GfxDevice* saved = GetGfxDevice();
    SetGfxDeviceForThread(&null);
    Texture2D* texture = Object::Produce<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, -1));
    Sprite* sprites[2] = {MakeSprite(8, 8), MakeSprite(4, 4)};
    const auto prepare = [&]
    {
        for (Sprite* sprite : sprites)
        {
            sprite->GetRenderData().GenerateUVs(false);
            sprite->GetRenderData().UploadToDevice();
        }
    };
    for (Sprite* sprite : sprites)
        sprite->SetTexture(texture);
    prepare();
    for (Sprite* sprite : sprites)
        EXPECT_TRUE(sprite->GetRenderData().IsReady());
    MarkAllSpritesDirty();
    for (Sprite* sprite : sprites)
        EXPECT_FALSE(sprite->GetRenderData().IsReady());
    prepare();
    for (Sprite* sprite : sprites)
        EXPECT_TRUE(sprite->GetRenderData().IsReady());
    // The buffers go back to the device that made them, before it goes.
    for (Sprite* sprite : sprites)
    {
        sprite->SetTexture(nullptr);
        sprite->GetRenderData().Release();
    }
    DestroyObjectInstance(texture);
    SetGfxDeviceForThread(saved);
}

TEST_F(SpriteRendererTest, TwoMaterialsOrNoSpriteAddNoNode)
{
    Sprite* sprite = MakeSprite(100, 100);
    GameObject* go = MakeObject();
    go->SetName("Two materials");
    SpriteRenderer* renderer = Add<SpriteRenderer>(*go);
    RenderNodeQueue queue(kMemTempAlloc);
    const RenderNodeAddRequest request{renderer, 0.0f, 0};
    EXPECT_EQ(renderer->AddAsRenderNode(queue, request), -1) << "no sprite";
    renderer->SetSprite(sprite);
    renderer->SetMaterialCount(2);
    LogCapture log;
    EXPECT_EQ(renderer->AddAsRenderNode(queue, request), -1);
    EXPECT_EQ(log.Count("Two materials has more than 1 material attached to its SpriteRenderer. Use Debug Inspector "
                        "to reset the SpriteRenderer's material list."),
              1);
}

// Class set-up registers no property name: in a fresh program (the class
// callbacks run, the registry made after them, as at start-up) a sprite
// name is not known until a sprite renderer first uses it, so the first
// name the program registers gets the first free id.
TEST(SpriteRendererClassTest, PropertyNamesWaitForTheirFirstUse)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool created = !PropertyNameRegistryExists();
            if (created)
                CreatePropertyNameRegistry();
            // The one sprite name outside the built-in name tables.
            const bool known = GetPropertyIDFromNameHash(GetPropertyNameHash("_EnableExternalAlpha")) != -1;
            if (created)
                DestroyPropertyNameRegistry();
            std::_Exit(known ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}
