// The per-camera preparation of particle geometry and the draws of the
// particle nodes.
#include "Runtime/Particles/Rendering/ParticleGeometryJobs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GeometryJobBlock.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/Rendering/ParticleTrailGeometry.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/System/ParticleSystem.h"
#include "Runtime/Particles/System/ParticleSystemManager.h"
#include "Runtime/Particles/System/ParticleRenderJobs.h"
#include "Runtime/Particles/Values/ParticleRandom.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Scene/CameraAccess.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"

// The shared walk of the ribbon renderers' node runs (prepare the run of
// visible renderers of a kind on the main thread, then add their nodes).
using RibbonPrepare = void (*)(Renderer* const* renderers, int count, const Matrix4x4f& worldToCamera,
                               const Matrix4x4f& worldToClip, uint32_t cullingMask);
using RibbonAddNode = int32_t (*)(Renderer& renderer, RenderNodeQueue& queue, const RenderNodeAddRequest& request,
                                  RenderNodeListContext* list);
void AddRibbonNodes(RenderNodeListContext& list, bool onJob, uint32_t kind, RibbonPrepare prepare, RibbonAddNode add);

namespace
{
// The most quads that 16-bit indices can address from one base vertex: 16384 * 4 = 65536 vertices,
// the last being 65535.
constexpr uint32_t kMaxQuadsPerBlock = 16384;

using ParticleJobBlock = GeometryJobBlock<ParticleGeometryJobData>;
using TrailJobBlock = GeometryJobBlock<ParticleTrailJobData>;

// After every job: the references the records hold, then the block.
void ReleaseJobBlock(void** jobData)
{
    // Undoes the references taken in PrepareGeometryJobs and PrepareMeshBatches; the block goes
    // last because the records live in it. The record for the shared quad indices has no buffer
    // and no meshes, so it releases nothing. PrepareGeometryJobs also calls this directly when it
    // has nothing to schedule.
    if (jobData == nullptr)
        return;
    ParticleJobBlock* block = ParticleJobBlock::FromData(jobData);
    for (int32_t i = 0; i < block->count; ++i)
    {
        ParticleGeometryJobData& record = block->records[i];
        for (int m = 0; m < record.meshBatches.meshCount; ++m)
            if (record.meshBatches.meshes[m].shared != nullptr)
                record.meshBatches.meshes[m].shared->Release();
        if (record.particleBuffer != nullptr)
            record.particleBuffer->Release();
    }
    ParticleJobBlock::Release(block);
}

// The same for trails, whose records hold a particle buffer but no mesh.
void ReleaseTrailBlock(void** jobData)
{
    if (jobData == nullptr)
        return;
    TrailJobBlock* block = TrailJobBlock::FromData(jobData);
    for (int32_t i = 0; i < block->count; ++i)
        if (block->records[i].particleBuffer != nullptr)
            block->records[i].particleBuffer->Release();
    TrailJobBlock::Release(block);
}

// Compares bits, not values: 0 and -0 count as different, while a NaN matches its own copy. A
// false difference merely costs a rebuild of the geometry.
bool SameBits(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
}

Matrix4x4f Inverse3D(const Matrix4x4f& m)
{
    Matrix4x4f out;
    // A matrix that cannot be inverted gives a default one, so that nothing half computed is
    // passed on.
    if (!InvertMatrix4x4General3D(m, out))
        out = Matrix4x4f();
    return out;
}
} // namespace

// ---- preparation ----

ParticleCameraView GetParticleCameraView(const Camera* camera, const Matrix4x4f& viewMatrix)
{
    ParticleCameraView view;
    // Without a camera the view matrix stands in for the clip matrix, and the remaining fields
    // keep the defaults of the struct.
    view.worldToClip = viewMatrix;
    if (camera == nullptr)
        return view;
    CameraAccessInterface& cameras = CameraAccessSeam().Get();
    view.worldToClip = cameras.GetWorldToClipMatrix(*camera);
    view.cullingMask = cameras.GetCullingMask(*camera);
    view.orthographic = camera->GetOrthographic();
    view.farClip = camera->GetFar();
    view.farPlaneWidth = camera->GetFarPlaneWorldWidth();
    view.velocity = camera->GetVelocity();
    return view;
}

