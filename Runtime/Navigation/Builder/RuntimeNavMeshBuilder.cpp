/*
 * Prepares the input of a tile build and writes its output back into the navigation data.
 * PrepareSources turns object ids into records that hold mesh data, CaptureDataState copies the
 * placement and tile hashes, and ApplyBuildResults waits for the tile jobs and swaps the tiles.
 * UpdateNavMeshData runs that whole sequence in one call, while asynchronous updates call the same
 * functions from separate steps. The context ties them together and owns the mesh references until
 * ReleaseSources drops them. Recast's memory is also routed through the label allocator here.
 */
#include "Runtime/Navigation/Builder/RuntimeNavMeshBuilder.h"
#include "Runtime/Navigation/Builder/RecastAllocation.h"

#include <new>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Foundation/ModuleSlots/TerrainInterface.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Rendering/Mesh/Mesh.h"

namespace
{
// Negative means no failure is due. A count of 2 lets two allocations through (2 to 1, 1 to 0);
// the third sees 0, leaves -1 behind and returns null, and later ones succeed again.
std::atomic<int32_t> gRecastFailureCountdown{-1};

// Recast's blocks carry no size, so the label allocator's own free is used.
void* RecastAllocate(size_t size, rcAllocHint)
{
    int32_t remaining = gRecastFailureCountdown.load(std::memory_order_relaxed);
    // A failed exchange reloads remaining, so the loop retries with the current count. Two threads
    // therefore cannot use up the same step, and just one allocation gets the failure.
    while (remaining >= 0)
    {
        if (gRecastFailureCountdown.compare_exchange_weak(remaining, remaining - 1))
        {
            if (remaining == 0)
                return nullptr;
            break;
        }
    }
    return LabelAlloc(size, 16, kMemAI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void RecastFree(void* p)
{
    if (p != nullptr)
        LabelFree(p, kMemAI);
}

} // namespace

TileBuildContext* TileBuildContext::Create()
{
    // Pairs with the explicit destructor call and LabelFree in Destroy; a plain delete would not
    // match this allocation.
    void* memory = LabelAllocAligned(sizeof(TileBuildContext), kMemAI, 16, __FILE__, __LINE__);
    return new (memory) TileBuildContext();
}

void TileBuildContext::Destroy(TileBuildContext* context)
{
    if (context == nullptr)
        return;
    // The tile jobs work on a raw pointer to the context, so they must end before the sources or
    // the context itself are released.
    WaitForJobGroup(context->tileJobs);
    context->ReleaseSources();
    context->~TileBuildContext();
    LabelFree(context, kMemAI);
}

// Destroy reaches this twice, directly and through the destructor. The second call finds an empty
// array, so no reference is dropped twice.
void TileBuildContext::ReleaseSources()
{
    for (BuildSourceRecord& record : sources)
    {
        if (record.meshData != nullptr)
            record.meshData->Release();
        record.meshData = nullptr;
    }
    sources.Clear();
    sources.ShrinkToFit();
}

TileBuildContext::~TileBuildContext()
{
    ReleaseSources();
}

namespace RuntimeNavMeshBuilder
{
void InstallRecastAllocator()
{
    rcAllocSetCustom(&RecastAllocate, &RecastFree);
}

void SetRecastAllocationFailureAfter(int32_t count)
{
    gRecastFailureCountdown.store(count);
}

void CaptureDataState(TileBuildContext& context, const NavMeshData& data)
{
    context.dataPosition = data.GetPosition();
    context.dataRotation = data.GetRotation();
    // Cleared first so that a repeated capture does not append to an old one. The hashes keep the
    // order of the data's tiles, so an index here is also the tile's index at the time of capture.
    context.existingHashes.Clear();
    for (const NavMeshTileData& tile : data.GetNavMeshTiles())
        context.existingHashes.PushBack(tile.m_Hash);
}

// A terrain source becomes one mesh record per patch that meets the build
// bounds (in world space); without a terrain module it contributes nothing.
void AppendTerrainPatches(TileBuildContext& context, const NavMeshBuildSource& source, const Vector3f& dataPosition,
                          const Quaternionf& dataRotation, const AABB& localBounds)
{
    TerrainInterface* terrains = GetTerrainInterface();
    Object* terrainData = source.sourceObjectID != 0 ? Object::FindByInstanceID(source.sourceObjectID) : nullptr;
    if (terrains == nullptr || terrainData == nullptr)
        return;
    AABB box;
    // The build bounds are relative to the data's placement, while the patch query wants a
    // world-space box.
    TransformAABBRotationTranslation(localBounds, dataPosition, dataRotation, box);
    const Vector3f terrainPosition = source.transform.GetPosition();
    std::vector<MeshSharedState*> patches;
    terrains->CollectTerrainPatchMeshesInBox(terrainData, terrainPosition, box, patches);
    for (MeshSharedState* patch : patches)
    {
        BuildSourceRecord record;
        record.transform = source.transform;
        record.area = uint8_t(source.area);
        record.shape = kShapeMesh;
        record.size = source.size;
        // No reference is added here, yet ReleaseSources drops one per record, so the collected
        // patch has to arrive with a reference for the record to take over.
        record.meshData = patch;
        if (!patch->subMeshes.Empty())
            record.meshBounds = patch->subMeshes[0].localAABB;
        // Makes the bounds relative to the terrain: a patch centred at x = 110 on a terrain at x =
        // 100 is stored with centre 10.
        record.meshBounds.m_Center -= terrainPosition;
        context.sources.PushBack(record);
    }
}

void PrepareSources(TileBuildContext& context, const NavMeshBuildSource* sources, int32_t count,
                    const Vector3f& dataPosition, const Quaternionf& dataRotation, const AABB& localBounds)
{
    // A negative count would turn into a huge size_t, so it is raised to zero; the loop below then
    // does nothing.
    context.sources.Reserve(size_t(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i)
    {
        const NavMeshBuildSource& source = sources[i];
        BuildSourceRecord record;
        record.transform = source.transform;
        record.area = uint8_t(source.area);
        record.shape = uint8_t(source.shape);
        record.size = source.size;
        if (source.shape == kShapeMesh)
        {
            Object* object = nullptr;
            if (source.sourceObjectID != 0)
            {
                // An object already in memory is preferred; loading by id is the fallback.
                object = Object::FindByInstanceID(source.sourceObjectID);
                if (object == nullptr)
                    object = Object::LoadByInstanceID(source.sourceObjectID);
            }
            // The cast gives null both for a missing object and for one of another type, so both
            // are reported as a missing mesh. The bad source is skipped and the rest are still
            // prepared.
            Mesh* mesh = dynamic_cast<Mesh*>(object);
            if (mesh == nullptr)
            {
                ErrorString(FormatString("RuntimeNavMeshBuilder. Source Mesh missing at index: %i", i));
                continue;
            }
            if (!mesh->IsReadable())
            {
                ErrorString(
                    FormatString("RuntimeNavMeshBuilder. Source Mesh does not allow read access: %s", mesh->GetName()));
                continue;
            }
            record.meshBounds = mesh->GetBounds();
            // The record keeps this reference until ReleaseSources, so the worker jobs can read
            // the mesh data without going through the Mesh object.
            record.meshData = mesh->AcquireSharedState();
        }
        else if (source.shape == kShapeTerrain)
        {
            // The call appends its own mesh records, one per patch, so the terrain source itself
            // must not be pushed as well.
            AppendTerrainPatches(context, source, dataPosition, dataRotation, localBounds);
            continue;
        }
        // Boxes, spheres and capsules arrive here with a null meshData; transform and size
        // describe them.
        context.sources.PushBack(record);
    }
    context.dataPosition = dataPosition;
    context.dataRotation = dataRotation;
}

void ApplyBuildResults(NavMeshData& data, TileBuildContext& context, const AABB& localBounds)
{
    WaitForJobGroup(context.tileJobs);
    // With nothing to remove or add, the data keeps its tiles, and its stored bounds and settings
    // are left alone too.
    if (context.removedTiles.Empty() && context.tileResults.empty())
        return;
    NavMeshData::TileArray added;
    for (NavMeshTileData& tile : context.tileResults)
        added.push_back(std::move(tile));
    context.tileResults.clear();
    DynamicArray<int32_t> addedIndices(kMemAI);
    // The order matters: listeners must let go of the old tiles before UpdateTiles frees them, and
    // TilesChanged needs the indices that UpdateTiles fills in.
    NavMeshDataTilesSeam()->TilesRemoving(data, context.removedTiles);
    data.UpdateTiles(context.removedTiles, added, addedIndices);
    data.SetSourceBounds(localBounds);
    data.SetBuildSettings(context.settings);
    NavMeshDataTilesSeam()->TilesChanged(data, context.settings, addedIndices);
}

bool UpdateNavMeshData(NavMeshData& data, const NavMeshBuildSettings& buildSettings, const NavMeshBuildSource* sources,
                       int32_t sourceCount, const AABB& localBounds, const NavMeshBuildDebugSettings&)
{
    NavMeshBuildSettings settings;
    ValidateBuildSettings(settings, nullptr, buildSettings, localBounds);
    TileBuildContext* context = TileBuildContext::Create();
    PrepareSources(*context, sources, sourceCount, data.GetPosition(), data.GetRotation(), localBounds);
    CaptureDataState(*context, data);
    PlanTileBuilds(*context, settings, localBounds);
    ApplyBuildResults(data, *context, localBounds);
    // Final by now, since ApplyBuildResults waited for the jobs, and read before the context is
    // freed. Results are applied even when some tiles failed; the return value just reports it.
    const bool succeeded = context->failedTiles.load() == 0;
    TileBuildContext::Destroy(context);
    return succeeded;
}
} // namespace RuntimeNavMeshBuilder

SORVI_DEFINE_SEAM(NavMeshDataTilesSeam, NavMeshDataTilesInterface, NullNavMeshDataTilesInterface, Navigation, kRequired)
