#pragma once

// The per-camera preparation of particle geometry: one record per visible
// renderer filled on the main thread, one job per renderer writing straight
// into the device's dynamic geometry chunk, and the draws of the nodes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/Particles/Rendering/ParticleSystemRenderer.h"
#include "Runtime/Particles/System/ParticleRenderJobs.h"

class Camera;
class ParticleBuffer;
class ParticleSystem;
struct ParticleSystemModules;

// sheetFlags bits.
constexpr uint32_t kSheetTilesXMask = 0xFFF;
constexpr int kSheetTilesYShift = 12;
constexpr int kSheetUVMaskShift = 24;
constexpr uint32_t kSheetFramesPresent = 1u << 29;
constexpr uint32_t kSheetRandomFlip = 1u << 30;
constexpr uint32_t kSheetMeshScaleDisabled = 1u << 31;

// One prepared renderer (or, with a null buffer, the shared quad index block).
struct ParticleGeometryJobData
{
    Matrix4x4f viewMatrix;
    Matrix4x4f cameraToWorld;
    Matrix4x4f simulationToWorld;
    Matrix4x4f simulationToView;
    Matrix4x4f localAlignmentMatrix;
    Vector3f cameraVelocity{0, 0, 0};
    uint32_t sheetFlags = 0;
    float viewDepthRow[4] = {};
    float perspectiveSizeLimits[2] = {};
    float orthographicSizeLimits[2] = {};
    float sheetFrameCount = 1.0f;
    float sheetTileSize[2] = {1.0f, 1.0f};
    Vector3f fixedAxisX{0, 0, 0};
    Vector3f fixedAxisY{0, 0, 0};
    float normalBendCos = 0.0f;
    Vector3f normalBendVector{0, 0, 0};
    Vector3f emitterScale{1, 1, 1};
    ParticleMeshBatches meshBatches;
    ParticleRendererSettings settings;
    ParticleBuffer* particleBuffer = nullptr;
    const ParticleSystemModules* modules = nullptr;
};

struct ParticleSortRecord
{
    int32_t index;
    uint32_t key;
};
static_assert(sizeof(ParticleSortRecord) == 8);

// The per-particle render values of one job, in one block; arrays for the
// count rounded up to 4. sizeY and sizeZ alias sizeX without 3D sizes.
struct ParticleRenderScratch
{
    ColorRGBA32* colors = nullptr;
    float* sizeX = nullptr;
    float* sizeY = nullptr;
    float* sizeZ = nullptr;
    float* sheetFrames = nullptr;
    ParticleSortRecord* sortRecords = nullptr;
    void* block = nullptr;
    size_t blockBytes = 0;

    // The block comes from the thread's last freed one when that is large
    // enough (a renderer's scratch is the same size frame after frame).
    static ParticleRenderScratch Allocate(size_t count, bool withFrames, bool with3DSizes, bool withSorting);
    void Free();
};

// Where each stream kind lies in particle record 0 (null: not listed; the
// four fixed kinds only mark presence).
struct ParticleStreamSlots
{
    uint8_t* slot[kMaxVertexStreamKinds] = {};
    bool Has(int kind) const { return slot[kind] != nullptr; }
};

// Buffer index of the particle drawn k-th.
inline int32_t DrawnParticle(const ParticleRenderScratch& scratch, size_t k)
{
    return scratch.sortRecords != nullptr ? scratch.sortRecords[k].index : int32_t(k);
}

// ---- order and scratch ----
void SortParticlesByDepth(const Matrix4x4f& simulationToView, const Matrix4x4f& viewToSimulation,
                          const ParticleBuffer& buffer, int sortMode, ParticleRenderScratch& scratch);
void FillParticleRenderScratch(const ParticleSystemModules& modules, const ParticleBuffer& buffer,
                               ParticleRenderScratch& scratch);

// ---- vertex streams ----
void WriteParticleVertexStreams(const uint8_t* streams, uint8_t* base, size_t stride, bool rotation3D,
                                const ParticleGeometryJobData& record, const ParticleRenderScratch& scratch,
                                const ParticleBuffer& buffer, ParticleStreamSlots& slots);
inline void StoreVector3Strided(uint8_t* base, size_t stride, size_t index, float x, float y, float z)
{
    float* at = reinterpret_cast<float*>(base + index * stride);
    at[0] = x;
    at[1] = y;
    at[2] = z;
}

