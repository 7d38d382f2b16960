// Rebuilding a canvas of 2,000 quads (one material, two textures) through the
// preparation, sorting, batch-generation and geometry jobs on 8 workers,
// against the same work written plainly on the same workers: each quad's
// material, texture and canvas bounds read from its instruction, the quads
// split by texture, then every vertex read from its mesh, put through its
// matrix into the canvas vertex's layout, and the indices offset, in one
// vertex and one index buffer.

#include <algorithm>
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

// The plain rebuild: the canvas's chain of steps on the same workers, each
// written plainly, without its general cases (overlap depths, clipping,
// several submeshes, colour spaces): the quads prepared in the jobs of 1024
// the canvas uses (each a record of what drawing needs: material, texture,
// matrix, mesh and canvas-space bounds), the records ordered by material,
// texture and hierarchy order on one thread, then every vertex read from its
// mesh and put through its matrix into the canvas vertex, and the indices
// offset, in as many parts as the canvas's geometry takes.
struct PlainRecord
{
    uint64_t key;
    int quad;
    Matrix4x4f matrix;
    const MeshSharedState* mesh;
    MinMaxAABB bounds;
};

struct PlainRebuild
{
    const QuadCanvas* canvas = nullptr;
    std::vector<PlainRecord> records;
    std::vector<CanvasVertex> vertices;
    std::vector<uint16_t> indices;
    int prepareJobs = 1;
    int writeParts = 1;
};

void PlainRange(int items, int parts, unsigned part, int& first, int& end)
{
    first = int(uint64_t(items) * part / unsigned(parts));
    end = int(uint64_t(items) * (part + 1) / unsigned(parts));
}

void PlainPrepare(void* user, unsigned part)
{
    PlainRebuild& rebuild = *static_cast<PlainRebuild*>(user);
    int first, end;
    PlainRange(kQuads, rebuild.prepareJobs, part, first, end);
    for (int i = first; i < end; ++i)
    {
        const CanvasRenderInstruction& instruction = rebuild.canvas->instructions[size_t(i)];
        PlainRecord& record = rebuild.records[size_t(i)];
        record.key = uint64_t(uint32_t(instruction.materials[0])) << 32 | uint32_t(instruction.mainTexture);
        record.quad = i;
        record.matrix = instruction.matrix;
        record.mesh = instruction.meshData;
        const Vector3f a = instruction.matrix.MultiplyPoint3(instruction.localBounds.m_Min);
        const Vector3f b = instruction.matrix.MultiplyPoint3(instruction.localBounds.m_Max);
        record.bounds = MinMaxAABB(Vector3f(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)),
                                   Vector3f(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)));
    }
}

void PlainOrder(void* user)
{
    PlainRebuild& rebuild = *static_cast<PlainRebuild*>(user);
    std::sort(rebuild.records.begin(), rebuild.records.end(),
              [](const PlainRecord& a, const PlainRecord& b)
              { return a.key != b.key ? a.key < b.key : a.quad < b.quad; });
}

void PlainWrite(void* user, unsigned part)
{
    PlainRebuild& rebuild = *static_cast<PlainRebuild*>(user);
    int first, end;
    PlainRange(kQuads, rebuild.writeParts, part, first, end);
    for (int k = first; k < end; ++k)
    {
        const PlainRecord& record = rebuild.records[size_t(k)];
        const VertexData& source = record.mesh->vertexData;
        const uint8_t* positions = source.GetChannelPointer(kShaderChannelPosition);
        const size_t stride = source.GetChannelStride(kShaderChannelPosition);
        const uint32_t destination = uint32_t(k) * 4;
        const Vector3f normal = record.matrix.MultiplyVector3(Vector3f(0, 0, -1));
        const Vector3f tangent = record.matrix.MultiplyVector3(Vector3f(1, 0, 0));
        for (uint32_t v = 0; v < 4; ++v)
        {
            CanvasVertex& out = rebuild.vertices[destination + v];
            out.position = record.matrix.MultiplyPoint3(*reinterpret_cast<const Vector3f*>(positions + v * stride));
            out.normal = normal;
            out.color[0] = out.color[1] = out.color[2] = out.color[3] = 255;
            out.uv0 = Vector2f(0, 0);
            out.uv1 = Vector2f(0, 0);
            out.tangent = Vector4f(tangent.x, tangent.y, tangent.z, -1);
        }
        const uint16_t* from = reinterpret_cast<const uint16_t*>(record.mesh->indexBuffer.Data());
        for (uint32_t n = 0; n < 6; ++n)
            rebuild.indices[size_t(k) * 6 + n] = uint16_t(from[n] + destination);
    }
}

void RunPlainRebuild(benchmark::State& state)
{
    PlainRebuild rebuild;
    rebuild.canvas = &Canvas();
    const int threads = GetJobWorkerCount() + 1;
    rebuild.prepareJobs = std::min({2 * threads, 16, (kQuads + 1023) / 1024});
    rebuild.writeParts = std::max(1, std::min(threads, kQuads * 4 / 1024));
    for (auto _ : state)
    {
        rebuild.records.resize(kQuads);
        rebuild.vertices.resize(size_t(kQuads) * 4);
        rebuild.indices.resize(size_t(kQuads) * 6);
        JobGroupHandle prepared, written;
        SubmitParallelJob(prepared, &PlainPrepare, &rebuild, rebuild.prepareJobs, &PlainOrder);
        SubmitParallelJobAfter(written, &PlainWrite, &rebuild, rebuild.writeParts, nullptr, prepared);
        WaitForJobGroup(written);
        WaitForJobGroup(prepared);
        benchmark::DoNotOptimize(rebuild.vertices.data());
        benchmark::DoNotOptimize(rebuild.indices.data());
    }
    if (rebuild.vertices[size_t(kQuads) * 4 - 1].position != Corner(kQuads - 1, 3))
        Bench::Fail(state, "the plain rebuild did not write every vertex");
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
    Bench::Register(name, "the same chain of steps written plainly, same workers", &RunPlainRebuild, "<= 2");
    return true;
}();
} // namespace