// Fills the part of a record that depends on the camera and the system's transform. It runs before
// the job is scheduled; PrepareGeometryConstants adds the rest inside the job.
void FillGeometryJobData(ParticleSystemRenderer& renderer, ParticleSystem& system, const ParticleCameraView& view,
                         const Matrix4x4f& viewMatrix, ParticleGeometryJobData& record)
{
    ParticleBuffer& buffer = system.GetParticles();
    // Mesh particles turn about an axis of their own, so the buffer needs those arrays before the
    // generator reads them.
    if (renderer.m_RenderMode == kParticleRenderMesh && !buffer.usesAxisOfRotation)
        buffer.EnableAxisOfRotation();
    // Has to come before the state is read: localToWorld and the emitter scale are taken from it
    // below.
    system.UpdateTransformData();
    const ParticleSystemState& state = system.GetState();
    const bool world = system.GetSettings().simulationSpace == kSimulationSpaceWorld;
    // Particles simulated in world space are already placed, so their matrix is the identity.
    record.simulationToWorld = world ? IdentityMatrix4() : state.localToWorld;
    Quaternionf rotation;
    if (Transform* transform = system.GetTransform())
        rotation = transform->GetRotation();
    record.localAlignmentMatrix.SetTR(Vector3f(0, 0, 0), rotation);
    Matrix4x4f M;
    MultiplyMatrices4x4(viewMatrix, record.simulationToWorld, M);
    // The third row of simulation-to-view: applied to a particle's position it gives the
    // view-space z without transforming the whole point.
    for (int k = 0; k < 4; ++k)
        record.viewDepthRow[k] = M.Get(2, k);
    const float w = view.farPlaneWidth;
    float minSize, maxSize;
    if (!view.orthographic)
    {
        // Far-plane width over far distance is the visible width per unit of depth. The sign is
        // negative so that the product with a negative view-space z is positive: a minimum of 0.01
        // with width 2000 and far 1000 gives -0.02, which at z = -10 is a size of 0.2.
        minSize = renderer.m_MinParticleSize * -w / view.farClip;
        maxSize = renderer.m_MaxParticleSize * -w / view.farClip;
    }
    else
    {
        // Without perspective the visible width is the same at every depth, so the limit is a
        // plain size.
        minSize = renderer.m_MinParticleSize * w;
        maxSize = renderer.m_MaxParticleSize * w;
    }
    // A far distance of zero, for example, makes the division infinite or NaN; such limits become
    // 0 and -1.
    minSize = std::isfinite(minSize) ? minSize : 0.0f;
    maxSize = std::isfinite(maxSize) ? maxSize : -1.0f;
    // Just the pair for this kind of projection is written; the other keeps what the record held.
    float* limits = view.orthographic ? record.orthographicSizeLimits : record.perspectiveSizeLimits;
    limits[0] = minSize;
    limits[1] = maxSize;
    record.viewMatrix = viewMatrix;
    record.cameraToWorld = Inverse3D(viewMatrix);
    record.simulationToView = M;
    record.cameraVelocity = view.velocity;
    record.emitterScale = state.emitterScale;
    const UVModule& uv = system.GetModules().UVModule_;
    const uint32_t tilesX = uv.enabled ? uint32_t(uv.tilesX) & kSheetTilesXMask : 1;
    const uint32_t tilesY = uv.enabled ? uint32_t(uv.tilesY) & kSheetTilesXMask : 1;
    // Packs the tile counts into the low bits and keeps the top eight, so flags stored up there
    // survive. A disabled UV module counts as a sheet of one tile.
    record.sheetFlags = (record.sheetFlags & 0xFF000000u) | tilesX | (tilesY << kSheetTilesYShift);
}

// Takes the far-plane width from the caller in place of the camera's; the rest of the view comes
// from the camera.
void FillGeometryJobData(ParticleSystemRenderer& renderer, ParticleSystem& system, const Camera* camera,
                         const Matrix4x4f& viewMatrix, float farPlaneWidth, ParticleGeometryJobData& record)
{
    ParticleCameraView view = GetParticleCameraView(camera, viewMatrix);
    view.farPlaneWidth = farPlaneWidth;
    FillGeometryJobData(renderer, system, view, viewMatrix, record);
}

