/*
 * Checks how a MeshFilter hands its mesh to the MeshRenderer on the same GameObject, and what the
 * renderer makes of it: local bounds, a static batch index and render nodes. The fixture owns what
 * the tests create and destroys the game objects before the meshes they refer to. Render node
 * tests fill a queue, draw through the node's callbacks and rely on clearing the queue to give
 * back the mesh references. A last test looks up an older field name under which a filter's mesh
 * may be stored.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"
#include "Runtime/Rendering/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"

using namespace MeshTestSupport;

namespace
{
// Each class is registered only when its ID is absent, so a registry that already has some of them
// is just completed.
void RegisterMeshComponents(TypeRegistry& registry)
{
    if (registry.FindByPersistentTypeID(25) == nullptr)
        Renderer::RegisterClass(registry);
    if (registry.FindByPersistentTypeID(23) == nullptr)
        MeshRenderer::RegisterClass(registry);
    if (registry.FindByPersistentTypeID(33) == nullptr)
        MeshFilter::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterMeshComponents);

class MeshComponentsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (GameObject* go : m_Objects)
        {
            go->BeginDestruction();
            // Going from the last component to the first keeps the indices still to be visited
            // valid, even if a destroyed component leaves the list. The transform, which Make
            // attaches first, goes last.
            for (size_t i = go->GetComponentCount(); i > 0; --i)
                DestroyObjectInstance(go->GetComponentAtIndex(i - 1));
            DestroyObjectInstance(go);
        }
        // Runs after the game objects are gone, so no filter or renderer of this test still points
        // at a mesh being destroyed.
        for (Mesh* mesh : m_Meshes)
            if (PPtr<Mesh>::FromInstanceID(mesh->GetInstanceID()).Resolve() == mesh)
                DestroyObjectInstance(mesh);
    }

    GameObject* Make(const char* name)
    {
        GameObject* go = Object::Produce<GameObject>();
        go->Reset();
        go->SetName(name);
        Transform* transform = Object::Produce<Transform>();
        transform->Reset();
        go->AttachComponent(*transform);
        m_Objects.push_back(go);
        return go;
    }
    template <class T> T* Add(GameObject* go)
    {
        T* component = Object::Produce<T>();
        // The component is attached before the message goes out, so a receiver that looks at the
        // game object already finds it there.
        go->AttachComponent(*component);
        go->SendMessage(kOnDidAddComponent, MessagePayload::WithObject<Component>(component));
        return component;
    }
    // Ownership passes from the smart pointer to the fixture's list, and the returned pointer
    // stays usable until TearDown. A mesh that the test destroys itself must not be handed in.
    Mesh* Keep(MeshPtr mesh)
    {
        m_Meshes.push_back(mesh.get());
        return mesh.release();
    }

    std::vector<GameObject*> m_Objects;
    std::vector<Mesh*> m_Meshes;
};

TEST_F(MeshComponentsTest, RendererAddedAfterTheFilterDrawsItsMeshWithTheMeshBounds)
{
    Mesh* quad = Keep(NewQuad());
    GameObject* go = Make("Quad");
    // There is no renderer to tell at this point, so the renderer has to pick up the filter's mesh
    // when it is added.
    Add<MeshFilter>(go)->SetSharedMesh(quad);
    MeshRenderer* renderer = Add<MeshRenderer>(go);
    EXPECT_EQ(renderer->GetSharedMesh(), quad);
    EXPECT_EQ(renderer->GetLocalAABB().m_Center, quad->GetBounds().m_Center);
    EXPECT_EQ(renderer->GetLocalAABB().m_Extent, quad->GetBounds().m_Extent);
    EXPECT_EQ(renderer->GetStaticBatchIndex(), 0);
}

TEST_F(MeshComponentsTest, DestroyedMeshLeavesNoCacheZeroBoundsAndNoNode)
{
    // Released without Keep, because this test destroys the mesh itself and the fixture must not
    // touch it again.
    Mesh* quad = NewQuad().release();
    GameObject* go = Make("Quad");
    MeshFilter* filter = Add<MeshFilter>(go);
    MeshRenderer* renderer = Add<MeshRenderer>(go);
    filter->SetSharedMesh(quad);
    ASSERT_EQ(renderer->GetSharedMesh(), quad);
    DestroyObjectInstance(quad);
    EXPECT_EQ(renderer->GetSharedMesh(), nullptr);
    // The bounds fall back to zero and do not keep the lost mesh's size.
    EXPECT_EQ(renderer->GetLocalAABB().m_Extent, Vector3f(0, 0, 0));
    RenderNodeQueue queue(kMemTempAlloc);
    queue.ResizeNodes(1);
    // A result of -1 means that no node was written, although slot 0 was available; the counted
    // reference test gets 0 for the same slot.
    EXPECT_EQ(renderer->AddAsRenderNode(queue, {renderer, 0.0f, 0}), -1);
}

TEST_F(MeshComponentsTest, StaticBatchBoundsEncloseTheRenderersSubmeshes)
{
    Mesh* mesh = Keep(NewQuad());
    // This degenerate triangle touches only vertices 1 and 2, so the box of submesh 1 is that one
    // edge and differs from the box of the whole quad.
    const uint32_t right[3] = {1, 2, 2};
    mesh->SetSubMeshCount(2, true);
    mesh->SetTrianglesImpl(right, 3, 1, true);
    GameObject* go = Make("Batched");
    MeshRenderer* renderer = Add<MeshRenderer>(go);
    renderer->SetMesh(mesh);
    renderer->SetStaticBatchInfo(1, 1);
    // The box depends on the batch's submesh choice, so it is worked out again after that was set.
    renderer->UpdateLocalBounds();
    EXPECT_EQ(renderer->GetLocalAABB().m_Center, mesh->GetSubMesh(1).localAABB.m_Center);
    // A batched renderer reports the instance ID of its mesh, where an unbatched one reports 0.
    EXPECT_EQ(renderer->GetStaticBatchIndex(), mesh->GetInstanceID());
}

TEST_F(MeshComponentsTest, InstantiatedMeshIsCopiedOnceAndNamedAsAnInstance)
{
    Mesh* shared = Keep(NewQuad());
    shared->SetName("Quad");
    GameObject* go = Make("Thing");
    MeshFilter* filter = Add<MeshFilter>(go);
    MeshRenderer* renderer = Add<MeshRenderer>(go);
    filter->SetSharedMesh(shared);
    Mesh* first = filter->GetInstantiatedMesh();
    ASSERT_NE(first, nullptr);
    // The copy was made inside the filter, so it is listed here by hand for TearDown to destroy.
    m_Meshes.push_back(first);
    EXPECT_NE(first, shared);
    EXPECT_STREQ(first->GetName(), "Quad Instance");
    EXPECT_EQ(first->GetVertexCount(), 4u);
    // The second call finds the mesh already instantiated and returns it without copying again.
    // The copy has also replaced the shared mesh in both the filter and the renderer.
    EXPECT_EQ(filter->GetInstantiatedMesh(), first);
    EXPECT_EQ(filter->GetSharedMesh(), first);
    EXPECT_EQ(renderer->GetSharedMesh(), first);
}

TEST_F(MeshComponentsTest, MeshWithoutVerticesIsClaimedAndNamedAfterTheGameObject)
{
    Mesh* empty = Keep(NewMesh());
    GameObject* go = Make("Holder");
    MeshFilter* filter = Add<MeshFilter>(go);
    filter->SetSharedMesh(empty);
    // With no vertices there is nothing worth copying, so the filter takes the mesh over: it gets
    // the game object's name and records the filter as its owner.
    EXPECT_EQ(filter->GetInstantiatedMesh(), empty);
    EXPECT_STREQ(empty->GetName(), "Holder");
    EXPECT_EQ(empty->GetInstanceOwner(), filter->GetInstanceID());
}

TEST_F(MeshComponentsTest, NodeHoldsCountedMeshReferencesUntilTheQueueIsCleared)
{
    RunDeferredCreates();
    NullGfxDevice null{kMemGfxDevice};
    LoggingGfxDevice device{&null};
    // Kept so that the thread's device can be put back at the end; the logging device is a local
    // and dies with this test.
    GfxDevice* saved = GetGfxDevice();
    SetGfxDeviceForThread(&device);
    Mesh* quad = Keep(NewQuad());
    GameObject* go = Make("Quad");
    MeshRenderer* renderer = Add<MeshRenderer>(go);
    renderer->SetMesh(quad);
    // Counts are compared with these starting values, so the test does not depend on how many
    // references the mesh holds by itself.
    const int32_t sharedBefore = quad->GetSharedState().GetRefCount();
    const int32_t buffersBefore = quad->GetMeshBuffers().GetRefCount();
    RenderNodeQueue queue(kMemTempAlloc);
    queue.ResizeNodes(1);
    ASSERT_EQ(renderer->AddAsRenderNode(queue, {renderer, 0.0f, 0}), 0);
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(node.geometryKey, static_cast<int32_t>(quad->GetUniqueID()));
    EXPECT_EQ(node.rendererInstanceID, renderer->GetInstanceID());
    ASSERT_NE(node.customData, nullptr);
    EXPECT_EQ(static_cast<MeshRenderNodeData*>(node.customData)->rendererInstanceID, renderer->GetInstanceID());
    EXPECT_NE(node.draw, nullptr);
    EXPECT_EQ(node.batchFlags, 3);
    EXPECT_EQ(quad->GetSharedState().GetRefCount(), sharedBefore + 1);
    EXPECT_EQ(quad->GetMeshBuffers().GetRefCount(), buffersBefore + 1);
    EXPECT_EQ(quad->GetMeshFlags() & (kMeshVertexDataDirty | kMeshIndexDataDirty), 0u) << "uploaded before drawing";
    node.draw(queue, 0, 5, nullptr);
    EXPECT_EQ(device.CountCalls(kGfxOp_DrawBuffers), 1);
    // Both pairs name node 0, so the batch draws it twice: 1 earlier draw + 2 = 3.
    const RenderNodePair pairs[2] = {{0, 0}, {0, 0}};
    node.batchDraw(queue, RenderNodeBatch{pairs, 2, false, nullptr}, ~0u);
    EXPECT_EQ(device.CountCalls(kGfxOp_DrawBuffers), 3) << "one draw per node of the batch";
    // The node's references last as long as the queue keeps the node, so a mesh stays usable for
    // drawing until this call.
    queue.Clear();
    EXPECT_EQ(quad->GetSharedState().GetRefCount(), sharedBefore);
    EXPECT_EQ(quad->GetMeshBuffers().GetRefCount(), buffersBefore);
    // The device buffers must go while the logging device is still current, since the mesh itself
    // lives on until TearDown.
    quad->DeleteDeviceBuffers();
    SetGfxDeviceForThread(saved);
}

TEST_F(MeshComponentsTest, DestroyingTheGameObjectClearsTheRenderersMesh)
{
    Mesh* quad = Keep(NewQuad());
    GameObject* go = Make("Quad");
    MeshFilter* filter = Add<MeshFilter>(go);
    MeshRenderer* renderer = Add<MeshRenderer>(go);
    filter->SetSharedMesh(quad);
    // Calls the notification directly, so the mesh and both components are still alive and a
    // cleared reference can only come from the filter's handling.
    filter->OnGameObjectWillBeDestroyed();
    EXPECT_EQ(renderer->GetSharedMesh(), nullptr);
    // An ID of 0 shows that the reference itself was emptied, not merely that it no longer
    // resolves.
    EXPECT_EQ(renderer->GetMeshReference().GetInstanceID(), 0);
}
} // namespace

namespace
{
// A filter stored with the older field name must still find its mesh, so that name has to be
// listed for m_Mesh.
TEST(MeshFilterDataTest, OldLodMeshFieldReadsAsTheMesh)
{
    OldFieldNameTable::NameSet storage;
    const OldFieldNameTable::NameSet* names =
        FindOldFieldNames(GetOldFieldNameTable(), "MeshFilter", "m_Mesh", storage);
    ASSERT_NE(names, nullptr);
    EXPECT_TRUE(names->Contains("m_LodMesh"));
}
} // namespace
