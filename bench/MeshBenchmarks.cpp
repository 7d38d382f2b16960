// CPU skinning of 100,000 vertices with four bones each (position, normal and
// tangent), ours against the same blend written with glm's aligned SSE types;
// and one skinned renderer's per-frame skinning (its request prepared, then
// skinned on the job system) against a plain scalar loop.

#define GLM_FORCE_INTRINSICS
#define GLM_FORCE_ALIGNED_GENTYPES
#include <glm/glm.hpp>
#include <glm/gtc/type_aligned.hpp>

#include <cmath>
#include <vector>

#include <algorithm>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/Skinning.h"
#include "Runtime/Rendering/Renderers/SkinnedMeshRenderer.h"
#include "bench/BenchSupport.h"

namespace
{
constexpr size_t kVertexCount = 100000;
constexpr int kBoneCount = 64;

// Ten floats without padding, 40 bytes: position at byte 0, normal at 12, tangent at 24. SkinOurs
// writes these offsets as plain numbers, so a change here must be repeated there.
struct Vertex
{
    float position[3];
    float normal[3];
    float tangent[4];
};

// Both skinners read source and influences. Ours uses matrices and writes dest; glm's uses
// glmMatrices and writes glmOut, so neither overwrites the other's result and the two can be
// compared.
struct SkinInputs
{
    std::vector<Vertex> source;
    std::vector<Vertex> dest;
    std::vector<BoneInfluence> influences;
    std::vector<Matrix4x4f> matrices;
    std::vector<glm::aligned_mat4> glmMatrices;
    std::vector<glm::aligned_vec4> glmOut;
};

const SkinInputs& Inputs()
{
    static const SkinInputs inputs = []
    {
        SkinInputs in;
        Bench::Random random(43);
        in.source.resize(kVertexCount);
        in.dest.resize(kVertexCount);
        // Three vectors a vertex: vertex v has its position at 3v, its normal at 3v + 1 and its
        // tangent at 3v + 2.
        in.glmOut.resize(kVertexCount * 3);
        for (Vertex& v : in.source)
            v = Vertex{{random.Unit(), random.Unit(), random.Unit()}, {0, 1, 0}, {1, 0, 0, 1}};
        in.influences.resize(kVertexCount);
        for (BoneInfluence& b : in.influences)
        {
            // The 0.1 keeps the sum above zero, so the division below is defined. Draws of 0.4,
            // 0.3, 0.1 and 0.1 give the sum 1.0 and the weights 0.5, 0.3, 0.1 and 0.1; weights
            // that add up to 1 keep the blend from scaling the vertex.
            const float w[4] = {random.Unit() + 0.1f, random.Unit(), random.Unit(), random.Unit()};
            const float sum = w[0] + w[1] + w[2] + w[3];
            for (int k = 0; k < 4; ++k)
            {
                b.weight[k] = w[k] / sum;
                // The upper argument is the last valid bone, 63, because the index goes straight
                // into the matrix arrays. One bone may be drawn twice for a vertex; its weights
                // then simply add up.
                b.boneIndex[k] = static_cast<int32_t>(random.Range(0, kBoneCount - 1));
            }
        }
        for (int i = 0; i < kBoneCount; ++i)
        {
            Matrix4x4f m;
            // The fixed w of 1 keeps the quaternion from having zero length before it is
            // normalised.
            m.SetTRS(Vector3f(random.Unit(), random.Unit(), random.Unit()),
                     Normalize(Quaternionf(random.Unit(), random.Unit(), random.Unit(), 1.0f)), Vector3f(1, 1, 1));
            in.matrices.push_back(m);
            glm::aligned_mat4 g;
            // Element c lies in column c / 4 and row c % 4: element 13 is column 3, row 1, the y
            // of the translation.
            for (int c = 0; c < 16; ++c)
                g[c / 4][c % 4] = m.m_Data[c];
            in.glmMatrices.push_back(g);
        }
        return in;
    }();
    return inputs;
}

// Fills a request by hand and runs the job function directly on the calling thread, without the
// scheduler. Allocating the request and copying 64 matrices into it are part of the measured time.
void SkinOurs(SkinInputs& in)
{
    SkinningRequest* job = AllocateSkinningJob(kBoneCount, 0, true);
    for (int i = 0; i < kBoneCount; ++i)
        job->boneMatrices[i] = in.matrices[static_cast<size_t>(i)];
    job->bonesPerVertex = 4;
    // The request borrows these arrays; they belong to the inputs and must outlive the call below.
    job->skinData = in.influences.data();
    job->sourceVertices = reinterpret_cast<const uint8_t*>(in.source.data());
    job->destVertices = reinterpret_cast<uint8_t*>(in.dest.data());
    job->sourceStride = job->destStride = sizeof(Vertex);
    job->normalOffset = 12;
    job->tangentOffset = 24;
    job->hasNormal = job->hasTangent = true;
    job->vertexCount = static_cast<uint32_t>(kVertexCount);
    SkinVerticesJob(job);
    ReleaseSkinningJob(job);
}

// Blends the four matrices first and multiplies three times after, so the blend is paid once a
// vertex and not once for each attribute.
void SkinGlm(SkinInputs& in)
{
    for (size_t v = 0; v < kVertexCount; ++v)
    {
        const BoneInfluence& b = in.influences[v];
        const glm::aligned_mat4 m = in.glmMatrices[static_cast<size_t>(b.boneIndex[0])] * b.weight[0] +
                                    in.glmMatrices[static_cast<size_t>(b.boneIndex[1])] * b.weight[1] +
                                    in.glmMatrices[static_cast<size_t>(b.boneIndex[2])] * b.weight[2] +
                                    in.glmMatrices[static_cast<size_t>(b.boneIndex[3])] * b.weight[3];
        const Vertex& s = in.source[v];
        // A w of 1 takes in the translation. The normal and the tangent are directions and pass 0,
        // which leaves it out.
        in.glmOut[3 * v] = m * glm::aligned_vec4(s.position[0], s.position[1], s.position[2], 1.0f);
        in.glmOut[3 * v + 1] = m * glm::aligned_vec4(s.normal[0], s.normal[1], s.normal[2], 0.0f);
        in.glmOut[3 * v + 2] = m * glm::aligned_vec4(s.tangent[0], s.tangent[1], s.tangent[2], 0.0f);
    }
}

// Runs both skinners over the full arrays, then compares position and normal of the first 64
// vertices. Running them first also touches the output memory before anything is timed.
bool ResultsAgree(SkinInputs& in)
{
    SkinOurs(in);
    SkinGlm(in);
    for (size_t v = 0; v < 64; ++v)
        for (int k = 0; k < 3; ++k)
            if (std::fabs(in.dest[v].position[k] - in.glmOut[3 * v][k]) > 1e-4f ||
                std::fabs(in.dest[v].normal[k] - in.glmOut[3 * v + 1][k]) > 1e-4f)
                return false;
    return true;
}

template <class Skin> void Run(benchmark::State& state, Skin skin)
{
    // The cast is there because the output arrays live in the same shared object as the inputs.
    // The skinners write dest and glmOut and leave the rest as it is.
    SkinInputs& in = const_cast<SkinInputs&>(Inputs());
    for (auto _ : state)
    {
        skin(in);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kVertexCount));
}

