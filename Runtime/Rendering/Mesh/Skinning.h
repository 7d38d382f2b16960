#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Jobs/JobScheduler.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"
#include "Runtime/GfxDevice/Types/GfxBuffer.h"

class MeshSharedState;
struct BlendShapeData;

// One renderer's skinning work for one frame. Allocated in one 64-byte
// aligned block under TempJobAlloc: the record, then the bone matrices, then
// the blend weights. Shared by the renderer, the worker and the device; each
// holder releases its reference with ReleaseSkinningJob.
struct SkinningRequest
{
    int bonesPerVertex;   // 1, 2 or 4
    const void* skinData; // int32 index, {w0, w1, i0, i1} or BoneInfluence per vertex
    int boneCount;
    const uint8_t* sourceVertices; // first position of the vertex stream
    uint8_t* destVertices;
    uint32_t sourceStride;
    uint32_t destStride;
    uint32_t normalOffset;
    uint32_t tangentOffset;
    bool hasNormal;
    bool hasTangent;
    uint32_t vertexCount;
    Matrix4x4f* boneMatrices; // inside the block, boneCount entries
    float* blendWeights;      // inside the block
    uint32_t blendWeightCount;
    const BlendShapeData* blendShapes;
    JobGroupHandle matricesFence; // the job that computes the bone matrices
    bool allocated;
    bool gpuSkinning;
    // Set by a caller that checked every influence against boneCount.
    bool influencesChecked;
    MeshSharedState* sharedState; // counted reference taken when scheduled
    std::atomic<int32_t> refCount;
};

// Null when memory ran out. A bone count of 0 with needsMatrices reserves one matrix.
SkinningRequest* AllocateSkinningJob(int boneCount, uint32_t blendWeightCount, bool needsMatrices);
// Accepts null. The last release waits for the matrix job, drops the shared
// state reference and frees the block.
void ReleaseSkinningJob(SkinningRequest* job);

// S[i] = R · (M[i] · P[i]); output may be the bone matrix array.
void ComputeSkinningMatrices(const Matrix4x4f& reference, const Matrix4x4f* bones, const Matrix4x4f* bindPoses,
                             Matrix4x4f* output, int count);

// The kernels: vertexCount vertices, each attribute read and written as four
// floats (the fourth float of each write copied from the source), so the last
// vertex needs 16 readable and writable bytes past its position, normal and
// tangent. Weights are used as stored.
using SkinKernel = void (*)(const uint8_t* source, uint32_t vertexCount, uint32_t normalOffset, uint32_t tangentOffset,
                            uint32_t sourceStride, uint8_t* dest, uint32_t destStride, const Matrix4x4f* matrices,
                            const void* influences);
// channels: 0 position, 1 position and normal, 2 position, normal and tangent.
// Bones per vertex 1, 2 or 4; other counts have no kernel (null).
SkinKernel GetSkinKernel(int channels, int bonesPerVertex);

// Runs the job's kernel; the last vertex goes through local buffers so that
// no 16-byte access leaves the caller's data. Bone indices outside the bone
// count make it copy the bind pose instead.
void SkinVerticesJob(SkinningRequest* job);
// One request on the CPU: waits for its bone-matrix job, applies the active
// blend shapes, then the bone kernel of its channels and bones per vertex
// (or, with one matrix and no bones, the matrix's rotation and scale on the
// positions) into the output; the other channels are copied. Influences
// outside the bone count leave the (blended) source vertices.
void SkinCPU(SkinningRequest* job);
// The job form of SkinCPU: skins the request, then drops the reference the
// job holds.
void SkinCPUJob(SkinningRequest* job);
// SkinCPU on the job system behind the fence, holding its own reference on
// the request: a large bone-only request is split into vertex ranges over
// the workers; without a job system it runs at once.
void ScheduleSkinCPU(SkinningRequest* job, JobGroupHandle& fence);

class Mesh;

// Whether skinning can read the mesh's vertices: float positions at the start
// of its first stream, which holds at least one vertex.
bool CanSkinVertices(const Mesh& mesh);
// Whether the mesh's stored influences fit boneCount bones: one record per
// vertex, every index within the count and every weight a finite number.
// An empty skin, or no bones, fits.
bool SkinInfluencesFit(Mesh& mesh, int boneCount);
// The request's source from the mesh's first stream (CanSkinVertices): its
// vertices, count and stride (also the output's), and the float normal and
// tangent the kernels transform when that stream holds them.
void SetSkinningSource(const Mesh& mesh, SkinningRequest& job);

// A counted holder (label Geometry) of one device buffer, the output of
// skinning; the last release deletes the buffer through the calling
// thread's device. A render job that drops its frame's data may hold the
// last reference: on a thread without a device the buffer waits for
// DeleteOrphanedMeshBuffers on the main thread.
class MeshBuffer : public RefCounted
{
public:
    MeshBuffer(MemoryLabel label, GfxBuffer* deviceBuffer) : RefCounted(label), buffer(deviceBuffer) {}
    ~MeshBuffer() override;

    // The holder itself when it is held once, its buffer is not lost and its
    // description is the requested one (or, with allowSmaller, at least as
    // large); otherwise the holder is released and a new one with a new
    // buffer is returned (null when the device makes none).
    static MeshBuffer* ReuseOrCreate(MeshBuffer* holder, const GfxBufferDesc& desc, bool allowSmaller);
    // A holder held once as it is; otherwise a new holder with a new buffer
    // of the same description (contents not copied), the old one released.
    static MeshBuffer* MakeUnique(MeshBuffer* holder);

    GfxBuffer* buffer;
};

// Deletes, through the main thread's device, the buffers whose holders went
// on threads without a device; called at the device's end of frame and
// before the device goes.
void DeleteOrphanedMeshBuffers();