// Counts the vertices and indices of the mesh particles and splits them into batches that 16-bit
// indices can address. The ends it records size the job's output and later give the draws their
// ranges, so they have to match what GenerateMeshes writes.
void PrepareMeshBatches(ParticleSystemRenderer& renderer, ParticleMeshBatches& batches, ParticleSystem& system)
{
    batches = ParticleMeshBatches();
    int count = 0;
    // Stops at the first empty slot: with meshes in slots 0 and 2 and none in slot 1, the count is
    // 1.
    while (count < 4 && renderer.resolvedMeshes[count] != nullptr && renderer.resolvedMeshes[count]->HasVertexData())
        ++count;
    batches.meshCount = uint16_t(count);
    uint32_t vertexCounts[4] = {}, indexCounts[4] = {};
    for (int m = 0; m < count; ++m)
    {
        Mesh& mesh = *renderer.resolvedMeshes[m];
        ParticleMeshEntry& entry = batches.meshes[m];
        // This reference keeps the mesh data alive until the job is done; ReleaseJobBlock gives it
        // back.
        entry.shared = mesh.AcquireSharedState();
        const DynamicArray<uint16_t>& converted = renderer.GetConvertedTriangles(m);
        // Converted triangles take the place of the mesh's own indices when there are some. In
        // both cases the entry points into memory it does not own, which has to stay unchanged
        // until the job has run.
        if (!converted.Empty())
        {
            entry.indices = converted.Data();
            entry.indexCount = int32_t(converted.Size());
        }
        else
        {
            entry.indices = reinterpret_cast<const uint16_t*>(entry.shared->indexBuffer.Data());
            // The buffer's size is in bytes, and an index takes two.
            entry.indexCount = int32_t(entry.shared->indexBuffer.Size() / 2);
        }
        vertexCounts[m] = mesh.GetVertexCount();
        indexCounts[m] = uint32_t(entry.indexCount);
        batches.maxMeshVertexCount = std::max(batches.maxMeshVertexCount, int32_t(vertexCounts[m]));
    }
    if (count == 0)
        return;
    // The particles in drawing order, as the generators walk them: the
    // sort the job makes is not known here, so the batches are laid out for
    // the buffer order when the renderer does not sort, and for the same
    // per-particle sizes in any order when it draws one mesh.
    const ParticleBuffer& buffer = system.GetParticles();
    const size_t n = buffer.Count();
    // v and i count over the whole run, while s is the vertex at which the current batch began.
    int64_t v = 0, i = 0, s = 0;
    for (size_t p = 0; p < n; ++p)
    {
        const int m = count == 1 ? 0 : ChooseParticleMesh(buffer.randomSeed[p], count);
        // With 1000 vertices per mesh, particle 65 would bring the batch to 66000, so the batch
        // ends at vertex 65000 and the particle opens the next one.
        if (v + int64_t(vertexCounts[m]) >= s + 65535)
        {
            batches.batchEndParticle[batches.batchCount] = int32_t(p);
            batches.batchEndVertex[batches.batchCount] = int32_t(v);
            batches.batchEndIndex[batches.batchCount] = int32_t(i);
            s = v;
            // The last batch is closed and the remaining particles are left out; GenerateMeshes
            // stops at the same count, so it does not write past the room reserved.
            if (++batches.batchCount == ParticleMeshBatches::kMaxBatches)
            {
                // At least 8 * 65535 + 1, so the number in the message exceeds the limit it names.
                // The product uses the first mesh's vertex count for the particles.
                const size_t total = std::max<size_t>(524281, size_t(vertexCounts[0]) * n);
                WarningString(
                    FormatString("Mesh particle system has too many vertices - some particles will be ignored "
                                 "(%zu exceeds limit of %d)",
                                 total, 8 * 65535));
                return;
            }
        }
        v += vertexCounts[m];
        i += indexCounts[m];
    }
    // Closes the batch still open. The ends run on across batches, so the last entry also holds
    // the totals.
    batches.batchEndParticle[batches.batchCount] = int32_t(n);
    batches.batchEndVertex[batches.batchCount] = int32_t(v);
    batches.batchEndIndex[batches.batchCount] = int32_t(i);
    ++batches.batchCount;
}