// ---- one renderer's per-frame skinning ----

constexpr uint32_t kRendererVertices = 10000;
constexpr int kRendererBones = 4;

// The scene behind both renderer benchmarks. The stride and the offsets are in bytes, as the mesh
// reports them, and SkinScalar divides them by 4 to step through floats.
struct RendererScene
{
    SkinnedMeshRenderer* renderer = nullptr;
    Mesh* mesh = nullptr;
    std::vector<Matrix4x4f> skinMatrices; // what the renderer's request holds
    std::vector<float> scalarOut;         // the scalar loop's output, the mesh's layout
    uint32_t stride = 0, normalOffset = 0, tangentOffset = 0;
};

// Needs the classes registered beforehand, so it is called from within Scene after the type system
// is set up. The transform is attached here because the bones are fetched through GetTransform.
GameObject* MakeObject()
{
    GameObject* go = Object::Produce<GameObject>();
    go->Reset();
    Transform* transform = Object::Produce<Transform>();
    transform->Reset();
    go->AttachComponent(*transform);
    return go;
}

RendererScene& Scene()
{
    static RendererScene scene = []
    {
        CurrentThread::SetAsMainThread();
        // Comes before the first Produce below, which needs its class registered.
        SetUpTestTypeSystem(
            [](TypeRegistry& registry)
            {
                GameObject::RegisterClass(registry);
                Component::RegisterClass(registry);
                Transform::RegisterClass(registry);
                Mesh::RegisterClass(registry);
                Renderer::RegisterClass(registry);
                SkinnedMeshRenderer::RegisterClass(registry);
            });
        // Another benchmark may have started the job system already. Only the one that creates it
        // also asks for its shutdown, so the shutdown is not requested a second time from here.
        if (!IsJobSystemCreated())
        {
            // One free core still gives 2, and sixteen give 8.
            InitializeJobSystem(std::clamp(Bench::FreeCores(), 2, 8));
            Bench::AtEnd(ShutdownJobSystem);
        }
        RendererScene made;
        Bench::Random random(47);
        std::vector<Vector3f> positions(kRendererVertices), normals(kRendererVertices);
        std::vector<Vector4f> tangents(kRendererVertices);
        std::vector<BoneInfluence> skin(kRendererVertices);
        std::vector<uint32_t> indices;
        for (uint32_t v = 0; v < kRendererVertices; ++v)
        {
            positions[v] = Vector3f(random.Unit(), random.Unit(), random.Unit());
            // The 0.1 on x rules out a zero vector, which has no direction to normalise.
            normals[v] = Normalize(Vector3f(random.Unit() + 0.1f, random.Unit(), random.Unit()));
            // The sign in w alternates from vertex to vertex, and skinning has to carry it through
            // unchanged.
            tangents[v] = Vector4f(1, 0, 0, v % 2 ? 1.0f : -1.0f);
            const float w[4] = {random.Unit() + 0.1f, random.Unit(), random.Unit(), random.Unit()};
            const float sum = w[0] + w[1] + w[2] + w[3];
            for (int k = 0; k < 4; ++k)
            {
                skin[v].weight[k] = w[k] / sum;
                skin[v].boneIndex[k] = static_cast<int32_t>(random.Range(0, kRendererBones - 1));
            }
            // Overlapping triangles along the vertex order: (0,1,2), (1,2,3) and so on to
            // (9997,9998,9999). The test stops v where v + 2 would pass the last vertex.
            if (v + 2 < kRendererVertices)
                indices.insert(indices.end(), {v, v + 1, v + 2});
        }
        made.mesh = Object::Produce<Mesh>();
        made.mesh->SetVertices(positions.data(), positions.size());
        made.mesh->SetNormals(normals.data(), normals.size());
        made.mesh->SetTangents(tangents.data(), tangents.size());
        made.mesh->SetTrianglesImpl(indices.data(), indices.size(), -1, false);
        made.mesh->SetBoneWeights(skin.data(), skin.size());
        std::vector<Matrix4x4f> bindPoses(kRendererBones);
        std::vector<const Transform*> bones;
        for (int b = 0; b < kRendererBones; ++b)
        {
            // Undoes the bone's height: bone 2 sits at y = 2 and its bind pose moves by -2, so a
            // vertex is not lifted by the bone's place in the row.
            bindPoses[size_t(b)].SetTranslate(Vector3f(0, -float(b), 0));
            Transform* bone = MakeObject()->GetTransform();
            bone->SetLocalPositionRotationScale(Vector3f(random.Unit(), float(b), random.Unit()),
                                                Normalize(Quaternionf(random.Unit(), random.Unit(), 0.2f, 1.0f)),
                                                Vector3f(1, 1, 1));
            bones.push_back(bone);
        }
        made.mesh->SetBindPoses(bindPoses.data(), bindPoses.size());
        GameObject* owner = MakeObject();
        made.renderer = Object::Produce<SkinnedMeshRenderer>();
        made.renderer->Reset();
        owner->AttachComponent(*made.renderer);
        made.renderer->SetMesh(made.mesh);
        made.renderer->SetBones(bones.data(), bones.size());
        made.renderer->SetQuality(4);
        // Read after the last channel has been set, because adding a channel can change the stride
        // and the offsets.
        const VertexData& data = made.mesh->GetVertexData();
        made.stride = data.GetStream(0).stride;
        made.normalOffset = data.GetChannel(kShaderChannelNormal).offset;
        made.tangentOffset = data.GetChannel(kShaderChannelTangent).offset;
        // The stride counts bytes: at 40 bytes a vertex this makes 10 floats each and 100,000 in
        // all.
        made.scalarOut.assign(size_t(kRendererVertices) * made.stride / 4, 0.0f);
        // Prepared once just to copy the matrices a real request carries, so the scalar loop
        // blends the same numbers. The bones do not move afterwards, so the copy stays valid. A
        // null request leaves skinMatrices empty, which RendererResultsAgree notices by its size.
        SkinningRequest* job = made.renderer->PrepareSkin(kSkinKeepVertexBuffer);
        if (job != nullptr)
        {
            made.skinMatrices.assign(job->boneMatrices, job->boneMatrices + job->boneCount);
            ReleaseSkinningJob(job);
        }
        return made;
    }();
    return scene;
}

