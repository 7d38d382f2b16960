/*
 * Tests renderers that exist only to draw a mesh for a while: how they clamp their input, fill a
 * render node and hold lightmap indices and property sheets. A list keeps such renderers together
 * with their node data and bounds, and a camera gets a list of its own when the first renderer is
 * created for it. Most tests share a quad mesh with three submeshes, so that submesh numbers 0 to
 * 2 are valid.
 */
#include <gtest/gtest.h>

#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Renderers/IntermediateRenderer.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Scene/RendererSet.h"
#include "Runtime/Rendering/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

using namespace MeshTestSupport;

namespace
{
void RegisterCamera(TypeRegistry& registry)
{
    // Type 20 is Camera; it is registered only if the registry doesn't have it yet, as another set
    // of tests in the same program may have added it.
    if (registry.FindByPersistentTypeID(20) == nullptr)
        Camera::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Camera(&RegisterCamera);

Matrix4x4f Translation(float x)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    // Row 0, column 3 holds the movement along x.
    matrix.Get(0, 3) = x;
    return matrix;
}

// A quad mesh with three submeshes.
MeshPtr ThreeSubmeshMesh()
{
    MeshPtr mesh = NewQuad();
    const uint32_t triangle[3] = {0, 1, 2};
    // The count has to be raised before submeshes 1 and 2 can be given triangles. Submesh 0 is not
    // filled here, as it comes with the quad.
    mesh->SetSubMeshCount(3, true);
    mesh->SetTrianglesImpl(triangle, 3, 1, true);
    mesh->SetTrianglesImpl(triangle, 3, 2, true);
    return mesh;
}

TEST(IntermediateRendererTest, DrawMeshClampsSubmeshAndLayerAndPlacesTheBounds)
{
    MeshPtr mesh = ThreeSubmeshMesh();
    IntermediateRendererList list;
    struct Case
    {
        int subMesh, layer, expectedSubMesh, expectedLayer;
    };
    // Values out of range fall back to 0 and not to the nearest valid one: submesh 7 becomes 0,
    // not 2, and layer 40 becomes 0, not 31. Layer 31 is the highest valid layer and uses the top
    // bit of the mask.
    for (const Case& c : {Case{7, 40, 0, 0}, Case{2, 5, 2, 5}, Case{-1, -3, 0, 0}, Case{1, 31, 1, 31}})
    {
        MeshIntermediateRenderer* renderer = new MeshIntermediateRenderer();
        renderer->Initialize(Translation(10), mesh.get(), 0, c.layer, 1, true, c.subMesh);
        // The test hands the renderer to the list and doesn't delete it itself; the pointer is
        // used only until the list is cleared.
        list.Add(renderer);
        EXPECT_EQ(renderer->GetSubMesh(), c.expectedSubMesh) << c.subMesh;
        EXPECT_EQ(renderer->GetSubsetIndex(0), c.expectedSubMesh);
        EXPECT_EQ(renderer->GetLayer(), c.expectedLayer) << c.layer;
        EXPECT_EQ(renderer->GetLayerMask(), 1u << c.expectedLayer);
        EXPECT_EQ(renderer->GetKind(), kRendererIntermediate);
        EXPECT_TRUE(renderer->IsVisibleInScene());
        EXPECT_FLOAT_EQ(renderer->GetNodeData().worldAABB.m_Center.x, mesh->GetBounds().m_Center.x + 10);
    }
    ASSERT_EQ(list.nodes.Size(), 4u);
    EXPECT_EQ(list.nodes[0].layer, 0);
    // The shift leaves the topmost bits, where the 1 given to Initialize as the shadow mode is
    // expected.
    EXPECT_EQ(list.nodes[0].flags >> 30, 1u) << "shadow casting mode in the top bits";
    // Keeps the first two of four entries. Nodes and bounds run in parallel, so both must shrink
    // together.
    list.ClearFrom(2);
    EXPECT_EQ(list.nodes.Size(), 2u);
    EXPECT_EQ(list.bounds.Size(), 2u);
    list.Clear();
}

TEST(IntermediateRendererTest, NodeDrawsTheChosenSubmeshUntilTheMeshIsDestroyed)
{
    MeshPtr mesh = ThreeSubmeshMesh();
    MeshIntermediateRenderer renderer;
    renderer.Initialize(Translation(0), mesh.get(), 0, 0, 0, false, 2);
    RenderNodeQueue queue(kMemTempAlloc);
    // The queue needs room for the node before the renderer fills it; the call returns the node's
    // index, or -1 if nothing can be drawn.
    queue.ResizeNodes(1);
    ASSERT_EQ(renderer.AddAsRenderNode(queue, {&renderer, 0.0f, 0}), 0);
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(node.materialCount, 1);
    EXPECT_EQ(node.materials[0].customRenderQueue, -1) << "the default material";
    EXPECT_EQ(node.rendererInstanceID, 0);
    EXPECT_NE(node.customData, nullptr);
    queue.Clear();
    // The renderer outlives its mesh here. It must then report no mesh, not a stale pointer, and
    // refuse to fill a node.
    mesh.reset();
    EXPECT_EQ(renderer.GetMesh(), nullptr);
    queue.ResizeNodes(1);
    EXPECT_EQ(renderer.AddAsRenderNode(queue, {&renderer, 0.0f, 0}), -1);
}

TEST(IntermediateRendererTest, CameraListsLiveUntilTheCameraIsDone)
{
    MeshPtr mesh = ThreeSubmeshMesh();
    Camera* camera = Object::Produce<Camera>();
    // A camera has no list until a renderer is created for it, and none again after the clear, so
    // callers have to expect null.
    EXPECT_EQ(GetCameraIntermediateRenderers(*camera), nullptr);
    MeshIntermediateRenderer* renderer =
        CreateMeshIntermediateRenderer(Translation(0), mesh.get(), 0, 3, 1, true, 0, camera);
    ASSERT_NE(renderer, nullptr);
    IntermediateRendererList* list = GetCameraIntermediateRenderers(*camera);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->nodes.Size(), 1u);
    EXPECT_EQ(list->nodes[0].source, renderer);
    EXPECT_EQ(list->nodes[0].layer, 3);
    // The list is cleared before the camera it is looked up by is destroyed.
    ClearCameraIntermediateRendererList(*camera);
    EXPECT_EQ(GetCameraIntermediateRenderers(*camera), nullptr);
    DestroyObjectInstance(camera);
}