// Lays the particles of the renderers out one after another in one chunk and their trails in a
// second, then schedules a job entry for each. Byte offsets are worked out here, before any vertex
// exists, and stored in the draw data; the chunk handles follow once the jobs are scheduled.
void PrepareGeometryJobs(ParticleSystemRenderer* const* renderers, int count, const ParticleCameraView& view,
                         const Matrix4x4f& viewMatrix)
{
    GfxDevice* device = GetGfxDevice();
    DynamicGeometryBuffer* geometry = device != nullptr ? device->GetDynamicGeometryBuffer() : nullptr;
    if (device == nullptr || count <= 0)
        return;
    // One record more than there are renderers, for the quad indices the billboards share.
    ParticleJobBlock* block = ParticleJobBlock::Create(count + 1);
    TrailJobBlock* trails = TrailJobBlock::Create(count);
    if (block == nullptr || trails == nullptr)
    {
        ParticleJobBlock::Release(block);
        TrailJobBlock::Release(trails);
        return;
    }
    // Draw data that still waits for a chunk handle, which is known only after scheduling.
    std::vector<ParticleRendererDrawData*> items, trailItems;
    uint64_t trailOffset = 0;
    uint64_t vertexOffset = 0, indexOffset = 0;
    uint32_t maxQuads = 0;
    for (int r = 0; r < count; ++r)
    {
        ParticleSystemRenderer& renderer = *renderers[r];
        ParticleRendererDrawData& draw = renderer.GetDrawData();
        // Geometry built for the same view, clip matrix and culling mask is kept while its chunk
        // is valid, so preparing one camera twice costs nothing more.
        if (geometry != nullptr && geometry->IsHandleValid(draw.geometryChunk) &&
            draw.cachedCullingMask == view.cullingMask && SameBits(draw.cachedViewMatrix, viewMatrix) &&
            SameBits(draw.cachedWorldToClip, view.worldToClip))
            continue;
        GameObject* gameObject = renderer.GetGameObject();
        ParticleSystem* system = gameObject != nullptr ? gameObject->FindComponent<ParticleSystem>() : nullptr;
        // Comes before the particle count and the buffer are read, since the system's jobs work on
        // them.
        if (system != nullptr)
            system->SyncJobs(false);
        const size_t particleCount = system != nullptr ? system->GetParticleCount() : 0;
        draw.particleCount = uint32_t(particleCount);
        draw.cachedViewMatrix = viewMatrix;
        draw.cachedWorldToClip = view.worldToClip;
        draw.cachedCullingMask = view.cullingMask;
        renderer.UpdateVertexFormat();
        draw.vertexStride = renderer.vertexStride;
        draw.vertexFormat = &renderer.GetVertexLayout();
        draw.flipWinding = 0;
        draw.meshBatches.meshCount = 0;
        draw.trailVertexCount = 0;
        // Cleared before the early exits below, so a renderer with nothing to draw does not hold
        // on to its previous chunk.
        draw.geometryChunk = DynamicGeometryChunkHandle();
        if (system != nullptr)
        {
            const Vector3f& scale = system->GetState().emitterScale;
            // An odd number of negative axes mirrors the mesh and reverses its triangles: (-1, 1,
            // 1) flips, (-1, -1, 1) does not.
            const int negative = (scale.x < 0) + (scale.y < 0) + (scale.z < 0);
            draw.flipWinding = negative == 1 || negative == 3;
        }
        const bool mesh = renderer.m_RenderMode == kParticleRenderMesh;
        // Past this point a mesh renderer has at least one usable mesh, so its batch list is not
        // empty, and the stride that offsets are rounded to is not zero.
        if ((mesh && (renderer.resolvedMeshes[0] == nullptr || !renderer.resolvedMeshes[0]->HasVertexData())) ||
            particleCount == 0 || (renderer.m_RenderMode < kParticleRenderNone && renderer.vertexStride == 0))
        {
            draw.meshBatches.batchCount = 0;
            continue;
        }
        ParticleGeometryJobData filled;
        // Filled outside the block first, because the trails need its matrices even when no
        // particle record is added.
        FillGeometryJobData(renderer, *system, view, viewMatrix, filled);
        const TrailModule& trailModule = system->GetModules().TrailModule_;
        const uint32_t trailVertices = trailModule.enabled ? CountParticleTrailVertices(system->GetParticles()) : 0;
        if (trailVertices > 0)
        {
            const int32_t t = trails->count;
            ParticleTrailJobData& trail = trails->Add();
            // Trails need separate world-space handling just when the particles themselves are not
            // simulated in world space.
            const bool worldSpace =
                trailModule.worldSpace && system->GetSettings().simulationSpace != kSimulationSpaceWorld;
            trail.worldSpaceTrails = worldSpace;
            trail.toView = worldSpace ? viewMatrix : filled.simulationToView;
            trail.cameraToWorld = filled.cameraToWorld;
            trail.localToWorld = system->GetState().localToWorld;
            trail.emitterScale = system->GetState().emitterScale;
            trail.sizeAffectsWidth = trailModule.sizeAffectsWidth;
            trail.inheritParticleColor = trailModule.inheritParticleColor;
            trail.meshMode = mesh;
            trail.particleBuffer = &system->GetParticles();
            // Released in ReleaseTrailBlock. The modules pointer below takes no reference, so the
            // system has to outlive the job.
            trail.particleBuffer->AddReference();
            trail.modules = &system->GetModules();
            trails->descriptors[t] = GeometryJobDescriptor{nullptr, nullptr, int32_t(trailVertices), 0,
                                                           int32_t(sizeof(ParticleTrailVertex))};
            // Counted from the start of the trail chunk, apart from the particle offsets.
            draw.trailVertexByteOffset = uint32_t(trailOffset);
            draw.trailVertexCount = trailVertices;
            trailOffset += uint64_t(trailVertices) * sizeof(ParticleTrailVertex);
            trailItems.push_back(&draw);
        }
        // None, and a render mode no generator knows, draw trails only.
        if (renderer.m_RenderMode >= kParticleRenderNone)
            continue;
        const int32_t k = block->count;
        ParticleGeometryJobData& record = block->Add(filled);
        // Copies the settings, so the job does not read them from the renderer.
        record.settings = static_cast<const ParticleRendererSettings&>(renderer);
        record.particleBuffer = &system->GetParticles();
        record.particleBuffer->AddReference();
        record.modules = &system->GetModules();
        const uint64_t stride = renderer.vertexStride;
        // Rounds up to a whole number of vertices, so the offset can be expressed as a first
        // vertex: with a stride of 36, offset 100 becomes 108.
        vertexOffset = (vertexOffset + stride - 1) / stride * stride;
        draw.vertexByteOffset = uint32_t(vertexOffset);
        GeometryJobDescriptor& entry = block->descriptors[k];
        entry = GeometryJobDescriptor{nullptr, nullptr, 0, 0, int32_t(stride)};
        if (mesh)
        {
            PrepareMeshBatches(renderer, record.meshBatches, *system);
            const ParticleMeshBatches& b = record.meshBatches;
            // The ends are cumulative, so the last batch gives the totals for the whole entry.
            entry.vertexCount = b.batchEndVertex[b.batchCount - 1];
            entry.indexCount = b.batchEndIndex[b.batchCount - 1];
            draw.indexByteOffset = uint32_t(indexOffset);
            draw.simulationToWorld = record.simulationToWorld;
            // The copy takes no mesh references of its own; drawing uses just its counts and batch
            // ends, not the mesh pointers.
            draw.meshBatches = b;
            // Outside world space localToWorld is applied when the mesh is drawn, and this flag
            // keeps the generator from multiplying the emitter scale into the particle matrices.
            if (system->GetSettings().simulationSpace != kSimulationSpaceWorld)
                record.sheetFlags |= kSheetMeshScaleDisabled;
            vertexOffset += uint64_t(entry.vertexCount) * stride;
            indexOffset += uint64_t(entry.indexCount) * 2;
        }
        else
        {
            // Rounded up to whole groups of four, the unit in which billboards are written: 5
            // particles reserve 8 quads, or 32 vertices. The draw still covers just 5.
            const uint32_t q = uint32_t((particleCount + 3) & ~size_t(3));
            entry.vertexCount = int32_t(4 * q);
            maxQuads = std::max(maxQuads, q);
            draw.indexByteOffset = 0;
            vertexOffset += uint64_t(4 * q) * stride;
        }
        items.push_back(&draw);
    }
    if (maxQuads > 0)
    {
        // The shared quad indices lie behind the indices of the meshes, whose total is not known
        // until the loop has ended. Billboards are the items without meshes.
        for (ParticleRendererDrawData* item : items)
            if (item->meshBatches.meshCount == 0)
                item->indexByteOffset = uint32_t(indexOffset);
        const int32_t k = block->count;
        // A record left without a particle buffer tells ParticleGeometryJob to write quad indices.
        // They cover the largest renderer, up to one block: 8 quads take 48 indices.
        block->Add();
        block->descriptors[k] =
            GeometryJobDescriptor{nullptr, nullptr, 0, int32_t(std::min(maxQuads, kMaxQuadsPerBlock) * 6), 1};
    }
    if (block->count == 0)
        ReleaseJobBlock(block->data);
    else
    {
        JobGroupHandle fence;
        // From here on the block belongs to the scheduled jobs, and ReleaseJobBlock runs after the
        // last of them.
        device->ScheduleGeometryJobs(&ParticleGeometryJob, &ReleaseJobBlock, block->data, block->descriptors,
                                     block->count, kPrimitiveTriangles, &fence);
        // Has to be read before the trails are scheduled, as they get a pending chunk of their
        // own.
        const DynamicGeometryChunkHandle chunk = device->GetPendingGeometryChunk();
        for (ParticleRendererDrawData* item : items)
            item->geometryChunk = chunk;
        ParticleGeometryJobFence() = fence;
    }
    // The trails in a chunk of their own, a triangle strip.
    if (trails->count == 0)
        ReleaseTrailBlock(trails->data);
    else
    {
        JobGroupHandle fence;
        device->ScheduleGeometryJobs(&ParticleTrailJob, &ReleaseTrailBlock, trails->data, trails->descriptors,
                                     trails->count, kPrimitiveTriangleStrip, &fence);
        const DynamicGeometryChunkHandle chunk = device->GetPendingGeometryChunk();
        for (ParticleRendererDrawData* item : trailItems)
            item->trailChunk = chunk;
        ParticleTrailJobFence() = fence;
    }
}

