/*
 * Skins mesh vertices on the CPU, applying blend shapes and then bone matrices, and manages the
 * shared holders of device mesh buffers. A reference-counted request carries the source and
 * destination streams, the influences and the matrices; ScheduleSkinCPU runs it as one job or as
 * parallel vertex ranges, after the fence of the matrix job. Each scheduled path gives back its
 * own reference when done, and the last release frees the request's block. Vertices whose
 * influences cannot be used are copied unskinned, so the mesh appears in its bind pose.
 */
#include "Runtime/Rendering/Mesh/Skinning.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>
#include <emmintrin.h>
#include <immintrin.h>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Math/SimdSupport.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Rendering/Mesh/BlendShapes.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/SkinningKernels.h"

namespace
{
// The record size rounded up to a multiple of 64, so the matrices placed behind it in a 64-byte
// aligned block are aligned as well. A record of 200 bytes would take 256.
constexpr size_t kRecordBytes = (sizeof(SkinningRequest) + 63) & ~size_t(63);

// The kernel's helpers pass four vectors around: out of line they would go
// through memory.
#define SORVI_SKIN_INLINE inline __attribute__((always_inline))

namespace SkinSSE2
{
// The same kernel bodies are included twice, once per instruction set; the namespaces keep the two
// kKernels tables apart.
#define SORVI_SKIN_WIDE 0
#include "Runtime/Rendering/Mesh/SkinningKernelBodies.inl"
#undef SORVI_SKIN_WIDE
} // namespace SkinSSE2

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx")
#endif
namespace SkinAVX
{
// Functions defined between the push and the pop may use AVX instructions, so they must be reached
// only after CpuHasAVX() returned true. Other headers belong outside this region, or their inline
// functions would be built for AVX too.
#define SORVI_SKIN_WIDE 1
#include "Runtime/Rendering/Mesh/SkinningKernelBodies.inl"
#undef SORVI_SKIN_WIDE
} // namespace SkinAVX
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Each record is four weights followed by four indices, hence the step of 8 and the offset of 4.
// The results are merged without an early exit, and zero vertices count as in range.
bool FourBoneIndicesInRange(const int32_t* records, uint32_t vertexCount, int boneCount)
{
    // The four indices of a record at once; the lanes of every index in
    // [0, boneCount) stay set.
    const __m128i limit = _mm_set1_epi32(boneCount);
    const __m128i minusOne = _mm_set1_epi32(-1);
    __m128i valid = minusOne;
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const __m128i index = _mm_loadu_si128(reinterpret_cast<const __m128i*>(records + size_t(v) * 8 + 4));
        valid = _mm_and_si128(valid, _mm_and_si128(_mm_cmpgt_epi32(limit, index), _mm_cmpgt_epi32(index, minusOne)));
    }
    // The byte mask is 0xFFFF only if all four lanes stayed set through every record.
    return _mm_movemask_epi8(valid) == 0xFFFF;
}

// Whether the bone indices of vertices [first, first + count) lie within
// the bone count.
bool InfluencesInRange(const SkinningRequest& job, uint32_t first, uint32_t count)
{
    // A request whose influences were already verified skips the scan, which otherwise reads every
    // record in the range.
    if (job.influencesChecked)
        return true;
    const int bones = job.bonesPerVertex == 4 ? 4 : job.bonesPerVertex == 2 ? 2 : 1;
    const size_t recordInts = job.bonesPerVertex == 4 ? 8 : job.bonesPerVertex == 2 ? 4 : 1;
    // The weights come first in a record, so the indices start halfway: at integer 2 of 4 for two
    // bones. A one-bone record is just the index.
    const size_t firstIndex = job.bonesPerVertex == 1 ? 0 : recordInts / 2;
    const int32_t* records = static_cast<const int32_t*>(job.skinData) + size_t(first) * recordInts;
    if (job.bonesPerVertex == 4)
        return FourBoneIndicesInRange(records, count, job.boneCount);
    for (uint32_t v = 0; v < count; ++v)
        for (int k = 0; k < bones; ++k)
        {
            const int32_t index = records[v * recordInts + firstIndex + k];
            if (index < 0 || index >= job.boneCount)
                return false;
        }
    return true;
}

