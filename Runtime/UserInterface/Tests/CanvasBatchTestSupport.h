/*
 * Builds quad meshes and image instructions, runs the batch rebuild over them and lets a test read
 * the resulting vertices. A test adds images, calls Rebuild and then looks at m_Batches. Each mesh
 * is held twice, once by the fixture's mesh list and once by its instruction, and the teardown
 * checks that the second hold was given back.
 */
#pragma once

#include <cstring>
#include <vector>

#include "Runtime/UserInterface/CanvasBatchChain.h"
#include "Runtime/UserInterface/CanvasBatchGeometry.h"
#include "Runtime/UserInterface/Tests/CanvasTestSupport.h"

// Quads and their instructions for batching tests; the mesh data are given back afterwards.
class CanvasBatchTest : public CanvasTest
{
protected:
    // AddImage hands out references into the array: it never reallocates.
    CanvasBatchTest() { m_Instructions.reserve(4096); }

    // The order matters: batches and instructions let go of the meshes first, so that the count
    // below sees only the fixture's own reference.
    void TearDown() override
    {
        ClearBatchData(m_Batches);
        for (CanvasRenderInstruction& instruction : m_Instructions)
            instruction.ReleaseMeshData();
        for (MeshSharedState* mesh : m_Meshes)
        {
            // A count above 1 means a rebuild or an instruction kept a reference it should have
            // returned.
            EXPECT_EQ(1, mesh->GetRefCount());
            mesh->Release();
        }
        CanvasTest::TearDown();
    }

    // A mesh of vertexCount positions (a quad over the first four) and two triangles.
    MeshSharedState* MakeQuadMesh(float x, float y, float w, float h, uint32_t vertexCount = 4)
    {
        // The first reference belongs to m_Meshes and is released in TearDown, so callers must not
        // release the returned pointer.
        MeshSharedState* mesh = NewRefCounted<MeshSharedState>(kMemVertexData, kMemGeometry);
        mesh->vertexData.Resize(vertexCount, 1u << kShaderChannelPosition, 0, GetSingleStreamMasks(),
                                GetDefaultChannelFormats());
        Vector3f* positions = reinterpret_cast<Vector3f*>(mesh->vertexData.GetChannelPointer(kShaderChannelPosition));
        const Vector3f corners[4] = {{x, y, 0}, {x, y + h, 0}, {x + w, y + h, 0}, {x + w, y, 0}};
        // Vertices past the fourth repeat the corners, so vertex 5 lands on corner 1. They raise
        // the vertex count without changing the shape, as the indices use only the first four.
        for (uint32_t v = 0; v < vertexCount; ++v)
            positions[v] = corners[v % 4];
        const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
        mesh->indexBuffer.Append(reinterpret_cast<const uint8_t*>(indices), sizeof(indices));
        m_Meshes.push_back(mesh);
        return mesh;
    }

    // The ID comes from a new CanvasGroup, not from a material object.
    int32_t MakeMaterialId() { return Make<CanvasGroup>()->GetInstanceID(); }

    // An image instruction over (x, y, w, h) in canvas space.
    CanvasRenderInstruction& AddImage(int32_t material, int32_t texture, float x, float y, float w, float h,
                                      uint32_t vertexCount = 4)
    {
        CanvasRenderInstruction instruction;
        instruction.meshData = MakeQuadMesh(x, y, w, h, vertexCount);
        // The instruction's own reference, which ReleaseMeshData gives back.
        instruction.meshData->Retain();
        instruction.materials[0] = material;
        instruction.subMeshes[0].indexCount = 6;
        instruction.subMeshes[0].vertexCount = vertexCount;
        instruction.pairCount = 1;
        instruction.mainTexture = texture;
        instruction.localBounds = MinMaxAABB(Vector3f(x, y, 0), Vector3f(x + w, y + h, 0));
        // Done before the copy goes into the array, so the stored instruction has its bounds up to
        // date.
        instruction.UpdateCanvasBounds();
        m_Instructions.push_back(instruction);
        return m_Instructions.back();
    }

    // Can be called repeatedly in one test: m_Batches isn't cleared in between, so a rebuild
    // starts from the previous result.
    void Rebuild(float alpha = 1.0f, CanvasBatchSettings settings = CanvasBatchSettings())
    {
        int vertices = 0, indices = 0;
        // Counting the first submesh is enough, since AddImage fills no other.
        for (const CanvasRenderInstruction& instruction : m_Instructions)
        {
            vertices += int(instruction.subMeshes[0].vertexCount);
            indices += int(instruction.subMeshes[0].indexCount);
        }
        RebuildCanvasBatches(m_Batches, int(m_Instructions.size()), m_Instructions.data(), alpha, vertices, indices,
                             settings);
        // Waits for the rebuild to finish, so a test can read the batches as soon as this returns.
        WaitForCanvasBatches(m_Batches);
    }

    // Drops the instructions but not their meshes, which stay in m_Meshes until TearDown.
    // References returned by AddImage are invalid afterwards.
    void ClearImages()
    {
        for (CanvasRenderInstruction& instruction : m_Instructions)
            instruction.ReleaseMeshData();
        m_Instructions.clear();
    }

    const CanvasVertex* Vertices() const { return reinterpret_cast<const CanvasVertex*>(m_Batches.vertices.Data()); }

    std::vector<MeshSharedState*> m_Meshes;
    std::vector<CanvasRenderInstruction> m_Instructions;
    CanvasBatchData m_Batches;
};