// ---- generators ----
// x rounded to the nearest integer, ties to even, as std::nearbyint in the
// default rounding mode (but for the sign of a zero result); by adding and
// taking away 1.5 * 2^23, so that it stays inline (and vectorises) on the
// baseline instruction set. Magnitudes of 2^22 and above (and NaN) are kept.
inline float ParticleRoundToNearest(float x)
{
    constexpr float kShift = 12582912.0f;
    const float rounded = (x + kShift) - kShift;
    return std::fabs(x) < 4194304.0f ? rounded : x;
}

// cos and sin by the particle polynomial.
inline void ParticleSinCos(float a, float& s, float& c)
{
    auto poly = [](float t)
    {
        const float t2 = t * t;
        return t * (6.283185f + t2 * (-41.34166f + t2 * (81.60182f + t2 * (-76.56862f + t2 * 39.657032f))));
    };
    const float x = a * 0.15915494f;
    c = poly(0.25f - std::fabs(x - ParticleRoundToNearest(x)));
    const float y = x - 0.25f;
    s = poly(0.25f - std::fabs(y - ParticleRoundToNearest(y)));
}
void GenerateBillboardParticlesA(uint8_t* out, const ParticleGeometryJobData& record,
                                 const ParticleRendererSettings& settings, const ParticleSystemModules* modules,
                                 const ParticleBuffer& buffer, const ParticleRenderScratch& scratch);
void GenerateBillboardParticlesB(uint8_t* out, const ParticleGeometryJobData& record,
                                 const ParticleRendererSettings& settings, const ParticleSystemModules* modules,
                                 const ParticleBuffer& buffer, const ParticleRenderScratch& scratch);
void GenerateMeshParticles(const ParticleMeshBatches& batches, const ParticleGeometryJobData& record,
                           const ParticleBuffer& buffer, const ParticleRenderScratch& scratch,
                           const ParticleRendererSettings& settings, uint8_t* vertices, uint16_t* indices,
                           bool meshScaleDisabled);
void GenerateMeshParticlesMultiMesh(const ParticleMeshBatches& batches, const ParticleGeometryJobData& record,
                                    const ParticleBuffer& buffer, const ParticleRenderScratch& scratch,
                                    const ParticleRendererSettings& settings, uint8_t* vertices, uint16_t* indices,
                                    bool meshScaleDisabled);
// The mesh a particle of the seed draws among count meshes.
int ChooseParticleMesh(uint32_t seed, int count);

// ---- preparation and jobs ----
void PrepareGeometryConstants(const ParticleSystemModules& modules, ParticleRenderScratch& scratch,
                              const ParticleBuffer& buffer, ParticleGeometryJobData& record,
                              const ParticleRendererSettings& settings);
void ParticleGeometryJob(void* jobData, GeometryJobDescriptor* entry);
void FillGeometryJobData(ParticleSystemRenderer& renderer, ParticleSystem& system, const Camera* camera,
                         const Matrix4x4f& viewMatrix, float farPlaneWidth, ParticleGeometryJobData& record);
void PrepareMeshBatches(ParticleSystemRenderer& renderer, ParticleMeshBatches& batches, ParticleSystem& system);
// The camera values the preparation reads; tests give their own.
struct ParticleCameraView
{
    Matrix4x4f worldToClip;
    uint32_t cullingMask = ~0u;
    bool orthographic = false;
    float farClip = 1000.0f;
    float farPlaneWidth = 0.0f;
    Vector3f velocity{0, 0, 0};
};
ParticleCameraView GetParticleCameraView(const Camera* camera, const Matrix4x4f& viewMatrix);
void PrepareGeometryJobs(ParticleSystemRenderer* const* renderers, int count, const ParticleCameraView& view,
                         const Matrix4x4f& viewMatrix);
// The list callback: forwards to PrepareGeometryJobs with the camera's view.
void ParticlePrepareCallback(RenderNodeSource* const* renderers, int count, Camera* camera,
                             const Matrix4x4f& viewMatrix);

// The draw ranges of a billboard renderer's quads: its particle count (not
// the padded one) in pieces of at most 16384 quads over the quad block.
void BuildParticleDrawRanges(const ParticleRendererDrawData& data, std::vector<DynamicGeometryDrawRange>& ranges);
// Draws of the nodes (slot 0 particles, slot 1 trails).
void DrawParticleNode(RenderNodeQueue& queue, int32_t nodeIndex, int32_t subset, void* passArgs);

void InstallParticleRenderCallbacks();
void RemoveParticleRenderCallbacks();
