/*
 * Checks CPU skinning from single jobs up to whole requests split over worker threads. A request
 * carries bone matrices, influence records, and source and destination vertices with their stride
 * and attribute offsets; a kernel is picked by channel set and bone count and writes the blended
 * vertices. Requests are reference counted: the code that allocates one releases it, after or
 * while it is being run. The vertex and influence arrays are borrowed, so they must stay in place
 * until the work is done. The last tests compare output bytes between split and unsplit runs and
 * between the two instruction sets.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Math/SimdSupport.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Rendering/Mesh/Skinning.h"
#include "Runtime/Rendering/Mesh/SkinningKernels.h"
#include "Runtime/Rendering/Mesh/Tests/MeshTestSupport.h"

namespace
{
// Position, normal, tangent: 40 bytes a vertex.
struct Vertex
{
    float position[3];
    float normal[3];
    float tangent[4];
};

struct SkinFixture
{
    std::vector<Vertex> source;
    std::vector<Vertex> dest;
    std::vector<BoneInfluence> influences;
    std::vector<Matrix4x4f> matrices;

    // Fill the source, influences and matrices before calling this. The matrices are copied into
    // the job, but the other arrays are passed as raw pointers, so resizing them while the job is
    // in use would leave it with stale addresses. The caller releases the job.
    SkinningRequest* MakeJob(bool normals, bool tangents)
    {
        // The output starts as zeros, so a vertex the job fails to write differs from a non-zero
        // expected value.
        dest.assign(source.size(), Vertex{});
        SkinningRequest* job = AllocateSkinningJob(static_cast<int>(matrices.size()), 0, true);
        for (size_t i = 0; i < matrices.size(); ++i)
            job->boneMatrices[i] = matrices[i];
        job->bonesPerVertex = 4;
        job->skinData = influences.data();
        job->sourceVertices = reinterpret_cast<const uint8_t*>(source.data());
        job->destVertices = reinterpret_cast<uint8_t*>(dest.data());
        job->sourceStride = job->destStride = sizeof(Vertex);
        // Byte offsets in Vertex: the normal follows 12 bytes of position, the tangent 12 bytes of
        // normal.
        job->normalOffset = 12;
        job->tangentOffset = 24;
        job->hasNormal = normals;
        job->hasTangent = tangents;
        job->vertexCount = static_cast<uint32_t>(source.size());
        return job;
    }
};

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// By default the second weight is 0, which ties the vertex to one bone.
BoneInfluence Influence(float w0, int b0, float w1 = 0, int b1 = 0)
{
    BoneInfluence b;
    b.weight[0] = w0, b.boneIndex[0] = b0, b.weight[1] = w1, b.boneIndex[1] = b1;
    return b;
}

TEST(SkinningTest, TwoBonesBlendTheirTranslations)
{
    SkinFixture f;
    f.source = {Vertex{{0, 0, 0}, {0, 0, 1}, {1, 0, 0, -1}}, Vertex{{1, 1, 1}, {0, 1, 0}, {0, 0, 1, 1}}};
    f.influences = {Influence(0.5f, 0, 0.5f, 1), Influence(0.25f, 0, 0.25f, 1)};
    f.matrices = {Translation(2, 0, 0), Translation(0, 2, 0)};
    SkinningRequest* job = f.MakeJob(true, true);
    SkinVerticesJob(job);
    ReleaseSkinningJob(job);
    // Half of (2,0,0) plus half of (0,2,0) moves the origin to (1,1,0). The normal is a direction
    // and ignores translation. These values are exact in binary, so comparing floats for equality
    // is sound.
    EXPECT_EQ(f.dest[0].position[0], 1.0f);
    EXPECT_EQ(f.dest[0].position[1], 1.0f);
    EXPECT_EQ(f.dest[0].position[2], 0.0f);
    EXPECT_EQ(f.dest[0].tangent[3], -1.0f) << "the handedness is copied";
    EXPECT_EQ(f.dest[0].normal[2], 1.0f);
    // Weights adding up to 0.5 are not normalised: (1,1,1)·0.5 + (0.5, 0.5, 0).
    EXPECT_EQ(f.dest[1].position[0], 1.0f);
    EXPECT_EQ(f.dest[1].position[1], 1.0f);
    EXPECT_EQ(f.dest[1].position[2], 0.5f);
    // The normal is scaled by the weight sum too, and is not brought back to unit length.
    EXPECT_EQ(f.dest[1].normal[1], 0.5f);
}

// Runs 3 bone counts, 3 channel sets and 2 vertex counts, 18 cases in all. One vertex is both
// first and last, while five also go through the loop ahead of the last one.
TEST(SkinningTest, EveryVariantReproducesTheIdentityPose)
{
    for (int bones : {1, 2, 4})
        for (int channels = 0; channels < 3; ++channels)
            for (size_t count : {size_t(1), size_t(5)})
            {
                std::vector<Vertex> source(count), dest(count);
                for (size_t v = 0; v < count; ++v)
                    source[v] = Vertex{{float(v), 2, 3}, {0, 1, 0}, {1, 0, 0, -1}};
                std::vector<int32_t> one(count, 0);
                std::vector<BoneInfluence2> two(count, BoneInfluence2{{1, 0}, {0, 0}});
                std::vector<BoneInfluence> four(count, Influence(1, 0));
                Matrix4x4f identity;
                identity.SetIdentity();
                // The record format depends on the bone count: a bare bone index for 1, two
                // weights and indices for 2, four of each for 4. A record type that doesn't match
                // bonesPerVertex would be read with the wrong size.
                const void* records = bones == 1   ? static_cast<const void*>(one.data())
                                      : bones == 2 ? static_cast<const void*>(two.data())
                                                   : static_cast<const void*>(four.data());
                SkinningRequest* job = AllocateSkinningJob(1, 0, true);
                job->boneMatrices[0] = identity;
                job->bonesPerVertex = bones;
                job->skinData = records;
                job->sourceVertices = reinterpret_cast<const uint8_t*>(source.data());
                job->destVertices = reinterpret_cast<uint8_t*>(dest.data());
                job->sourceStride = job->destStride = sizeof(Vertex);
                job->normalOffset = 12;
                job->tangentOffset = 24;
                // Channel set 0 is positions alone, 1 adds normals and 2 adds tangents as well.
                job->hasNormal = channels >= 1;
                job->hasTangent = channels >= 2;
                job->vertexCount = static_cast<uint32_t>(count);
                SkinVerticesJob(job);
                ReleaseSkinningJob(job);
                for (size_t v = 0; v < count; ++v)
                {
                    EXPECT_EQ(dest[v].position[0], float(v)) << bones << " " << channels;
                    if (channels >= 1)
                    {
                        EXPECT_EQ(dest[v].normal[1], 1.0f) << bones << " " << channels;
                    }
                    if (channels >= 2)
                    {
                        EXPECT_EQ(dest[v].tangent[3], -1.0f) << bones << " " << channels;
                    }
                }
            }
}

TEST(SkinningTest, InvalidBoneIndicesDrawTheBindPose)
{
    SkinFixture f;
    f.source = {Vertex{{1, 2, 3}, {0, 1, 0}, {1, 0, 0, 1}}};
    // Bone 3 is out of range, since there is one matrix. The vertex must come out at (1,2,3), not
    // moved to (6,7,8) by the matrix that does exist.
    f.influences = {Influence(1, 3)};
    f.matrices = {Translation(5, 5, 5)};
    SkinningRequest* job = f.MakeJob(true, true);
    SkinVerticesJob(job);
    ReleaseSkinningJob(job);
    EXPECT_EQ(f.dest[0].position[0], 1.0f);
    EXPECT_EQ(f.dest[0].position[2], 3.0f);
}

// Only 1, 2 and 4 bones per vertex have kernels: a request of another count
// is not skinned (its vertices keep the bind pose).
TEST(SkinningTest, OtherBoneCountsSelectNoKernel)
{
    for (int channels = 0; channels < 3; ++channels)
    {
        for (int bones : {0, 3, 5, 8, -1})
            EXPECT_EQ(GetSkinKernel(channels, bones), nullptr) << channels << " " << bones;
        for (int bones : {1, 2, 4})
            EXPECT_NE(GetSkinKernel(channels, bones), nullptr) << channels << " " << bones;
    }
    // Both entry points are tried with the unsupported count 3: the single job and the whole
    // request. The destination began as zeros, so finding the source positions there shows they
    // were copied and not merely left alone.
    for (const bool whole : {false, true})
    {
        SkinFixture f;
        f.source = {Vertex{{1, 2, 3}, {0, 1, 0}, {1, 0, 0, 1}}, Vertex{{4, 5, 6}, {0, 1, 0}, {1, 0, 0, 1}}};
        f.influences = {Influence(1, 0), Influence(1, 0)};
        f.matrices = {Translation(5, 5, 5)};
        SkinningRequest* job = f.MakeJob(true, true);
        job->bonesPerVertex = 3;
        whole ? SkinCPU(job) : SkinVerticesJob(job);
        ReleaseSkinningJob(job);
        for (size_t v = 0; v < f.source.size(); ++v)
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(f.dest[v].position[i], f.source[v].position[i]) << whole << " " << v;
    }
}

TEST(SkinningTest, MatricesAndJobReferences)
{
    Matrix4x4f reference = Translation(0, 0, 1), bone = Translation(1, 0, 0), pose = Translation(0, 1, 0);
    Matrix4x4f out;
    // The three translations lie on different axes, so (1,1,1) shows that each was applied once.
    // Translations commute, so this says nothing about the order of multiplication.
    ComputeSkinningMatrices(reference, &bone, &pose, &out, 1);
    EXPECT_EQ(out.GetPosition(), Vector3f(1, 1, 1));

    MeshTestSupport::MeshPtr mesh = MeshTestSupport::NewQuad();
    // Even with no bones the matrix pointer is set, and it is aligned to 64 bytes. The second
    // argument asks for 3 blend weights.
    SkinningRequest* job = AllocateSkinningJob(0, 3, true);
    ASSERT_NE(job->boneMatrices, nullptr);
    ASSERT_NE(job->blendWeights, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(job->boneMatrices) % 64, 0u);
    // The job takes over this reference to the mesh's shared state and drops it when the job
    // itself is freed.
    job->sharedState = mesh->AcquireSharedState();
    EXPECT_EQ(mesh->GetSharedState().GetRefCount(), 2);
    // The job starts with one reference and now has two. The first release must therefore leave
    // the shared state held, and the second frees the job and brings the count back to 1.
    // Releasing null does nothing.
    job->refCount.fetch_add(1);
    ReleaseSkinningJob(job);
    EXPECT_EQ(mesh->GetSharedState().GetRefCount(), 2);
    ReleaseSkinningJob(job);
    EXPECT_EQ(mesh->GetSharedState().GetRefCount(), 1);
    ReleaseSkinningJob(nullptr);
}
} // namespace

// A large request split into vertex ranges over the workers writes the same
// bytes as one pass, also when the last attribute's wide access would reach
// into the next vertex (positions only, 12-byte vertices): each range's last
// vertex stays inside the range.
TEST(SkinningTest, RangesOverTheWorkersMatchOnePass)
{
    // The job system is global, so this test starts it only if it isn't running and at the end
    // shuts down only what it started. The thread is marked as the main thread before the system
    // is initialised.
    const bool hadJobs = IsJobSystemCreated();
    if (!hadJobs)
    {
        CurrentThread::SetAsMainThread();
        InitializeJobSystem(4);
    }
    // An odd count that doesn't divide evenly among workers, so the ranges can't all be the same
    // size.
    constexpr uint32_t kVertices = 5003;
    std::vector<BoneInfluence> influences(kVertices);
    std::vector<Matrix4x4f> matrices;
    for (int b = 0; b < 3; ++b)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(float(b), 2.0f - b, 0.5f * b), Normalize(Quaternionf(0.1f * b, 0.2f, 0.3f, 1.0f)),
                 Vector3f(1, 1, 1));
        matrices.push_back(m);
    }
    for (uint32_t v = 0; v < kVertices; ++v)
        influences[v] = Influence(0.7f, int(v % 3), 0.3f, int((v + 1) % 3));
    for (const uint32_t stride : {12u, uint32_t(sizeof(Vertex))})
    {
        SCOPED_TRACE(stride);
        // Sized exactly, for example 5003 * 12 / 4 = 15009 floats, with no spare bytes: a wide
        // read past the last vertex would leave the buffer.
        std::vector<float> source(kVertices * stride / 4);
        // The pattern repeats every 97 floats, which shares no factor with the 3 or 10 floats of a
        // vertex, so neighbouring vertices differ and a range written to the wrong place shows up.
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = float(i % 97) * 0.01f;
        std::vector<uint8_t> once(kVertices * stride), split(kVertices * stride);
        auto make = [&](std::vector<uint8_t>& dest)
        {
            SkinningRequest* job = AllocateSkinningJob(3, 0, true);
            for (int b = 0; b < 3; ++b)
                job->boneMatrices[b] = matrices[size_t(b)];
            job->bonesPerVertex = 4;
            job->skinData = influences.data();
            job->sourceVertices = reinterpret_cast<const uint8_t*>(source.data());
            job->destVertices = dest.data();
            job->sourceStride = job->destStride = stride;
            // With a stride of 12 there is room for the position alone, so the other attributes
            // are switched off and their offsets stay 0.
            job->hasNormal = job->hasTangent = stride > 12;
            job->normalOffset = job->hasNormal ? 12 : 0;
            job->tangentOffset = job->hasTangent ? 24 : 0;
            job->vertexCount = kVertices;
            return job;
        };
        SkinningRequest* first = make(once);
        SkinCPU(first);
        ReleaseSkinningJob(first);
        SkinningRequest* second = make(split);
        JobGroupHandle fence;
        ScheduleSkinCPU(second, fence);
        // The caller's reference is dropped while workers may still be running, so the scheduled
        // work has to keep the request alive by itself. The vertex buffers have no such protection
        // and are compared only after the wait.
        ReleaseSkinningJob(second);
        WaitForJobGroup(fence);
        EXPECT_EQ(once, split);
    }
    if (!hadJobs)
        ShutdownJobSystem();
}

// Both kernel sets on the same vertices, bones and weights, packed and
// spread layouts: every output byte is the same, signed zeros and values at
// the ends of the float range included.
TEST(SkinningTest, KernelSetsGiveTheSameBits)
{
    if (!CpuHasAVX())
        GTEST_SKIP() << "no AVX on this processor";
    uint32_t state = 777;
    auto next = [&state]
    {
        // A fixed seed and unsigned arithmetic, which wraps at 32 bits, give the same sequence on
        // each run. The top 24 bits fit a float exactly and are scaled from [0, 1) to [-2, 2).
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f * 4.0f - 2.0f;
    };
    // Both zeros, a value close to the float maximum, a denormal, and a large negative number.
    // Products with these can overflow or lose their sign if the two kernel sets order their
    // operations differently.
    const float awkward[] = {-0.0f, 0.0f, 3.0e38f, 1e-39f, -1e30f};
    constexpr int kBones = 5;
    constexpr uint32_t kVertices = 37;
    std::vector<Matrix4x4f> matrices(kBones);
    for (int b = 0; b < kBones; ++b)
        for (int i = 0; i < 16; ++i)
            matrices[b][i] = (b * 16 + i) % 11 == 0 ? awkward[(b + i) % 5] : next();
    std::vector<int32_t> one(kVertices);
    std::vector<BoneInfluence2> two(kVertices);
    std::vector<BoneInfluence> four(kVertices);
    for (uint32_t v = 0; v < kVertices; ++v)
    {
        one[v] = int32_t(v % kBones);
        for (int k = 0; k < 4; ++k)
        {
            // Steps of 2 modulo 5 give four different bones: vertex 3 uses 3, 0, 2 and 4.
            four[v].boneIndex[k] = int32_t((v + k * 2) % kBones);
            // One weight is negative zero when v % 7 is below 4: for vertex 8 it is weight 1.
            // Other vertices have four ordinary weights, which are not normalised and may be
            // negative.
            four[v].weight[k] = v % 7 == uint32_t(k) ? -0.0f : next();
        }
        two[v] = BoneInfluence2{{four[v].weight[0], four[v].weight[1]}, {four[v].boneIndex[0], four[v].boneIndex[1]}};
    }
    struct Layout
    {
        uint32_t stride, normalOffset, tangentOffset;
    };
    // The first layout is packed. The second leaves 8 bytes after the position, 4 after the normal
    // and 12 after the tangent, so code that assumes adjacent attributes would be caught.
    for (const Layout layout : {Layout{40, 12, 24}, Layout{64, 20, 36}})
    {
        // 16 readable bytes past the last vertex's attributes.
        std::vector<float> source((kVertices * layout.stride + 16) / 4);
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = i % 13 == 0 ? awkward[i % 5] : next();
        for (int bones : {1, 2, 4})
            for (int channels = 0; channels < 3; ++channels)
            {
                const void* records = bones == 1   ? static_cast<const void*>(one.data())
                                      : bones == 2 ? static_cast<const void*>(two.data())
                                                   : static_cast<const void*>(four.data());
                // Both outputs start as copies of the source, so bytes a kernel doesn't touch,
                // such as gaps, disabled channels and the 16 at the end, are equal from the start.
                // A stray write by one set alone then shows as a difference.
                std::vector<float> out[2] = {source, source};
                const SkinKernelSet sets[2] = {SkinKernelSet::SSE2, SkinKernelSet::AVX};
                for (int k = 0; k < 2; ++k)
                    GetSkinKernelOf(sets[k], channels, bones)(reinterpret_cast<const uint8_t*>(source.data()),
                                                              kVertices, layout.normalOffset, layout.tangentOffset,
                                                              layout.stride, reinterpret_cast<uint8_t*>(out[k].data()),
                                                              layout.stride, matrices.data(), records);
                // Bytes are compared instead of floats because -0.0f equals 0.0f and a NaN never
                // equals itself: the first would hide a difference, the second would report one
                // that isn't there.
                EXPECT_EQ(0, memcmp(out[0].data(), out[1].data(), out[0].size() * sizeof(float)))
                    << "stride " << layout.stride << ", " << bones << " bones, channels " << channels;
            }
    }
}