bool InfluencesInRange(const SkinningRequest& job)
{
    return InfluencesInRange(job, 0, job.vertexCount);
}
} // namespace

// Puts the record, the matrices and the blend weights in one block, so a single free returns them
// all. Only the record is zeroed; the caller must fill the matrices and weights before the job
// reads them. The caller owns the first reference, and null means a negative bone count or no
// memory.
SkinningRequest* AllocateSkinningJob(int boneCount, uint32_t blendWeightCount, bool needsMatrices)
{
    if (boneCount < 0)
        return nullptr;
    // A request without bones can still hold one matrix, which SkinCPU applies to the positions.
    const int matrixCount = boneCount == 0 && needsMatrices ? 1 : boneCount;
    const size_t size = kRecordBytes + sizeof(Matrix4x4f) * size_t(matrixCount) + sizeof(float) * blendWeightCount;
    uint8_t* block = static_cast<uint8_t*>(LabelAllocAligned(size, kMemTempJobAlloc, 64, __FILE__, __LINE__));
    if (block == nullptr)
        return nullptr;
    memset(block, 0, kRecordBytes);
    SkinningRequest* job = new (block) SkinningRequest();
    job->boneCount = boneCount;
    job->boneMatrices = matrixCount != 0 ? reinterpret_cast<Matrix4x4f*>(block + kRecordBytes) : nullptr;
    job->blendWeights = blendWeightCount != 0
                            ? reinterpret_cast<float*>(block + kRecordBytes + sizeof(Matrix4x4f) * size_t(matrixCount))
                            : nullptr;
    job->blendWeightCount = blendWeightCount;
    job->allocated = true;
    job->refCount.store(1);
    return job;
}

// The old count is 1 for exactly one caller, the last holder, and only that one goes on to tear
// down the request.
void ReleaseSkinningJob(SkinningRequest* job)
{
    if (job == nullptr || job->refCount.fetch_sub(1) != 1)
        return;
    // The matrices live in this block, so it must not be freed while the job behind the fence may
    // still write them.
    if (!job->matricesFence.IsEmpty())
        WaitForJobGroup(job->matricesFence);
    if (job->sharedState != nullptr)
        job->sharedState->Release();
    // The request was built by placement new, so its destructor is called by hand before the block
    // is freed.
    job->~SkinningRequest();
    LabelFree(job, kMemTempJobAlloc);
}

// Each output is reference · (bone · bind pose); the three arrays run in parallel and must hold
// count entries.
void ComputeSkinningMatrices(const Matrix4x4f& reference, const Matrix4x4f* bones, const Matrix4x4f* bindPoses,
                             Matrix4x4f* output, int count)
{
    for (int i = 0; i < count; ++i)
    {
        Matrix4x4f boneTimesPose;
        MultiplyMatrices4x4(bones[i], bindPoses[i], boneTimesPose);
        MultiplyMatrices4x4(reference, boneTimesPose, output[i]);
    }
}

// Rows are position only, with normal, and with normal and tangent; a channel count outside 0 to 2
// is clamped. Any influence count but 1, 2 or 4 yields null, and other functions here pass 0
// channels just to test for that.
SkinKernel GetSkinKernelOf(SkinKernelSet set, int channels, int bonesPerVertex)
{
    if (bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4)
        return nullptr;
    const int bones = bonesPerVertex == 4 ? 2 : bonesPerVertex == 2 ? 1 : 0;
    const int row = channels < 0 ? 0 : channels > 2 ? 2 : channels;
    return set == SkinKernelSet::AVX ? SkinAVX::kKernels[row][bones] : SkinSSE2::kKernels[row][bones];
}

