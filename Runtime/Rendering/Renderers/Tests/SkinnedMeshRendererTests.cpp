#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/LoggingGfxDevice.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Rendering/Lighting/RenderNodeQueue.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"
#include "Runtime/Rendering/Mesh/Skinning.h"
#include "Runtime/Rendering/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Rendering/Renderers/SkinnedMeshRenderer.h"

using namespace meshtest;

namespace
{
void RegisterSkinned(TypeRegistry& registry)
{
    if (registry.FindByPersistentTypeID(137) == nullptr)
        SkinnedMeshRenderer::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterSkinned);

Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = x;
    return m;
}

// A quad whose lower edge follows bone 0 and upper edge bone 1; bone 2 moves no vertex.
MeshPtr SkinnedQuad()
{
    MeshPtr mesh = NewQuad();
    BoneInfluence skin[4];
    for (int v = 0; v < 4; ++v)
    {
        skin[v].weight[0] = 1.0f;
        skin[v].boneIndex[0] = v < 2 ? 0 : 1;
    }
    EXPECT_TRUE(mesh->SetBoneWeights(skin, 4));
    const Matrix4x4f bindPoses[3] = {Translation(0), Translation(0), Translation(0)};
    mesh->SetBindPoses(bindPoses, 3);
    return mesh;
}

class SkinnedMeshRendererTest : public RendererSpineTest
{
protected:
    SkinnedMeshRenderer* MakeSkinned()
    {
        GameObject* go = MakeObject();
        return Add<SkinnedMeshRenderer>(*go);
    }
};
} // namespace

TEST_F(SkinnedMeshRendererTest, ListsFollowVisibilityOffscreenUpdatesAndTheRootBone)
{
    SkinnedMeshRenderer* renderer = MakeSkinned();
    ASSERT_TRUE(renderer->IsInScene());
    EXPECT_FALSE(renderer->IsInVisibleList());
    EXPECT_FALSE(renderer->IsInOffscreenList());

    renderer->RendererBecameVisible();
    EXPECT_TRUE(renderer->IsInVisibleList());
    renderer->RendererBecameInvisible();
    EXPECT_FALSE(renderer->IsInVisibleList());
    EXPECT_FALSE(renderer->IsInOffscreenList()) << "no offscreen update and no root bone";

    renderer->SetUpdateWhenOffscreen(true);
    EXPECT_TRUE(renderer->IsInOffscreenList());
    renderer->SetUpdateWhenOffscreen(false);
    EXPECT_FALSE(renderer->IsInOffscreenList());

    renderer->SetRootBone(renderer->GetGameObject()->GetTransform());
    renderer->UpdateListMembership();
    EXPECT_TRUE(renderer->IsInOffscreenList());
    renderer->SetEnabled(false);
    EXPECT_FALSE(renderer->IsInOffscreenList()) << "out of the scene";
}

TEST_F(SkinnedMeshRendererTest, ResetDefaultsAndBlendShapeWeights)
{
    SkinnedMeshRenderer* renderer = MakeSkinned();
    EXPECT_EQ(renderer->GetQuality(), 0);
    EXPECT_FALSE(renderer->GetUpdateWhenOffscreen());
    EXPECT_TRUE(renderer->GetSkinnedMotionVectors());
    EXPECT_FALSE(renderer->IsAABBDirty());
    EXPECT_EQ(renderer->GetLocalBounds(), AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));

    struct Case
    {
        std::vector<float> weights;
        int active;
    };
    for (const Case& c :
         {Case{{0.5f, 0.0f, 0.00005f}, 1}, Case{{0.0f, 0.0f}, 0}, Case{{}, 0}, Case{{0.0f, 0.2f, 0.3f}, 3}})
    {
        DynamicArray<float>& weights = renderer->GetBlendShapeWeights();
        weights.Clear();
        for (float w : c.weights)
            weights.PushBack(w);
        EXPECT_EQ(renderer->GetActiveBlendShapeCount(), c.active);
    }
    EXPECT_EQ(renderer->GetBlendShapeWeight(2), 0.0f) << "no mesh, no channels";
    EXPECT_EQ(renderer->GetBlendShapeWeight(-1), 0.0f);

    renderer->SetLocalBounds(AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)));
    EXPECT_EQ(renderer->GetLocalBounds(), AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)));
    EXPECT_EQ(renderer->GetLocalAABB(), AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)));
}