void ParticlePrepareCallback(RenderNodeSource* const* renderers, int count, Camera* camera,
                             const Matrix4x4f& viewMatrix)
{
    std::vector<ParticleSystemRenderer*> list;
    // Drops null entries and other kinds of renderer, which makes the cast correct.
    for (int i = 0; i < count; ++i)
        if (renderers[i] != nullptr && renderers[i]->GetKind() == kRendererParticleSystem)
            list.push_back(static_cast<ParticleSystemRenderer*>(renderers[i]));
    // The camera's own matrix wins over the one passed in, which serves when there is no camera.
    Matrix4x4f view = viewMatrix;
    if (camera != nullptr)
        view = CameraAccessSeam().Get().GetWorldToCameraMatrix(*camera);
    PrepareGeometryJobs(list.data(), int(list.size()), GetParticleCameraView(camera, view), view);
}

// ---- the job ----

void PrepareGeometryConstants(const ParticleSystemModules& modules, ParticleRenderScratch& scratch,
                              const ParticleBuffer& buffer, ParticleGeometryJobData& record,
                              const ParticleRendererSettings& settings)
{
    // Turns the velocity into view space in place, so this function may run just once on a record.
    record.cameraVelocity = record.viewMatrix.MultiplyVector3(record.cameraVelocity);
    if (settings.m_SortMode != kParticleSortNone)
        SortParticlesByDepth(record.simulationToView, Inverse3D(record.simulationToView), buffer, settings.m_SortMode,
                             scratch);
    FillParticleRenderScratch(modules, buffer, scratch);
    // At least one tile each way, so the tile sizes below do not divide by zero. A 4 by 2 sheet
    // gives 8 frames of 0.25 by 0.5.
    const uint32_t tilesX = std::max<uint32_t>(record.sheetFlags & kSheetTilesXMask, 1);
    const uint32_t tilesY = std::max<uint32_t>((record.sheetFlags >> kSheetTilesYShift) & kSheetTilesXMask, 1);
    record.sheetFrameCount = float(tilesX * tilesY);
    record.sheetTileSize[0] = 1.0f / float(tilesX);
    record.sheetTileSize[1] = 1.0f / float(tilesY);
    // The axes of a horizontal billboard, lying flat in the xz plane; the vertical mode replaces
    // both.
    Vector3f X(-1, 0, 0), Y(0, 0, 1);
    if (settings.m_RenderMode == kParticleRenderVerticalBillboard)
    {
        Y = Vector3f(0, 1, 0);
        const Vector3f d = record.viewMatrix.MultiplyVector3(Vector3f(0, 0, 1));
        // The right axis is level and perpendicular to d. When d is parallel to the up axis the
        // product vanishes, and a zero axis replaces a division by almost nothing.
        const Vector3f c = Cross(Y, d);
        const float length = Magnitude(c);
        X = length > 0.00001f ? c / length : Vector3f(0, 0, 0);
    }
    record.fixedAxisX = record.viewMatrix.MultiplyVector3(X);
    record.fixedAxisY = record.viewMatrix.MultiplyVector3(Y);
    const UVModule& uv = modules.UVModule_;
    const uint32_t mask = uint32_t(uv.uvChannelMask) & 0x1F;
    // Clears just the bits decided here, so the tile counts and the mesh scale flag set earlier
    // remain.
    record.sheetFlags &= ~(0x1Fu << kSheetUVMaskShift | kSheetFramesPresent | kSheetRandomFlip);
    record.sheetFlags |= mask << kSheetUVMaskShift;
    if (mask != 0)
    {
        // The flag promises the generators that the frame array exists, so it is set only when the
        // scratch has one.
        if (scratch.sheetFrames != nullptr)
            record.sheetFlags |= kSheetFramesPresent;
        if (uv.enabled && (uv.flipU > 0.0f || uv.flipV > 0.0f))
            record.sheetFlags |= kSheetRandomFlip;
    }
    // Maps the normal direction from 0 to 1 onto 0 to 90 degrees in radians. The sine weighs the
    // bend vector and the cosine the remaining part, so 1 leaves practically the bend vector
    // alone.
    const float a = float(settings.m_NormalDirection * 90.0f * 0.01745329238474369);
    Vector3f n(0, 0, 1);
    if (settings.m_RenderMode == kParticleRenderHorizontalBillboard ||
        settings.m_RenderMode == kParticleRenderVerticalBillboard)
    {
        const Vector3f c = record.viewMatrix.MultiplyVector3(Cross(record.fixedAxisX, record.fixedAxisY));
        const float length = Magnitude(c);
        n = length > 0.00001f ? c / length : Vector3f(0, 0, 0);
    }
    record.normalBendVector = record.cameraToWorld.MultiplyVector3(n * std::sin(a));
    record.normalBendCos = std::cos(a) * (settings.m_RenderMode == kParticleRenderBillboard ? 0.70710677f : 1.0f);
}