SkinKernel GetSkinKernel(int channels, int bonesPerVertex)
{
    return GetSkinKernelOf(CpuHasAVX() ? SkinKernelSet::AVX : SkinKernelSet::SSE2, channels, bonesPerVertex);
}

namespace
{
// The bone kernel of the job over vertices [first, first + count) from
// source into the job's output; the range's last vertex goes through local
// buffers so that no 16-byte access leaves the range (ranges on different
// jobs never touch each other's vertices).
void RunBoneKernel(const SkinningRequest& job, const uint8_t* source, uint32_t first, uint32_t count)
{
    // Without this, count − 1 below would wrap round to 4294967295.
    if (count == 0)
        return;
    const int channels = job.hasNormal ? (job.hasTangent ? 2 : 1) : 0;
    const SkinKernel kernel = GetSkinKernel(channels, job.bonesPerVertex);
    if (kernel == nullptr)
        return;
    const size_t recordBytes = job.bonesPerVertex == 4   ? sizeof(BoneInfluence)
                               : job.bonesPerVertex == 2 ? sizeof(BoneInfluence2)
                                                         : sizeof(int32_t);
    const uint8_t* influences = static_cast<const uint8_t*>(job.skinData);
    // All vertices but the last run straight from source to destination. Accesses that spill past
    // one vertex land in the next one of the same range.
    kernel(source + size_t(first) * job.sourceStride, count - 1, job.normalOffset, job.tangentOffset, job.sourceStride,
           job.destVertices + size_t(first) * job.destStride, job.destStride, job.boneMatrices,
           influences + recordBytes * first);

    const uint32_t last = first + count - 1;
    // The 16 spare bytes take the spill of a four-float access at the end of the largest allowed
    // vertex.
    alignas(16) uint8_t in[256 + 16] = {};
    alignas(16) uint8_t out[256 + 16] = {};
    const uint32_t sourceBytes = job.sourceStride < 256 ? job.sourceStride : 256;
    const uint32_t destBytes = job.destStride < 256 ? job.destStride : 256;
    memcpy(in, source + size_t(last) * job.sourceStride, sourceBytes);
    // The output starts as a copy of the input, so channels the kernel does not write keep their
    // source values when the whole vertex is copied back.
    memcpy(out, in, sourceBytes);
    kernel(in, 1, job.normalOffset, job.tangentOffset, job.sourceStride, out, job.destStride, job.boneMatrices,
           influences + recordBytes * last);
    memcpy(job.destVertices + size_t(last) * job.destStride, out, destBytes);
}

// A normal needs only its three floats inside the vertex. With a stride of 24 and the normal at 12
// this passes, though the fourth float reaches byte 28; RunBoneKernel handles that spill for the
// last vertex.
bool OffsetsFit(const SkinningRequest& job)
{
    // Every attribute is read as four floats inside a vertex of at most 256 bytes.
    return job.sourceStride >= 12 && job.sourceStride <= 255 && job.destStride == job.sourceStride &&
           (!job.hasNormal || job.normalOffset + 12 <= job.sourceStride) &&
           (!job.hasTangent || job.tangentOffset + 16 <= job.sourceStride);
}
// With equal strides the range is one block copy; otherwise each vertex is cut to the shorter
// stride.
void CopyVertices(const SkinningRequest& job, const uint8_t* source, uint32_t first, uint32_t count)
{
    if (job.sourceStride == job.destStride)
    {
        memcpy(job.destVertices + size_t(first) * job.destStride, source + size_t(first) * job.sourceStride,
               size_t(count) * job.sourceStride);
        return;
    }
    const uint32_t bytes = job.sourceStride < job.destStride ? job.sourceStride : job.destStride;
    for (uint32_t v = first; v < first + count; ++v)
        memcpy(job.destVertices + size_t(v) * job.destStride, source + size_t(v) * job.sourceStride, bytes);
}

void CopyVertices(const SkinningRequest& job, const uint8_t* source)
{
    CopyVertices(job, source, 0, job.vertexCount);
}

// Whether the kernels' writes (four floats at the position, normal and
// tangent) cover every byte of a vertex, so that nothing need be copied first.
bool KernelsCoverVertex(const SkinningRequest& job)
{
    // Coverage grows from the position's 16 bytes and an attribute counts only if it starts
    // without a gap. Stride 40 with the normal at 12 and the tangent at 24 goes 16, 28, 40 and is
    // covered. A tangent placed before the normal may be reported as uncovered, which costs only
    // an extra copy.
    uint32_t covered = 16;
    if (job.hasNormal && job.normalOffset <= covered)
        covered = std::max(covered, job.normalOffset + 16);
    if (job.hasTangent && job.tangentOffset <= covered)
        covered = std::max(covered, job.tangentOffset + 16);
    return covered >= job.destStride;
}

// Whether the bone pass can run: bones, their matrices and influences of a
// kernel's count, all within the bone count, and attributes inside the vertex.
bool CanRunBones(const SkinningRequest& job)
{
    // The pointer tests must come before InfluencesInRange, which reads skinData. Unless
    // influencesChecked is set, this scans every vertex, so call it once per pass.
    return job.boneCount > 0 && job.skinData != nullptr && job.boneMatrices != nullptr &&
           GetSkinKernel(0, job.bonesPerVertex) != nullptr && InfluencesInRange(job) && OffsetsFit(job);
}

// A bone pass split over jobs: each range copies its vertices and skins them.
constexpr uint32_t kMinSkinnedVerticesPerJob = 1024;

// One instance is shared by all ranges of a pass; FinishSkinRanges frees it, so a range must not
// keep the pointer.
struct SkinRanges
{
    SkinningRequest* job;
    uint32_t rangeCount;
};

void SkinRange(void* userData, unsigned index)
{
    const SkinRanges& ranges = *static_cast<const SkinRanges*>(userData);
    const SkinningRequest& job = *ranges.job;
    // The end of one range is computed exactly as the start of the next, so no vertex is skipped
    // or done twice: 5000 vertices in 3 ranges split at 1666 and 3333. The 64-bit product keeps
    // large counts from overflowing.
    const uint32_t first = uint32_t(uint64_t(job.vertexCount) * index / ranges.rangeCount);
    const uint32_t end = uint32_t(uint64_t(job.vertexCount) * (index + 1) / ranges.rangeCount);
    if (!KernelsCoverVertex(job))
        CopyVertices(job, job.sourceVertices, first, end - first);
    RunBoneKernel(job, job.sourceVertices, first, end - first);
}

// Gives back the reference ScheduleSkinCPU took. It must run after the last range, since the
// ranges still read both the request and this structure.
void FinishSkinRanges(void* userData)
{
    SkinRanges* ranges = static_cast<SkinRanges*>(userData);
    ReleaseSkinningJob(ranges->job);
    LabelFree(ranges, kMemTempJobAlloc);
}

void SkinWholeJob(void* userData)
{
    SkinCPUJob(static_cast<SkinningRequest*>(userData));
}

} // namespace