TEST(IntermediateRendererTest, LightmapIndexAboveTheLimitStoresNoneAndLogs)
{
    MeshIntermediateRenderer renderer;
    LogCapture log;
    EXPECT_TRUE(renderer.SetLightmapIndex(3, 0));
    EXPECT_EQ(renderer.GetLightmapIndex(0), 3);
    // The result tells whether the stored index changed. 70000 is over the limit, so -1 replaces 3
    // and the call returns true; setting -1 afterwards changes nothing, returns false and logs no
    // second message.
    EXPECT_TRUE(renderer.SetLightmapIndex(70000, 0));
    EXPECT_EQ(renderer.GetLightmapIndex(0), -1);
    EXPECT_EQ(log.Count("Lightmap index must be less than 65535"), 1u);
    EXPECT_FALSE(renderer.SetLightmapIndex(-1, 0));
    EXPECT_EQ(log.Count("Lightmap index must be less than 65535"), 1u);
}

TEST(IntermediateRendererTest, CustomPropertiesAreCopiedAndBecomeActive)
{
    MeshIntermediateRenderer renderer;
    // Allocated on the heap because it is reference counted: one reference is the test's, and
    // making the sheet active adds the second. SetCustomProperties drops the renderer's reference,
    // and Release at the end gives up the test's own.
    PropertyValueSheet* shared = new PropertyValueSheet(kMemRenderer);
    renderer.SetActiveProperties(shared);
    EXPECT_EQ(shared->GetRefCount(), 2);
    // This sheet lives on the stack, so the renderer has to copy it and must not keep a pointer to
    // it.
    PropertyValueSheet source(kMemRenderer);
    renderer.SetCustomProperties(source);
    EXPECT_EQ(shared->GetRefCount(), 1) << "the shared sheet is no longer active";
    EXPECT_NE(renderer.GetNodeData().propertyBlock, shared);
    EXPECT_NE(renderer.GetNodeData().propertyBlock, nullptr);
    shared->Release();
}
} // namespace
