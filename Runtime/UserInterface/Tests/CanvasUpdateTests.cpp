/*
 * Runs canvas batch updates from meshes and materials through to draw records and vertices. The
 * fixture builds a root object with a canvas and a child with a renderer, under a canvas manager
 * of its own. Tests give the renderer a mesh and materials, trigger an update through the manager
 * or on the canvas, and then read the canvas data (instructions) and the batch data (what is
 * drawn). Vertices may be read only after waiting for the batches.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/UserInterface/CanvasBatchGeometry.h"
#include "Runtime/UserInterface/CanvasGroup.h"
#include "Runtime/UserInterface/CanvasManager.h"
#include "Runtime/UserInterface/CanvasRenderer.h"
#include "Runtime/UserInterface/Tests/CanvasTestSupport.h"
#include "Runtime/UserInterface/Tests/SceneObjectTestSupport.h"

namespace
{
void RegisterUpdateClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"CanvasRenderer", &CanvasRenderer::RegisterClass},
                                          {"CanvasGroup", &CanvasGroup::RegisterClass},
                                          {"Mesh", &Mesh::RegisterClass}});
}
const TypeSystemTestRegistration s_Registration(&RegisterUpdateClasses);

// A canvas on a root object with one renderer below it, under the test's own canvas manager.
class CanvasUpdateTest : public CanvasTest
{
protected:
    // The order matters: the manager exists before the canvas that joins its list, and the canvas
    // before the renderer that is to find it above itself.
    void SetUp() override
    {
        CreateCanvasManager();
        m_Root = MakeObject(nullptr);
        m_Canvas = Add<Canvas>(*m_Root);
        m_Child = MakeObject(m_Root);
        m_Renderer = Add<CanvasRenderer>(*m_Child);
    }
    // Replaces the base's version instead of calling it, because the objects must be gone before
    // the manager is. Clearing the list keeps the pointers from being destroyed twice.
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectInstance(*it);
        m_Objects.clear();
        DestroyCanvasManager();
    }
    GameObject* MakeObject(GameObject* parent) { return MakeTestGameObject(m_Objects, parent); }
    template <class T> T* Add(GameObject& go) { return AddTestComponent<T>(go); }
    // A mesh of submeshes each drawing one triangle of its three vertices.
    Mesh* MakeMesh(const char* name, int submeshes)
    {
        Mesh* mesh = Make<Mesh>();
        mesh->SetName(name);
        std::vector<Vector3f> positions;
        // The corners repeat for each submesh: (0, 0), (10, 0), (20, 10). The triangles therefore
        // coincide, but they share no vertices.
        for (int i = 0; i < submeshes * 3; ++i)
            positions.push_back(Vector3f(float(i % 3) * 10, float(i % 3 == 2) * 10, 0));
        mesh->SetVertices(positions.data(), positions.size());
        mesh->SetSubMeshCount(size_t(submeshes), false);
        for (int s = 0; s < submeshes; ++s)
        {
            // Submesh 2 uses vertices 6, 7 and 8. The 16-bit indices limit the mesh to 65536
            // vertices.
            const uint16_t indices[3] = {uint16_t(s * 3), uint16_t(s * 3 + 1), uint16_t(s * 3 + 2)};
            mesh->SetIndices(indices, 3, s, kPrimitiveTriangles, kSetIndices16Bit);
        }
        return mesh;
    }

    GameObject* m_Root = nullptr;
    GameObject* m_Child = nullptr;
    Canvas* m_Canvas = nullptr;
    CanvasRenderer* m_Renderer = nullptr;
};
} // namespace

TEST_F(CanvasUpdateTest, ARendererJoinsItsCanvasAndGetsAtMostEightSubmeshes)
{
    ASSERT_EQ(1u, GetCanvasManager()->GetCanvases().Size());
    LogCapture log;
    Mesh* ten = MakeMesh("Ten", 10);
    m_Renderer->SetMesh(ten);
    // Setting the same mesh again is not skipped, so the message is logged a second time.
    m_Renderer->SetMesh(ten);
    EXPECT_EQ(2u, log.Count("Mesh 'Ten' has more than the 8 submeshes. Extra submeshes will be ignored."));
    m_Renderer->SetMaterialCount(10);
    // No material object is made; each slot gets a reference built from the canvas's instance ID.
    // Ten slots are filled, so it is the submesh limit that cuts the pairs to 8.
    for (int i = 0; i < 10; ++i)
        m_Renderer->SetMaterial(PPtr<Material>::FromInstanceID(m_Canvas->GetInstanceID()), i);
    GetCanvasManager()->WillRenderCanvases();
    ASSERT_EQ(1u, m_Canvas->GetCanvasData().instructions.Size());
    EXPECT_EQ(8, m_Canvas->GetCanvasData().instructions[0].pairCount);
    // 8 submeshes of 3 vertices; the 6 vertices of the ignored two are left out.
    EXPECT_EQ(24, m_Canvas->GetCanvasData().vertexTotal);
    EXPECT_EQ(m_Renderer->GetMainHandle().canvasData, &m_Canvas->GetCanvasData());
    // Every pair is drawn: 8 triangles in one draw record.
    ASSERT_EQ(1, m_Canvas->GetBatchData().drawRecordsInUse);
    EXPECT_EQ(24u, m_Canvas->GetBatchData().drawRecords[0].indexCount);
}

TEST_F(CanvasUpdateTest, GroupsAboveAndBelowTheCanvasMultiplyAndZeroDrawsNothing)
{
    GameObject* top = MakeObject(nullptr);
    // The canvas stays on m_Root but now has an object above it, so one group lies outside the
    // canvas and one inside.
    m_Root->GetTransform()->SetParent(top->GetTransform(), false);
    CanvasGroup* above = Add<CanvasGroup>(*top);
    CanvasGroup* below = Add<CanvasGroup>(*m_Child);
    above->SetAlpha(0.5f);
    below->SetAlpha(0.5f);
    m_Renderer->SetMesh(MakeMesh("One", 1));
    m_Renderer->SetMaterialCount(1);
    m_Renderer->SetMaterial(PPtr<Material>::FromInstanceID(m_Canvas->GetInstanceID()), 0);
    m_Canvas->UpdateBatches(false);
    // The two halves are kept apart: the canvas holds the product from above it, the instruction
    // the one from below. They first meet in the vertex alpha, 0.5 x 0.5 = 0.25.
    EXPECT_FLOAT_EQ(0.5f, m_Canvas->GetInheritedAlpha());
    EXPECT_FLOAT_EQ(0.5f, m_Canvas->GetCanvasData().instructions[0].inheritedAlpha);
    // The vertex buffer must not be read before the batch work has finished.
    WaitForCanvasBatches(m_Canvas->GetBatchData());
    const CanvasVertex* vertices = reinterpret_cast<const CanvasVertex*>(m_Canvas->GetBatchData().vertices.Data());
    EXPECT_EQ(64, vertices[0].color[3]); // 255 x 0.25, rounded half up
    above->SetAlpha(0.0f);
    // Asks for a rebuild, so that the second update takes in the new alpha.
    m_Canvas->InvalidateBatches();
    m_Canvas->UpdateBatches(false);
    EXPECT_EQ(0, m_Canvas->GetBatchData().drawRecordsInUse);
    // Zero alpha drops the drawing but not the instruction, so the renderer keeps its place in the
    // canvas data.
    EXPECT_EQ(1u, m_Canvas->GetCanvasData().instructions.Size());
}