// Skins straight from the source stream. It does not wait for matricesFence, apply blend shapes or
// drop a reference, so the caller has to see to those.
void SkinVerticesJob(SkinningRequest* job)
{
    if (job == nullptr || job->vertexCount == 0 || job->sourceVertices == nullptr || job->destVertices == nullptr)
        return;
    if (job->skinData == nullptr || job->boneMatrices == nullptr || GetSkinKernel(0, job->bonesPerVertex) == nullptr ||
        !OffsetsFit(*job))
    {
        // No kernel for the influence count: draw the bind pose.
        CopyVertices(*job, job->sourceVertices);
        return;
    }
    // The influences are checked a run at a time just before the run is
    // skinned, while they are in the cache; an index out of range anywhere
    // draws the bind pose of the whole mesh.
    constexpr uint32_t kCheckedRun = 4096;
    // 10000 vertices are handled as runs of 4096, 4096 and 1808.
    for (uint32_t first = 0; first < job->vertexCount; first += kCheckedRun)
    {
        const uint32_t count = std::min(kCheckedRun, job->vertexCount - first);
        if (!InfluencesInRange(*job, first, count))
        {
            // Copies from vertex 0, which also overwrites the runs already skinned, so the mesh is
            // never left half posed.
            CopyVertices(*job, job->sourceVertices);
            return;
        }
        RunBoneKernel(*job, job->sourceVertices, first, count);
    }
}

