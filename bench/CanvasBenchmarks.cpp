// Rebuilding a canvas of 2,000 quads (one material, two textures) through the
// preparation, sorting, batch-generation and geometry jobs on 8 workers,
// against the same quads written by a direct loop into one vertex and one
// index buffer of the canvas vertex.

#include <vector>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/UserInterface/CanvasBatchChain.h"
#include "Runtime/UserInterface/CanvasBatchGeometry.h"
#include "Runtime/UserInterface/CanvasRenderInstruction.h"
#include "bench/BenchSupport.h"

namespace
{
constexpr int kQuads = 2000;

struct QuadCanvas
{
    // The quads' material: batching draws only what names a live object.
    Material* material = nullptr;
    std::vector<MeshSharedState*> meshes;
    std::vector<CanvasRenderInstruction> instructions;
    CanvasBatchData batches;
};

Vector3f Corner(int quad, int corner)
{
    const float x = float(quad % 50) * 10, y = float(quad / 50) * 10;
    const Vector3f corners[4] = {{x, y, 0}, {x, y + 9, 0}, {x + 9, y + 9, 0}, {x + 9, y, 0}};
    return corners[corner];
}

QuadCanvas& Canvas()
{
    static QuadCanvas* canvas = []
    {
        CurrentThread::SetAsMainThread();
        SetUpTestTypeSystem(
            [](TypeRegistry& registry)
            {
                Shader::RegisterClass(registry);
                Material::RegisterClass(registry);
            });
        InitializeJobSystem(9);
        QuadCanvas* made = new QuadCanvas;
        made->material = Object::Produce<Material>();
        made->instructions.reserve(kQuads);
        const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
        for (int i = 0; i < kQuads; ++i)
        {
            MeshSharedState* mesh = NewRefCounted<MeshSharedState>(kMemVertexData, kMemGeometry);
            mesh->vertexData.Resize(4, 1u << kShaderChannelPosition, 0, GetSingleStreamMasks(),
                                    GetDefaultChannelFormats());
            auto* positions = reinterpret_cast<Vector3f*>(mesh->vertexData.GetChannelPointer(kShaderChannelPosition));
            for (int v = 0; v < 4; ++v)
                positions[v] = Corner(i, v);
            mesh->indexBuffer.Append(reinterpret_cast<const uint8_t*>(indices), sizeof(indices));
            CanvasRenderInstruction instruction;
            instruction.meshData = mesh;
            instruction.materials[0] = made->material->GetInstanceID();
            instruction.subMeshes[0].indexCount = 6;
            instruction.subMeshes[0].vertexCount = 4;
            instruction.pairCount = 1;
            instruction.mainTexture = 1 + (i % 2);
            instruction.localBounds = MinMaxAABB(Corner(i, 0), Corner(i, 2));
            instruction.UpdateCanvasBounds();
            made->instructions.push_back(instruction);
            made->meshes.push_back(mesh);
        }
        Bench::AtEnd(
            [made]
            {
                ClearBatchData(made->batches);
                for (CanvasRenderInstruction& instruction : made->instructions)
                    instruction.ReleaseMeshData();
                DestroyObjectInstance(made->material);
                ShutdownJobSystem();
            });
        return made;
    }();
    return *canvas;
}

const bool s_Registered = []
{
    const char* name = "canvas: rebuild 2000 quads, one material, two textures, 8 workers";
    Bench::Register(name, Bench::kOurs,
                    [](benchmark::State& state)
                    {
                        QuadCanvas& canvas = Canvas();
                        for (auto _ : state)
                        {
                            RebuildCanvasBatches(canvas.batches, kQuads, canvas.instructions.data(), 1.0f, kQuads * 4,
                                                 kQuads * 6, CanvasBatchSettings());
                            WaitForCanvasBatches(canvas.batches);
                        }
                        // One group, one record per texture, every quad drawn.
                        if (canvas.batches.groups.Size() != 1 || canvas.batches.drawRecordsInUse != 2)
                            return Bench::Fail(state, "the quads did not form one group of two records");
                        const CanvasVertex* last =
                            reinterpret_cast<const CanvasVertex*>(canvas.batches.vertices.Data()) + kQuads * 4 - 1;
                        bool found = false;
                        for (int v = 0; v < 4 && !found; ++v)
                            found = last->position == Corner(kQuads - 1, v) || last->position == Corner(kQuads - 2, v);
                        if (!found)
                            return Bench::Fail(state, "the canvas did not write every vertex");
                    });
    Bench::MarkParallel(name);
    Bench::Register(
        name, "direct vertex and index loop",
        [](benchmark::State& state)
        {
            std::vector<CanvasVertex> vertices(size_t(kQuads) * 4);
            std::vector<uint16_t> indices(size_t(kQuads) * 6);
            const uint16_t quad[6] = {0, 1, 2, 2, 3, 0};
            for (auto _ : state)
            {
                for (int i = 0; i < kQuads; ++i)
                {
                    const uint32_t first = uint32_t(i) * 4;
                    for (int v = 0; v < 4; ++v)
                    {
                        CanvasVertex& out = vertices[first + uint32_t(v)];
                        out.position = Corner(i, v);
                        out.normal = Vector3f(0, 0, -1);
                        out.color[0] = out.color[1] = out.color[2] = out.color[3] = 255;
                        out.uv0 = Vector2f(0, 0);
                        out.uv1 = Vector2f(0, 0);
                        out.tangent = Vector4f(1, 0, 0, -1);
                    }
                    for (int k = 0; k < 6; ++k)
                        indices[size_t(i) * 6 + size_t(k)] = uint16_t(first + quad[k]);
                }
                benchmark::DoNotOptimize(vertices.data());
                benchmark::DoNotOptimize(indices.data());
            }
        },
        "<= 2");
    return true;
}();
} // namespace