// The renderer's frame: its request, skinned on the job system, waited for.
bool SkinRendererOnce(RendererScene& scene)
{
    SkinningRequest* job = scene.renderer->PrepareSkin(kSkinKeepVertexBuffer);
    if (job == nullptr)
        return false;
    // The fence stands for the scheduled work. The request is released before the wait and not
    // touched again here, while the output may be read only after WaitForJobGroup returns.
    JobGroupHandle fence;
    ScheduleSkinCPU(job, fence);
    ReleaseSkinningJob(job);
    WaitForJobGroup(fence);
    return true;
}

// The same blend, one vertex after another, one float after another.
void SkinScalar(RendererScene& scene)
{
    // Source and weights come from the mesh itself, so both implementations start from the same
    // bytes.
    const uint8_t* source = scene.mesh->GetVertexData().GetDataPtr();
    const BoneInfluence* skin = scene.mesh->GetSkin().Data();
    float* out = scene.scalarOut.data();
    const size_t floats = scene.stride / 4;
    for (uint32_t v = 0; v < kRendererVertices; ++v)
    {
        // Zeroed for every vertex, because the loop below adds the four weighted matrices into it.
        float m[16] = {};
        for (int k = 0; k < 4; ++k)
        {
            const float* bone = scene.skinMatrices[size_t(skin[v].boneIndex[k])].m_Data;
            for (int e = 0; e < 16; ++e)
                m[e] += skin[v].weight[k] * bone[e];
        }
        const float* in = reinterpret_cast<const float*>(source + size_t(v) * scene.stride);
        float* o = out + v * floats;
        const float* n = in + scene.normalOffset / 4;
        const float* t = in + scene.tangentOffset / 4;
        for (int r = 0; r < 3; ++r)
        {
            // The matrix is stored by columns, so row r is at m[r], m[4 + r], m[8 + r] and m[12 +
            // r]. The last is the translation, which the normal and the tangent leave out.
            o[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r];
            o[scene.normalOffset / 4 + r] = m[r] * n[0] + m[4 + r] * n[1] + m[8 + r] * n[2];
            o[scene.tangentOffset / 4 + r] = m[r] * t[0] + m[4 + r] * t[1] + m[8 + r] * t[2];
        }
        // Copied and not transformed: it is a sign, not part of the direction.
        o[scene.tangentOffset / 4 + 3] = t[3];
    }
}