// The order matters: wait for the matrices, blend into a scratch copy, copy what the kernels leave
// untouched, then skin. The reference count is left alone; SkinCPUJob is the variant that
// releases.
void SkinCPU(SkinningRequest* job)
{
    if (job == nullptr)
        return;
    // Not cleared here: a worker may run this while other holders read the fence.
    WaitForJobGroupNoClear(job->matricesFence);
    if (job->destVertices == nullptr || job->sourceVertices == nullptr || job->vertexCount == 0 ||
        job->destStride != job->sourceStride)
        return;
    const size_t bytes = size_t(job->vertexCount) * job->sourceStride;
    const uint8_t* source = job->sourceVertices;
    uint8_t* blended = nullptr;
    if (job->blendWeightCount != 0 && job->blendShapes != nullptr)
    {
        // The shared source stream must stay unchanged, so blending goes to a scratch buffer. If
        // that cannot be allocated, skinning goes on from the unblended source.
        blended = static_cast<uint8_t*>(LabelAllocAligned(bytes, kMemTempJobAlloc, 16, __FILE__, __LINE__));
        if (blended != nullptr)
        {
            // An offset of −1 marks a normal or tangent the vertex does not have.
            const BlendShapeVertexLayout layout{blended, job->vertexCount, job->sourceStride,
                                                job->hasNormal ? int(job->normalOffset) : -1,
                                                job->hasTangent ? int(job->tangentOffset) : -1};
            ApplyBlendShapes(*job->blendShapes, job->sourceVertices, layout, job->blendWeights, job->blendWeightCount);
            source = blended;
        }
    }
    // The channels the kernels do not touch come from the source as they are.
    const bool bones = CanRunBones(*job);
    // This copy must precede the kernel, or it would overwrite skinned attributes. It also runs
    // whenever the bones cannot, which leaves the bind pose in the destination.
    if (!bones || !KernelsCoverVertex(*job))
        CopyVertices(*job, source);
    if (bones)
        RunBoneKernel(*job, source, 0, job->vertexCount);
    else if (job->boneCount == 0 && job->boneMatrices != nullptr)
    {
        // One matrix: positions through its rotation and scale.
        const Matrix4x4f& m = job->boneMatrices[0];
        // Works in place on the destination, which holds the vertices because the copy above runs
        // whenever bones is false. Normals and tangents stay as copied.
        for (uint32_t v = 0; v < job->vertexCount; ++v)
        {
            float* p = reinterpret_cast<float*>(job->destVertices + size_t(v) * job->destStride);
            const Vector3f in(p[0], p[1], p[2]);
            const Vector3f out = m.MultiplyVector3(in);
            p[0] = out.x;
            p[1] = out.y;
            p[2] = out.z;
        }
    }
    if (blended != nullptr)
        LabelFree(blended, kMemTempJobAlloc);
}

namespace
{
bool IsFloatChannel(const ChannelInfo& info, int stream, int dimension)
{
    return info.IsValid() && info.stream == stream && info.format == kChannelFormatFloat && info.dimension >= dimension;
}
} // namespace