// Runs once for each record of the block. It writes either the shared quad indices or one
// renderer's vertices, and the indices too when that renderer draws meshes.
void ParticleGeometryJob(void* jobData, GeometryJobDescriptor* entry)
{
    ParticleGeometryJobData& record = *static_cast<ParticleGeometryJobData*>(jobData);
    if (record.particleBuffer == nullptr)
    {
        if (entry->indexDestination != nullptr)
            for (int32_t k = 0; k < entry->indexCount / 6; ++k)
            {
                // Two triangles per quad sharing the diagonal from corner 0 to corner 2: quad 1
                // gives 4, 5, 6 and 4, 6, 7.
                uint16_t* at = entry->indexDestination + 6 * k;
                const uint16_t base = uint16_t(4 * k);
                at[0] = base, at[1] = uint16_t(base + 1), at[2] = uint16_t(base + 2);
                at[3] = base, at[4] = uint16_t(base + 2), at[5] = uint16_t(base + 3);
            }
        return;
    }
    if (entry->vertexDestination == nullptr)
        return;
    const ParticleBuffer& buffer = *record.particleBuffer;
    const ParticleSystemModules& modules = *record.modules;
    const UVModule& uv = modules.UVModule_;
    // A sheet of a single tile needs no frame per particle.
    const bool frames = uv.enabled && (uv.tilesX > 1 || uv.tilesY > 1);
    // Freed at the end of this function, so an early return added in between has to free it as
    // well.
    ParticleRenderScratch scratch = ParticleRenderScratch::Allocate(buffer.Count(), frames, buffer.usesSize3D,
                                                                    record.settings.m_SortMode != kParticleSortNone);
    // Comes before the generators, which read the sort order, scratch arrays, tile sizes and axes
    // it prepares.
    PrepareGeometryConstants(modules, scratch, buffer, record, record.settings);
    uint8_t* vertices = static_cast<uint8_t*>(entry->vertexDestination);
    const bool meshScaleDisabled = (record.sheetFlags & kSheetMeshScaleDisabled) != 0;
    // Mesh records go by their mesh count. Among billboards, a pivot longer than about 0.003
    // (squared, 0.00001) or three-axis sizes take the A generator, and the rest take B.
    if (record.meshBatches.meshCount == 1)
        GenerateMeshParticles(record.meshBatches, record, buffer, scratch, record.settings, vertices,
                              entry->indexDestination, meshScaleDisabled);
    else if (record.meshBatches.meshCount >= 2)
        GenerateMeshParticlesMultiMesh(record.meshBatches, record, buffer, scratch, record.settings, vertices,
                                       entry->indexDestination, meshScaleDisabled);
    else if (Dot(record.settings.m_Pivot, record.settings.m_Pivot) > 0.00001f || buffer.usesSize3D)
        GenerateBillboardParticlesA(vertices, record, record.settings, &modules, buffer, scratch);
    else
        GenerateBillboardParticlesB(vertices, record, record.settings, &modules, buffer, scratch);
    scratch.Free();
}

// ---- drawing ----