TEST_F(SkinnedMeshRendererTest, BoneBoundsMoveEachBoneBoxAndSkipEmptyOnes)
{
    MeshPtr mesh = SkinnedQuad();
    SkinnedMeshRenderer* renderer = MakeSkinned();
    AABB bounds;
    EXPECT_FALSE(renderer->CalculateBoneBounds(nullptr, 0, bounds)) << "no mesh";
    renderer->SetSharedMesh(mesh.get());
    EXPECT_TRUE(renderer->NeedsBoneMatrixJob());

    const Matrix4x4f matrices[3] = {Translation(0), Translation(10), Translation(-100)};
    ASSERT_TRUE(renderer->CalculateBoneBounds(matrices, 3, bounds));
    EXPECT_EQ(bounds.GetMin(), Vector3f(0, 0, 0));
    EXPECT_EQ(bounds.GetMax(), Vector3f(11, 1, 0)) << "bone 2 has no vertices and no box";
    EXPECT_FALSE(renderer->CalculateBoneBounds(matrices, 1, bounds)) << "the skin uses bone 1";

    // The mesh going away leaves the renderer without mesh.
    mesh.reset();
    EXPECT_EQ(renderer->GetSharedMesh(), nullptr);
    EXPECT_FALSE(renderer->NeedsBoneMatrixJob());
}

TEST_F(SkinnedMeshRendererTest, SkinnedBufferIsSizedFromTheMeshAndReused)
{
    RunDeferredCreates();
    NullGfxDevice device{kMemGfxDevice};
    GfxDevice* saved = GetGfxDevice();
    SetGfxDeviceForThread(&device);
    MeshPtr mesh = SkinnedQuad();
    SkinnedMeshRenderer* renderer = MakeSkinned();
    EXPECT_EQ(renderer->GetSkinnedVertexBuffer(false), nullptr) << "no mesh";
    renderer->SetSharedMesh(mesh.get());
    MeshBuffer* cpu = renderer->GetSkinnedVertexBuffer(false);
    ASSERT_NE(cpu, nullptr);
    ASSERT_NE(cpu->buffer, nullptr);
    EXPECT_EQ(cpu->buffer->GetDesc().size, 4u * mesh->GetVertexData().GetStream(0).stride);
    EXPECT_EQ(cpu->buffer->GetDesc().mode, 1u);
    EXPECT_EQ(renderer->GetSkinnedVertexBuffer(false), cpu) << "the same description reuses the holder";
    MeshBuffer* gpu = renderer->GetSkinnedVertexBuffer(true);
    ASSERT_NE(gpu, nullptr);
    EXPECT_EQ(gpu->buffer->GetDesc().mode, 3u);
    EXPECT_FALSE(renderer->CanSkinOnGPU()) << "no device skinning object";

    // Its node draws the skinned output; a submesh past the last draws the last.
    LoggingGfxDevice logging{&device};
    SetGfxDeviceForThread(&logging);
    RenderNodeQueue queue(kMemTempAlloc);
    queue.ResizeNodes(1);
    ASSERT_EQ(renderer->AddAsRenderNode(queue, {renderer, 0.0f, 0}), 0);
    queue.GetNode(0).draw(queue, 0, 5, nullptr);
    EXPECT_EQ(logging.CountCalls(kGfxOp_DrawBuffers), 1);
    queue.Clear();
    SetGfxDeviceForThread(&device);
    mesh->DeleteDeviceBuffers();
    DestroyTestObjects(m_Objects);
    SetGfxDeviceForThread(saved);
}

TEST_F(SkinnedMeshRendererTest, BlendShapeWeightsAreSetWithinTheMeshChannels)
{
    MeshPtr mesh = SkinnedQuad();
    mesh->GetBlendShapeDataForWriting().channels.resize(3);
    SkinnedMeshRenderer* renderer = MakeSkinned();
    renderer->SetSharedMesh(mesh.get());
    LogCapture log;
    renderer->SetBlendShapeWeight(5, 1.0f);
    EXPECT_EQ(log.Count("Array index (5) is out of bounds (size=3)"), 1u);
    EXPECT_EQ(renderer->GetBlendShapeWeights().Size(), 0u);
    renderer->SetBlendShapeWeight(2, 0.5f);
    ASSERT_EQ(renderer->GetBlendShapeWeights().Size(), 3u);
    EXPECT_EQ(renderer->GetBlendShapeWeight(0), 0.0f);
    EXPECT_EQ(renderer->GetBlendShapeWeight(1), 0.0f);
    EXPECT_EQ(renderer->GetBlendShapeWeight(2), 0.5f);
    EXPECT_EQ(renderer->GetActiveBlendShapeCount(), 3);
    renderer->SetSharedMesh(nullptr);
}