// The kernels receive no position offset, so the position must be three floats at the very start
// of stream 0.
bool CanSkinVertices(const Mesh& mesh)
{
    const VertexData& vertices = mesh.GetVertexData();
    const ChannelInfo& position = vertices.GetChannel(kShaderChannelPosition);
    return vertices.GetDataPtr() != nullptr && vertices.GetVertexCount() != 0 && IsFloatChannel(position, 0, 3) &&
           position.offset == 0 && vertices.GetStream(0).stride >= 12;
}

// With no bones or no influences there is nothing to check, and the answer is true. Otherwise
// there must be one influence record per vertex, with every index below boneCount.
bool SkinInfluencesFit(Mesh& mesh, int boneCount)
{
    const DynamicArray<BoneInfluence>& skin = mesh.GetSkin();
    if (boneCount <= 0 || skin.Empty())
        return true;
    return skin.Size() == mesh.GetVertexCount() && mesh.ValidateBoneIndices(boneCount);
}

// The request only borrows the mesh's vertex memory, which must stay in place until skinning is
// done. The destination pointer is left for the caller to set.
void SetSkinningSource(const Mesh& mesh, SkinningRequest& job)
{
    const VertexData& vertices = mesh.GetVertexData();
    job.vertexCount = vertices.GetVertexCount();
    job.sourceStride = job.destStride = vertices.GetStream(0).stride;
    job.sourceVertices = vertices.GetDataPtr() + vertices.GetStream(0).offset;
    const ChannelInfo& normal = vertices.GetChannel(kShaderChannelNormal);
    const ChannelInfo& tangent = vertices.GetChannel(kShaderChannelTangent);
    job.hasNormal = IsFloatChannel(normal, 0, 3);
    job.normalOffset = job.hasNormal ? normal.offset : 0;
    // A tangent counts only together with a normal: RunBoneKernel has no kernel for a tangent
    // alone, while KernelsCoverVertex would still count its bytes as written.
    job.hasTangent = job.hasNormal && IsFloatChannel(tangent, 0, 4);
    job.tangentOffset = job.hasTangent ? tangent.offset : 0;
}

// Consumes one reference, so the caller must not touch the request afterwards unless it holds
// another.
void SkinCPUJob(SkinningRequest* job)
{
    SkinCPU(job);
    ReleaseSkinningJob(job);
}

void ScheduleSkinCPU(SkinningRequest* job, JobGroupHandle& fence)
{
    if (job == nullptr)
        return;
    // The scheduled work holds its own reference, so the caller may release the request as soon as
    // this returns.
    job->refCount.fetch_add(1);
    const uint32_t workers = IsJobSystemCreated() ? uint32_t(GetJobWorkerCount()) : 0;
    // Blend shapes rule out splitting, because the ranges read sourceVertices directly and have no
    // blended copy to share.
    const bool split = workers > 0 && job->vertexCount >= 2 * kMinSkinnedVerticesPerJob &&
                       (job->blendWeightCount == 0 || job->blendShapes == nullptr) && job->destVertices != nullptr &&
                       job->sourceVertices != nullptr && job->destStride == job->sourceStride;
    // CanRunBones is evaluated only for a job worth splitting, and on the calling thread. If it
    // fails or the allocation does, the request runs as one whole job.
    SkinRanges* ranges = split && CanRunBones(*job)
                             ? static_cast<SkinRanges*>(LabelAlloc(sizeof(SkinRanges), alignof(SkinRanges),
                                                                   kMemTempJobAlloc, 0, __FILE__, __LINE__))
                             : nullptr;
    if (ranges == nullptr)
    {
        // Without a job system the skinning is finished before this function returns, and the
        // fence is not touched.
        if (IsJobSystemCreated())
            SubmitJobAfter(fence, &SkinWholeJob, job, job->matricesFence);
        else
            SkinWholeJob(job);
        return;
    }
    ranges->job = job;
    // The extra one leaves a share for a thread besides the workers. Seven workers and 5000
    // vertices give min(8, 4) = 4 ranges of 1250; the split condition ensures at least two.
    ranges->rangeCount = std::min(workers + 1, job->vertexCount / kMinSkinnedVerticesPerJob);
    // The ranges start once the bone-matrix job wrote the matrices.
    SubmitParallelJobAfter(fence, &SkinRange, ranges, int(ranges->rangeCount), &FinishSkinRanges, job->matricesFence);
}