namespace
{
void DrawRanges(GfxDevice& device, DynamicGeometryBuffer& buffer, const RenderNode& node,
                const ParticleRendererDrawData& data, uint32_t channels, const DynamicGeometryDrawRange* ranges,
                int32_t count)
{
    // The node's own properties have to be on the device before the chunk is drawn.
    if (node.nodeData.propertyBlock != nullptr)
        device.ApplyShaderProperties(node.nodeData.propertyBlock);
    VertexDeclaration* declaration = GetDynamicVertexDeclaration(device, data.vertexFormat->layout, channels);
    buffer.DrawChunk(data.geometryChunk, channels, data.vertexFormat->channelMask, declaration, ranges, count);
}
} // namespace

// Splits the quads so that each range stays within 16-bit indices. With a stride of 36, 20000
// particles give one range of 16384 quads and one of 3616, the second starting 2359296 bytes
// further on. They share one index offset, because the indices count from each range's first
// vertex.
void BuildParticleDrawRanges(const ParticleRendererDrawData& data, std::vector<DynamicGeometryDrawRange>& ranges)
{
    const int32_t stride = int32_t(data.vertexStride);
    for (uint32_t done = 0; done < data.particleCount; done += kMaxQuadsPerBlock)
    {
        const int32_t m = int32_t(std::min(data.particleCount - done, kMaxQuadsPerBlock));
        ranges.push_back({stride, int32_t(data.vertexByteOffset + done * 4 * uint32_t(stride)), 4 * m,
                          int32_t(data.indexByteOffset), 6 * m});
    }
}

const DynamicVertexLayout& TrailVertexLayout()
{
    // Built on first use and kept, so the reference stays valid for the whole run.
    static const DynamicVertexLayout layout = []
    {
        // Has to mirror ParticleTrailVertex: three position floats take bytes 0 to 11, the colour
        // bytes 12 to 15 and the two UV floats 16 to 23. Entries not set here stay zero, including
        // the position's offset.
        DynamicVertexLayout l{};
        l.channels[kShaderChannelPosition][2] = kChannelFormatFloat;
        l.channels[kShaderChannelPosition][3] = 3;
        l.channels[kShaderChannelColor][1] = 12;
        l.channels[kShaderChannelColor][2] = kChannelFormatColor;
        l.channels[kShaderChannelColor][3] = 4;
        l.channels[kShaderChannelTexCoord0][1] = 16;
        l.channels[kShaderChannelTexCoord0][2] = kChannelFormatFloat;
        l.channels[kShaderChannelTexCoord0][3] = 2;
        l.stride = int32_t(sizeof(ParticleTrailVertex));
        return l;
    }();
    return layout;
}

void DrawTrails(GfxDevice& device, DynamicGeometryBuffer& buffer, const RenderNode& node,
                const ParticleRendererDrawData& data, uint32_t channels)
{
    if (data.trailVertexCount == 0 || data.particleCount == 0 || !buffer.IsHandleValid(data.trailChunk))
        return;
    // With an identity world matrix the trail is drawn just where the trail job put its vertices.
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrixAndType(&identity, 0);
    if (node.nodeData.propertyBlock != nullptr)
        device.ApplyShaderProperties(node.nodeData.propertyBlock);
    // A strip without indices, hence the two zeros at the end.
    const DynamicGeometryDrawRange range{int32_t(sizeof(ParticleTrailVertex)), int32_t(data.trailVertexByteOffset),
                                         int32_t(data.trailVertexCount), 0, 0};
    VertexDeclaration* declaration = GetDynamicVertexDeclaration(device, TrailVertexLayout(), channels);
    buffer.DrawChunk(data.trailChunk, channels, 13, declaration, &range, 1);
}

// Draws one node from the draw data that AddNode copied into it. Subset 0 is the particles and
// subset 1 the trails; other subsets draw nothing.
void DrawParticleNode(RenderNodeQueue& queue, int32_t nodeIndex, int32_t subset, void* passArgs)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // Comes before the handles are checked and the chunk is drawn, since jobs may still be writing
    // into it.
    device->FinishPendingJobChunk();
    const RenderNode& node = queue.GetNode(nodeIndex);
    if (node.customData == nullptr)
        return;
    const ParticleRendererDrawData& data = *static_cast<const ParticleRendererDrawData*>(node.customData);
    DynamicGeometryBuffer* buffer = device->GetDynamicGeometryBuffer();
    if (buffer != nullptr && subset == 1)
        DrawTrails(*device, *buffer, node, data, passArgs != nullptr ? *static_cast<const uint32_t*>(passArgs) : ~0u);
    if (subset != 0)
        return;
    if (buffer == nullptr || !buffer->IsHandleValid(data.geometryChunk) || data.particleCount == 0 ||
        data.vertexFormat == nullptr || data.vertexStride == 0)
        return;
    // The pass may pass in the channels its shader reads; without them all bits are set.
    const uint32_t channels = passArgs != nullptr ? *static_cast<const uint32_t*>(passArgs) : ~0u;
    const int32_t stride = int32_t(data.vertexStride);
    // Billboard vertices are already where they belong, so they take an identity matrix, whereas
    // meshes are placed by simulationToWorld.
    if (data.meshBatches.meshCount == 0)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetWorldMatrixAndType(&identity, 0);
        std::vector<DynamicGeometryDrawRange> ranges;
        BuildParticleDrawRanges(data, ranges);
        DrawRanges(*device, *buffer, node, data, channels, ranges.data(), int32_t(ranges.size()));
        return;
    }
    device->SetWorldMatrixAndType(&data.simulationToWorld, data.flipWinding ? 4 : 0);
    const ParticleMeshBatches& b = data.meshBatches;
    for (int k = 0; k < b.batchCount; ++k)
    {
        // The stored ends are cumulative, so a batch begins where the one before it ended: with
        // ends of 65000 and 100000, the second draws 35000 vertices from vertex 65000.
        const int32_t firstVertex = k == 0 ? 0 : b.batchEndVertex[k - 1];
        const int32_t firstIndex = k == 0 ? 0 : b.batchEndIndex[k - 1];
        // The vertex offset moves to the start of the batch, because the indices start again from
        // 0 in each one.
        const DynamicGeometryDrawRange range{
            stride, int32_t(data.vertexByteOffset) + firstVertex * stride, b.batchEndVertex[k] - firstVertex,
            int32_t(data.indexByteOffset) + firstIndex * 2, b.batchEndIndex[k] - firstIndex};
        DrawRanges(*device, *buffer, node, data, channels, &range, 1);
    }
}