bool RendererResultsAgree(RendererScene& scene)
{
    // The size is tested first because SkinScalar indexes the matrices by bone, up to 3, without a
    // check. A request that cannot be prepared also ends here.
    if (scene.skinMatrices.size() != size_t(kRendererBones) || !SkinRendererOnce(scene))
        return false;
    SkinScalar(scene);
    const float* ours = reinterpret_cast<const float*>(scene.renderer->GetOutputVertices().Data());
    // Output size is in bytes and scalarOut counts floats, hence the factor 4. Equal sizes are
    // what allow the loop below to index both arrays alike.
    if (scene.renderer->GetOutputVertices().Size() != scene.scalarOut.size() * 4)
        return false;
    for (uint32_t v = 0; v < kRendererVertices; ++v)
        for (uint32_t offset : {0u, scene.normalOffset, scene.tangentOffset})
            for (int k = 0; k < 3; ++k)
            {
                // Example with a stride of 40 and a normal at byte 12: the y of vertex 2's normal
                // is float 2 * 10 + 3 + 1 = 24.
                const size_t i = v * (scene.stride / 4) + offset / 4 + size_t(k);
                if (std::fabs(ours[i] - scene.scalarOut[i]) > 1e-4f)
                    return false;
            }
    return true;
}

const bool s_Registered = []
{
    const char* name = "mesh: CPU skinning 100k vertices, 4 bones";
    Bench::Register(name, Bench::kOurs,
                    [](benchmark::State& state)
                    {
                        // Checked before Run starts, so the comparison is not timed and a wrong
                        // result gives a failure instead of a time.
                        if (!ResultsAgree(const_cast<SkinInputs&>(Inputs())))
                            return Bench::Fail(state, "skinned vertices differ from glm's");
                        Run(state, SkinOurs);
                    });
    Bench::Register(
        name, "glm aligned (SSE2)", [](benchmark::State& state) { Run(state, SkinGlm); }, "<= 1.0");

    const char* rendererCase = "CPU skinning, 10,000 vertices x 4 bones";
    Bench::Register(rendererCase, Bench::kOurs,
                    [](benchmark::State& state)
                    {
                        // The first of the two entries to run builds the scene, ahead of its timed
                        // loop.
                        RendererScene& scene = Scene();
                        if (!RendererResultsAgree(scene))
                            return Bench::Fail(state, "the renderer's skinned vertices differ from the scalar loop's");
                        for (auto _ : state)
                        {
                            // The result is ignored because RendererResultsAgree has just prepared
                            // and skinned the same request with success.
                            SkinRendererOnce(scene);
                            benchmark::ClobberMemory();
                        }
                        state.SetItemsProcessed(state.iterations() * int64_t(kRendererVertices));
                    });
    Bench::Register(
        rendererCase, "scalar loop",
        [](benchmark::State& state)
        {
            RendererScene& scene = Scene();
            for (auto _ : state)
            {
                SkinScalar(scene);
                benchmark::ClobberMemory();
            }
            state.SetItemsProcessed(state.iterations() * int64_t(kRendererVertices));
        },
        "<= 0.5");
    // This case goes through the job system. The first case is not marked, as both of its entries
    // run on the calling thread.
    Bench::MarkParallel(rendererCase);
    return true;
}();
} // namespace
