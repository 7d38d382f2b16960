#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include <recastnavigation/Recast.h>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Jobs/JobScheduler.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Navigation/Mesh/NavMeshBuildSettings.h"
#include "Runtime/Navigation/Data/NavMeshData.h"

class MeshSharedState;
class Transform;

// What CollectSources gathers: physics colliders, or (any other value) rendered meshes.
enum SourceGeometry
{
    kRendererGeometry = 0,
    kColliderGeometry = 1,
};

enum BuildSourceShape
{
    kShapeMesh = 0,
    kShapeTerrain = 1,
    kShapeBox = 2,
    kShapeSphere = 3,
    kShapeCapsule = 4,
    kShapeAreaBox = 5,
};

// One piece of build geometry as scripts hand it over (92 bytes).
struct NavMeshBuildSource
{
    Matrix4x4f transform;
    Vector3f size;
    int32_t shape = kShapeMesh;
    int32_t area = 0;
    int32_t sourceObjectID = 0;
    int32_t componentID = 0;
};
static_assert(sizeof(NavMeshBuildSource) == 92);

// Collection overrides below one transform (16 bytes).
struct NavMeshBuildMarkup
{
    int32_t overridesArea = 0;
    int32_t area = 0;
    int32_t excluded = 0;
    int32_t rootTransformID = 0;
};
static_assert(sizeof(NavMeshBuildMarkup) == 16);

// A source as the worker jobs read it. The record holds one reference on the
// mesh data of a mesh shape.
struct BuildSourceRecord
{
    MinMaxAABB bounds;
    Matrix4x4f transform;
    uint8_t area = 0;
    uint8_t shape = 0;
    AABB meshBounds;
    MeshSharedState* meshData = nullptr;
    Vector3f size;
};

// The words the update operations accept besides the sources; unused.
struct NavMeshBuildDebugSettings
{
    uint32_t words[8] = {};
    float values[3] = {};
};

struct TileCoord
{
    int32_t x = 0;
    int32_t y = 0;
};

// The whole state of one build, shared by its jobs.
struct TileBuildContext
{
    NavMeshBuildSettings settings;
    rcConfig config{};
    DynamicArray<BuildSourceRecord> sources{kMemAI};
    Vector3f dataPosition;
    Quaternionf dataRotation = Quaternionf::Identity();
    DynamicArray<TileCoord> tileCoords{kMemAI};
    std::vector<NavMeshTileData> tileResults;
    DynamicArray<int32_t> removedTiles{kMemAI};
    // The hashes of the data's tiles when the build was started.
    DynamicArray<Hash128> existingHashes{kMemAI};
    JobGroupHandle tileJobs;
    // Set by the main thread, read by the jobs at their start.
    std::atomic<bool> cancelled{false};
    // Tiles whose Recast run failed.
    std::atomic<int32_t> failedTiles{0};
    // Tile jobs that wrote their blob (the progress of an asynchronous update).
    std::atomic<int32_t> finishedTiles{0};

    static TileBuildContext* Create();
    static void Destroy(TileBuildContext* context);
    // Drops the mesh-data references and empties the source array.
    void ReleaseSources();
    ~TileBuildContext();
};

// The loaded instances of navigation data, kept in step when a build
// replaces the data's tiles: told before the removed tiles' blobs are freed,
// and after the new tiles were appended (their indices in addedIndices).
class NavMeshDataTilesInterface
{
public:
    virtual void TilesRemoving(NavMeshData& data, const DynamicArray<int32_t>& removedIndices) = 0;
    virtual void TilesChanged(NavMeshData& data, const NavMeshBuildSettings& settings,
                              const DynamicArray<int32_t>& addedIndices) = 0;

protected:
    ~NavMeshDataTilesInterface() = default;
};

class NullNavMeshDataTilesInterface final : public NavMeshDataTilesInterface
{
public:
    void TilesRemoving(NavMeshData&, const DynamicArray<int32_t>&) override {}
    void TilesChanged(NavMeshData&, const NavMeshBuildSettings&, const DynamicArray<int32_t>&) override {}
};

Seam<NavMeshDataTilesInterface>& NavMeshDataTilesSeam();

namespace RuntimeNavMeshBuilder
{
// Routes Recast's allocations to the "AI" label (16-byte aligned).
void InstallRecastAllocator();
// Tests: the allocation after the given count of further ones fails
// (negative: none fails).
void SetRecastAllocationFailureAfter(int32_t count);

// Gathers sources below root (or from the whole scene) that pass the layer
// mask, the markups and, with useBounds, the bounds. False only when collider
// geometry is asked for without a physics module.
bool CollectSources(int32_t layerMask, const AABB& includedWorldBounds, Transform* root, bool useBounds,
                    int32_t geometry, int32_t defaultArea, const NavMeshBuildMarkup* markups, int32_t markupCount,
                    DynamicArray<NavMeshBuildSource>& results);
// Copies the data's placement and its tiles' hashes into the context.
void CaptureDataState(TileBuildContext& context, const NavMeshData& data);
void PrepareSources(TileBuildContext& context, const NavMeshBuildSource* sources, int32_t count,
                    const Vector3f& dataPosition, const Quaternionf& dataRotation, const AABB& localBounds);
// Plans from the context's copy of the data's placement and tile hashes
// (CaptureDataState), so it may run off the main thread while the data lives on.
void PlanTileBuilds(TileBuildContext& context, const NavMeshBuildSettings& settings, const AABB& localBounds);
void ApplyBuildResults(NavMeshData& data, TileBuildContext& context, const AABB& localBounds);
// Builds on the calling thread (tile jobs on the main job queue); false when a
// tile's Recast run failed.
bool UpdateNavMeshData(NavMeshData& data, const NavMeshBuildSettings& buildSettings, const NavMeshBuildSource* sources,
                       int32_t sourceCount, const AABB& localBounds, const NavMeshBuildDebugSettings& debug = {});

void ComputeBuildConfig(const MinMaxAABB& bounds, const NavMeshBuildSettings& settings, rcConfig& config);
bool ComputeTileConfig(const rcConfig& config, rcConfig& tileConfig, int32_t tileX, int32_t tileY);
void HashTileJob(TileBuildContext* context, unsigned index);
void BuildTileJob(TileBuildContext* context, unsigned index);
bool TriangulateSource(const BuildSourceRecord& source, DynamicArray<Vector3f>& vertices,
                       std::vector<int32_t>& triangles);
} // namespace RuntimeNavMeshBuilder