namespace
{
void DrawParticleNodes(RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask)
{
    // A local copy whose address serves as the pass argument; it is needed only while the loop
    // runs.
    uint32_t channels = channelMask;
    for (int32_t i = 0; i < batch.count; ++i)
        DrawParticleNode(queue, batch.pairs[i].node, batch.pairs[i].subset, &channels);
}

void PrepareParticleRun(Renderer* const* renderers, int count, const Matrix4x4f& worldToCamera, const Matrix4x4f&,
                        uint32_t)
{
    CameraRegistry* registry = GetCameraRegistry();
    Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    // Copied one by one, because an array of derived pointers cannot be passed as an array of base
    // pointers.
    std::vector<RenderNodeSource*> sources(renderers, renderers + count);
    GetRendererPrepareCallbacks(kRendererParticleSystem).Invoke(sources.data(), count, camera, worldToCamera);
}

int32_t AddParticleNode(Renderer& renderer, RenderNodeQueue& queue, const RenderNodeAddRequest& request,
                        RenderNodeListContext* list)
{
    return static_cast<ParticleSystemRenderer&>(renderer).AddNode(queue, request, list);
}

void AddParticleNodesOnMainThread(RenderNodeListContext& list)
{
    // Differs from the job form just in the flag that tells the shared walk where it runs.
    AddRibbonNodes(list, false, kRendererParticleSystem, &PrepareParticleRun, &AddParticleNode);
}

void AddParticleNodesOnJob(RenderNodeListContext& list)
{
    AddRibbonNodes(list, true, kRendererParticleSystem, &PrepareParticleRun, &AddParticleNode);
}
} // namespace

int32_t ParticleSystemRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request)
{
    // Without a list, the node's data is allocated from the queue.
    return AddNode(queue, request, nullptr);
}

// Adds the renderer's node with its own copy of the draw data. PrepareGeometryJobs has to run
// first, because offsets and chunk handles it stores later do not reach a node already added.
int32_t ParticleSystemRenderer::AddNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request,
                                        RenderNodeListContext* list)
{
    const int32_t index = queue.FillRenderNode(request, list);
    // A negative index means that no node was made, and it is passed on to the caller.
    if (index < 0)
        return index;
    const size_t bytes = sizeof(ParticleRendererDrawData);
    // Taken from the list when there is one, otherwise from the queue. The copy is constructed in
    // that memory and not destroyed here, so its lifetime is that of the allocator.
    void* memory = list != nullptr ? list->Allocate(bytes) : queue.AllocateNodeMemory(bytes);
    if (memory == nullptr)
        return -1;
    ParticleRendererDrawData* data = new (memory) ParticleRendererDrawData(m_DrawData);
    // An unknown render mode draws nothing.
    if (m_RenderMode >= kParticleRenderNone)
        data->particleCount = 0;
    RenderNode& node = queue.GetNode(index);
    node.customData = data;
    node.draw = &DrawParticleNode;
    node.batchDraw = &DrawParticleNodes;
    node.batchFlags = 0;
    // Renderers whose stream lists hash alike get the same key.
    node.batchKey = int32_t(streamListHash);
    return index;
}

// Hooks particles into the scene in two places: the callbacks that add nodes and the one that
// prepares geometry. RemoveParticleRenderCallbacks undoes both.
void InstallParticleRenderCallbacks()
{
    RegisterRenderNodeKindCallbacks(kRendererParticleSystem, &AddParticleNodesOnMainThread, &AddParticleNodesOnJob,
                                    nullptr, nullptr);
    GetRendererPrepareCallbacks(kRendererParticleSystem).Register(&ParticlePrepareCallback);
}

void RemoveParticleRenderCallbacks()
{
    RegisterRenderNodeKindCallbacks(kRendererParticleSystem, nullptr, nullptr, nullptr, nullptr);
    GetRendererPrepareCallbacks(kRendererParticleSystem).Unregister(&ParticlePrepareCallback);
    // Comes after the callbacks are gone, so that they cannot start new work while the running
    // jobs are finished.
    FinishParticleRenderJobs();
}