namespace
{
// Null means no device, no device buffer or no holder. In the last case the device buffer is
// deleted at once, as nothing would own it.
MeshBuffer* NewMeshBuffer(const GfxBufferDesc& desc)
{
    GfxDevice* device = GetGfxDevice();
    GfxBuffer* buffer = device != nullptr ? device->CreateBuffer(desc, nullptr, 0) : nullptr;
    if (buffer == nullptr)
        return nullptr;
    MeshBuffer* holder = NewRefCounted<MeshBuffer>(kMemGeometry, buffer);
    if (holder == nullptr)
        device->DeleteBuffer(buffer);
    return holder;
}
} // namespace

namespace
{
// Device buffers whose holder died while there was no device. The lock guards the list; the flag
// lets the usual empty case skip the lock.
CriticalSection s_OrphanLock;
std::vector<GfxBuffer*> s_OrphanBuffers;
std::atomic<bool> s_HasOrphanBuffers{false};
} // namespace

MeshBuffer::~MeshBuffer()
{
    if (buffer == nullptr)
        return;
    if (GfxDevice* device = GetGfxDevice())
    {
        device->DeleteBuffer(buffer);
        return;
    }
    CriticalSection::AutoLock lock(s_OrphanLock);
    s_OrphanBuffers.push_back(buffer);
    s_HasOrphanBuffers.store(true, std::memory_order_release);
}

// The list is swapped out under the lock and the buffers deleted after it, so a holder being
// destroyed on another thread never waits for the device. The flag changes only under the lock, so
// a later addition sets it again.
void DeleteOrphanedMeshBuffers()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || !s_HasOrphanBuffers.load(std::memory_order_acquire))
        return;
    std::vector<GfxBuffer*> orphans;
    {
        CriticalSection::AutoLock lock(s_OrphanLock);
        orphans.swap(s_OrphanBuffers);
        s_HasOrphanBuffers.store(false, std::memory_order_relaxed);
    }
    for (GfxBuffer* buffer : orphans)
        device->DeleteBuffer(buffer);
}

// Takes over the caller's reference: the holder is either returned or released, so only the result
// may be used afterwards. Reuse needs a sole owner, since others may still draw from the buffer,
// and contents that were not lost. With allowSmaller, a current size at least as large is enough.
MeshBuffer* MeshBuffer::ReuseOrCreate(MeshBuffer* holder, const GfxBufferDesc& desc, bool allowSmaller)
{
    if (holder != nullptr && holder->GetRefCount() == 1 && holder->buffer != nullptr &&
        !holder->buffer->IsContentsLost())
    {
        const GfxBufferDesc& current = holder->buffer->GetDesc();
        if (memcmp(&current, &desc, sizeof(desc)) == 0 || (allowSmaller && current.size >= desc.size))
            return holder;
    }
    if (holder != nullptr)
        holder->Release();
    return NewMeshBuffer(desc);
}

// The caller's reference is consumed when the holder is shared. The replacement has the same
// description but is created without initial data, so the caller must fill it.
MeshBuffer* MeshBuffer::MakeUnique(MeshBuffer* holder)
{
    if (holder == nullptr || holder->GetRefCount() == 1)
        return holder;
    // Copied by value before the release, after which the old holder and its buffer may be gone.
    const GfxBufferDesc desc = holder->buffer != nullptr ? holder->buffer->GetDesc() : GfxBufferDesc();
    holder->Release();
    return NewMeshBuffer(desc);
}
