/*
 * Tests how GetRendererWorldAABB and GetRendererLocalAABB derive an object's bounds from its
 * renderer. Each case builds game objects with a transform and, if wanted, a renderer whose local
 * box the test sets, then compares the returned boxes. The transform used for rendering decides
 * the result: the object's own normally, the batch root's for a statically batched renderer, and a
 * shared identity transform if the root is missing.
 */
#include <gtest/gtest.h>

#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Renderers/RendererBounds.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
// A renderer whose local bounds the test sets.
class BoxRenderer : public Renderer
{
    SORVI_DECLARE_OBJECT_CLASS(BoxRenderer, Renderer)

    BoxRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode, kRendererMesh) {}
    AABB m_Bounds;

protected:
    AABB ComputeLocalAABB() const override { return m_Bounds; }
};

void RegisterRendererClasses(TypeRegistry& registry)
{
    // BoxRenderer names Renderer as its base, so Renderer is registered first.
    RegisterMissingTestClasses(registry, {{"Renderer", &Renderer::RegisterClass}});
    RegisterObjectClass<BoxRenderer>(registry, {92001, "BoxRenderer"});
}
const TypeSystemTestRegistration s_Registration(&RegisterRendererClasses);

class RendererBoundsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (GameObject* go : m_Objects)
        {
            go->BeginDestruction();
            // Components go before their object, from the last to the first, so removing one does
            // not shift those still to come. Counting from the size down to 1 keeps the unsigned
            // index from wrapping below zero.
            for (size_t i = go->GetComponentCount(); i > 0; --i)
                DestroyObjectInstance(go->GetComponentAtIndex(i - 1));
            DestroyObjectInstance(go);
        }
    }

    // Builds an object at the position and records it for TearDown. A null outRenderer gives an
    // object without a renderer.
    GameObject* Make(const Vector3f& position, BoxRenderer** outRenderer)
    {
        GameObject* go = Object::Produce<GameObject>();
        go->Reset();
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        go->AttachComponent(*transform);
        transform->SetPosition(position);
        if (outRenderer != nullptr)
        {
            *outRenderer = Object::Produce<BoxRenderer>();
            go->AttachComponent(**outRenderer);
        }
        m_Objects.push_back(go);
        return go;
    }

    std::vector<GameObject*> m_Objects;
};
} // namespace

TEST_F(RendererBoundsTest, WorldBoundsOfTheFirstRenderer)
{
    BoxRenderer* renderer = nullptr;
    GameObject* go = Make(Vector3f(10, 0, 0), &renderer);
    renderer->m_Bounds = AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3));
    AABB bounds;
    ASSERT_TRUE(GetRendererWorldAABB(*go, bounds));
    // The centre moves by the object's position, 1 + 10 = 11, and the extents stay.
    EXPECT_EQ(AABB(Vector3f(11, 0, 0), Vector3f(1, 2, 3)), bounds);

    renderer->m_Bounds = AABB(Vector3f(1, 0, 0), Vector3f(0, 0, 0)); // no bounds
    EXPECT_FALSE(GetRendererWorldAABB(*go, bounds));
    EXPECT_EQ(AABB(), bounds);
    EXPECT_FALSE(GetRendererLocalAABB(*go, bounds));

    GameObject* bare = Make(Vector3f(0, 0, 0), nullptr);
    // The box is filled beforehand to show that a failed query overwrites it with the default box.
    bounds = AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1));
    EXPECT_FALSE(GetRendererWorldAABB(*bare, bounds));
    EXPECT_EQ(AABB(), bounds);
}

TEST_F(RendererBoundsTest, LocalBoundsOfOrdinaryAndStaticallyBatchedRenderers)
{
    BoxRenderer* renderer = nullptr;
    GameObject* go = Make(Vector3f(10, 0, 0), &renderer);
    // This is a turn of 45 degrees about the y axis; the local box must come back without it.
    go->GetTransform()->SetLocalRotation(Quaternionf(0, 0.38268343f, 0, 0.92387953f));
    renderer->m_Bounds = AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3));
    AABB bounds;
    ASSERT_TRUE(GetRendererLocalAABB(*go, bounds));
    EXPECT_EQ(renderer->m_Bounds, bounds);

    // Batched under a root at (5, 0, 0): the bounds lie in the root's space.
    go->GetTransform()->SetLocalRotation(Quaternionf::Identity());
    GameObject* root = Make(Vector3f(5, 0, 0), nullptr);
    renderer->SetStaticBatchInfo(0, 1);
    renderer->SetStaticBatchRoot(root->GetTransform());
    EXPECT_EQ(root->GetTransform(), renderer->GetRenderingTransform());
    ASSERT_TRUE(GetRendererLocalAABB(*go, bounds));
    // The root at 5 puts the centre at 5 + 1 = 6 in the world. Seen from the object at 10, that is
    // 6 - 10 = -4.
    EXPECT_EQ(AABB(Vector3f(-4, 0, 0), Vector3f(1, 2, 3)), bounds);
    ASSERT_TRUE(GetRendererWorldAABB(*go, bounds));
    EXPECT_EQ(AABB(Vector3f(6, 0, 0), Vector3f(1, 2, 3)), bounds);

    // Without a root the hidden identity transform stands in.
    renderer->SetStaticBatchRoot(nullptr);
    ASSERT_NE(nullptr, GetIdentityTransform());
    EXPECT_EQ(GetIdentityTransform(), renderer->GetRenderingTransform());
    EXPECT_STREQ("InternalIdentityTransform", GetIdentityTransform()->GetGameObject()->GetName());
    ASSERT_TRUE(GetRendererWorldAABB(*go, bounds));
    // Under the identity transform, world bounds equal the stored box, and the object's position
    // of 10 plays no part.
    EXPECT_EQ(renderer->m_Bounds, bounds);
}
