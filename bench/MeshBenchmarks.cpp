// CPU skinning of 100,000 vertices with four bones each (position, normal and
// tangent), ours against the same blend written with glm's aligned SSE types.

#define GLM_FORCE_INTRINSICS
#define GLM_FORCE_ALIGNED_GENTYPES
#include <glm/glm.hpp>
#include <glm/gtc/type_aligned.hpp>

#include <cmath>
#include <vector>

#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/Skinning.h"
#include "bench/BenchSupport.h"

namespace
{
constexpr size_t kVertexCount = 100000;
constexpr int kBoneCount = 64;

struct Vertex
{
    float position[3];
    float normal[3];
    float tangent[4];
};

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
        bench::Random random(43);
        in.source.resize(kVertexCount);
        in.dest.resize(kVertexCount);
        in.glmOut.resize(kVertexCount * 3);
        for (Vertex& v : in.source)
            v = Vertex{{random.Unit(), random.Unit(), random.Unit()}, {0, 1, 0}, {1, 0, 0, 1}};
        in.influences.resize(kVertexCount);
        for (BoneInfluence& b : in.influences)
        {
            const float w[4] = {random.Unit() + 0.1f, random.Unit(), random.Unit(), random.Unit()};
            const float sum = w[0] + w[1] + w[2] + w[3];
            for (int k = 0; k < 4; ++k)
            {
                b.weight[k] = w[k] / sum;
                b.boneIndex[k] = static_cast<int32_t>(random.Range(0, kBoneCount - 1));
            }
        }
        for (int i = 0; i < kBoneCount; ++i)
        {
            Matrix4x4f m;
            m.SetTRS(Vector3f(random.Unit(), random.Unit(), random.Unit()),
                     Normalize(Quaternionf(random.Unit(), random.Unit(), random.Unit(), 1.0f)), Vector3f(1, 1, 1));
            in.matrices.push_back(m);
            glm::aligned_mat4 g;
            for (int c = 0; c < 16; ++c)
                g[c / 4][c % 4] = m.m_Data[c];
            in.glmMatrices.push_back(g);
        }
        return in;
    }();
    return inputs;
}

void SkinOurs(SkinInputs& in)
{
    SkinningJob* job = AllocateSkinningJob(kBoneCount, 0, true);
    for (int i = 0; i < kBoneCount; ++i)
        job->boneMatrices[i] = in.matrices[static_cast<size_t>(i)];
    job->bonesPerVertex = 4;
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
        in.glmOut[3 * v] = m * glm::aligned_vec4(s.position[0], s.position[1], s.position[2], 1.0f);
        in.glmOut[3 * v + 1] = m * glm::aligned_vec4(s.normal[0], s.normal[1], s.normal[2], 0.0f);
        in.glmOut[3 * v + 2] = m * glm::aligned_vec4(s.tangent[0], s.tangent[1], s.tangent[2], 0.0f);
    }
}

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
    SkinInputs& in = const_cast<SkinInputs&>(Inputs());
    for (auto _ : state)
    {
        skin(in);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kVertexCount));
}

const bool s_Registered = []
{
    const char* name = "mesh: CPU skinning 100k vertices, 4 bones";
    bench::Register(name, bench::kOurs,
                    [](benchmark::State& state)
                    {
                        if (!ResultsAgree(const_cast<SkinInputs&>(Inputs())))
                            return bench::Fail(state, "skinned vertices differ from glm's");
                        Run(state, SkinOurs);
                    });
    bench::Register(
        name, "glm aligned (SSE2)", [](benchmark::State& state) { Run(state, SkinGlm); }, "<= 1.2");
    return true;
}();
} // namespace
