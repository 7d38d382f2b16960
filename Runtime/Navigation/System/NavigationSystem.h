#pragma once

// The one owner of navigation at run time: the mesh of the loaded navigation
// data, the query for script calls, the precise height query, the crowd, the
// lists of registered agents, obstacles and link components, the link
// instances scripts create, and the two player-loop phases that run the
// navigation work of a frame. The mesh, its query and the height query exist
// only while something needs them.
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Navigation/Carving/ObstacleCarving.h"
#include "Runtime/Navigation/Crowd/AgentCrowd.h"
#include "Runtime/Navigation/Mesh/NavQuery.h"
#include "Runtime/Navigation/Mesh/TiledNavMesh.h"
#include "Runtime/Navigation/Mesh/NavMeshBuildSettings.h"
#include "Runtime/Navigation/Data/NavMeshHeightSampler.h"

class NavMeshAgent;
class NavMeshBuildQueue;
class NavMeshObstacle;
class OffMeshLink;
class NavMeshData;
struct NavMeshTileData;
class UnusedAssetMarker;
class Transform;

// The answer of the point queries.
struct QueryHit
{
    Vector3f position{kNavInfinity, kNavInfinity, kNavInfinity};
    Vector3f normal{0.0f, 0.0f, 0.0f};
    float distance = kNavInfinity;
    int32_t mask = 0;
    int32_t hit = 0;

    static constexpr float kNavInfinity = __builtin_huge_valf();
};

constexpr int32_t kPathComplete = 0;
constexpr int32_t kPathPartial = 1;
constexpr int32_t kPathInvalid = 2;

// A computed path: its polygon corridor and the two snapped end points.
struct NavMeshPath
{
    int32_t stamp = 0; // the mesh's link version when computed
    int32_t status = kPathInvalid;
    DynamicArray<PolygonRef> polygons{kMemDynamicArray};
    Vector3f sourcePosition;
    Vector3f targetPosition;

    // The corridor holds count polygons; its capacity grows in steps of 32.
    void ResizeCorridor(size_t count);
};

// A script's off-mesh link.
struct LinkInstanceParams
{
    Vector3f start;
    Vector3f end;
    float cost = -1.0f;
    int32_t twoWay = 1;
    float width = 0.0f;
    int32_t area = 0;
    int32_t agentType = 0;
};

// The loaded mesh as plain triangles, one area per triangle.
struct NavMeshTriangulation
{
    DynamicArray<int32_t> areas{kMemAI};
    DynamicArray<int32_t> indices{kMemAI};
    DynamicArray<Vector3f> vertices{kMemAI};
};

// How the last crowd update split the transform write-back: each job's
// agent count, in job order.
using WriteBackJobSizes = std::vector<int32_t>;

class NavigationSystem
{
public:
    NavigationSystem();
    ~NavigationSystem();
    NavigationSystem(const NavigationSystem&) = delete;
    NavigationSystem& operator=(const NavigationSystem&) = delete;

    // ---- run-time pieces ----
    bool CreateNavMesh();
    void Cleanup();
    void CleanupIfEmpty();
    TiledNavMesh* GetMesh() const { return m_Mesh.get(); }
    NavQuery* GetQuery() const { return m_Query.get(); }
    AgentCrowd* GetCrowd() const { return m_Crowd.get(); }
    ObstacleCarving* GetCarving() const { return m_Carving.get(); }

    // ---- surfaces ----
    int32_t AddNavMeshData(NavMeshData& data, const Vector3f& position, const Quaternionf& rotation);
    int32_t AddNavMeshDataAtOwnPose(NavMeshData& data);
    void RemoveNavMeshData(int32_t surfaceId);
    void RemoveNavMeshDataObject(const NavMeshData& data);
    void GetSurfacesUsingData(const NavMeshData& data, std::vector<int32_t>& out) const;
    bool IsValidSurface(int32_t surfaceId) const { return FindSurface(surfaceId) != nullptr; }
    size_t GetSurfaceCount() const { return m_Surfaces.size(); }
    const NavMeshTileData* GetSurfaceTileData(int32_t surfaceId, int32_t tileIndex) const;
    const NavMeshBuildSettings& GetSurfaceBuildSettings(int32_t surfaceId) const;
    void CollectTileBounds(std::vector<SurfaceTileBounds>& out) const;
    bool SetSurfaceOwner(int32_t surfaceId, int32_t ownerInstanceID);
    int32_t GetSurfaceOwner(int32_t surfaceId) const;
    int32_t GetPolygonOwner(PolygonRef ref) const;

    // ---- tile operations of the carving and the builder ----
    void RemoveSurfaceTile(int32_t surfaceId, int32_t tileIndex);
    void RemoveSurfaceTiles(int32_t surfaceId, const std::vector<int32_t>& tileIndices);
    void ReloadSurfaceTile(int32_t surfaceId, int32_t tileIndex);
    // The mesh owns the blob from here on (freed here when it is refused).
    void ReplaceSurfaceTile(int32_t surfaceId, int32_t tileIndex, uint8_t* blob, int32_t size);
    void UpdateSurfaceTiles(int32_t surfaceId, const NavMeshBuildSettings& settings,
                            const std::vector<int32_t>& changedTileIndices);
    PolygonRef GetSurfaceTileRef(int32_t surfaceId, int32_t tileIndex) const;

    // ---- components ----
    int32_t RegisterAgent(NavMeshAgent& agent);
    void UnregisterAgent(int32_t index);
    int32_t RegisterObstacle(NavMeshObstacle& obstacle);
    void UnregisterObstacle(int32_t index);
    int32_t RegisterOffMeshLink(OffMeshLink& link);
    void UnregisterOffMeshLink(int32_t index);
    void NotifyNavMeshAdded();
    void NotifyNavMeshRemoved();
    size_t GetAgentCount() const { return m_Agents.Size(); }
    // The obstacle's crowd handle (0 while it is carved or unknown).
    CrowdHandle GetObstacleCrowdHandle(int32_t index) const;
    // The obstacle's carving slot (-1 while it does not carve or is unknown).
    int32_t GetObstacleCarvingHandle(int32_t index) const;

    // ---- asynchronous builds ----
    NavMeshBuildQueue& GetBuildQueue() const { return *m_BuildQueue; }

    // ---- the frame ----
    void Update();
    void UpdateObstacles();
    const WriteBackJobSizes& GetLastWriteBackJobs() const { return m_LastWriteBackJobs; }

    // ---- scenes ----
    void AddSceneNavMeshData(int32_t sceneHandle, NavMeshData* data);
    void RemoveSceneNavMeshData(int32_t sceneHandle);
    void MoveSceneNavMeshData(int32_t sourceHandle, int32_t destinationHandle);
    void MarkUsedNavMeshData(UnusedAssetMarker& marker) const;

    // ---- queries ----
    Vector3f GetAgentQueryExtents(int32_t agentTypeID) const;
    Vector3f GetLinkQueryExtents(int32_t agentTypeID) const;
    bool SamplePosition(QueryHit& hit, const Vector3f& position, const AreaFilter& filter, float maxDistance) const;
    bool Raycast(QueryHit& hit, const Vector3f& source, const Vector3f& target, const AreaFilter& filter) const;
    bool FindClosestEdge(QueryHit& hit, const Vector3f& position, const AreaFilter& filter) const;
    int32_t CalculatePath(NavMeshPath& path, const Vector3f& source, const Vector3f& target, const AreaFilter& filter);
    int32_t CalculatePathCorners(Vector3f* corners, int32_t maxCorners, const NavMeshPath& path) const;
    void Triangulate(NavMeshTriangulation& out) const;

    float GetAvoidancePredictionTime() const { return m_AvoidancePredictionTime; }
    void SetAvoidancePredictionTime(float seconds);
    int32_t GetPathfindingIterationsPerFrame() const { return m_PathfindingIterationsPerFrame; }
    void SetPathfindingIterationsPerFrame(int32_t iterations);

    // ---- single off-mesh links of the link components ----
    PolygonRef AddOffMeshConnection(const Vector3f& start, const Vector3f& end, int32_t userData, bool bidirectional,
                                    uint8_t area, int32_t agentTypeID);
    void RemoveOffMeshConnection(PolygonRef ref);
    void SetOffMeshConnectionCost(PolygonRef ref, float cost);
    void SetOffMeshConnectionActive(PolygonRef ref, bool active);
    bool GetOffMeshConnectionEndPoints(PolygonRef ref, Vector3f& start, Vector3f& end) const;
    bool IsOffMeshConnectionOccupied(PolygonRef ref) const;

    // ---- link instances ----
    int32_t AddLink(const LinkInstanceParams& params, const Vector3f& position, const Quaternionf& rotation);
    void RemoveLink(int32_t handle);
    bool IsValidLinkHandle(int32_t handle) const;
    bool SetLinkOwner(int32_t handle, int32_t ownerInstanceID);
    int32_t GetLinkOwner(int32_t handle) const;

private:
    struct ObstacleEntry
    {
        NavMeshObstacle* obstacle;
        CrowdHandle crowdObstacle;
        int32_t carvingHandle = -1;
    };
    struct SurfaceInstance
    {
        int32_t surfaceId = 0;
        NavMeshData* data = nullptr;
        std::vector<PolygonRef> tileRefs;
        std::vector<PolygonRef> linkRefs;
        int32_t ownerInstanceID = 0;
        // The data's height meshes as the height query reads them.
        std::vector<HeightMeshTile> heightMeshes;
        std::vector<NavMeshTerrainSource> terrainSources;
    };
    struct SceneDataEntry
    {
        NavMeshData* data;
        int32_t scene;
        int32_t surfaceId;
    };
    struct LinkSlot
    {
        uint32_t version = 1;
        int32_t nextFree = -1;
        PolygonRef linkRef = 0;
    };

    bool ReportCreateFailure(const char* reason);
    bool CreateCrowd();
    int32_t LoadNavMeshData(NavMeshData& data, const Vector3f& position, const Quaternionf& rotation);
    void AddAutomaticLinks(SurfaceInstance& surface);
    SurfaceInstance* FindSurface(int32_t surfaceId);
    const SurfaceInstance* FindSurface(int32_t surfaceId) const;
    // The tile's reference when it is in the mesh and its blob is a tile.
    PolygonRef LiveTileRef(const SurfaceInstance& surface, int32_t tileIndex) const;
    void ReconcileSurfaceTiles(SurfaceInstance& surface);
    void ReplaceAgentsAndLinks();
    bool TileUsesBlob(PolygonRef ref, const NavMeshTileData& tile) const;
    void UpdateCrowd();
    void UpdateOffMeshLinkComponents();
    void UpdateObstacleRecords();
    // ---- carving (NavigationCarving.cpp) ----
    void CreateCarving();
    // Waits for the carve jobs in flight and swaps their tiles into the mesh.
    void FinishCarving();
    // Every obstacle over the surface cut into it before returning.
    void CarveSurface(int32_t surfaceId);
    void UpdateObstacleCarvingSlot(ObstacleEntry& entry);
    void RunCarvingPass();
    // The tiles whose baked data holds a header (only those in the mesh
    // when liveOnly). Carving takes them all: a tile that it removed must
    // come back when its obstacles go.
    void CollectBakedTileBounds(std::vector<SurfaceTileBounds>& out, bool liveOnly) const;
    friend class SystemCarvingAccess;

    float m_AvoidancePredictionTime = 2.0f;
    int32_t m_PathfindingIterationsPerFrame = 100;
    Vector3f m_AgentQueryExtents{0.5f, 2.0f, 0.5f};
    Vector3f m_LinkQueryExtents{0.5f, 0.4f, 0.5f};
    DynamicArray<NavMeshAgent*> m_Agents{kMemDynamicArray};
    DynamicArray<ObstacleEntry> m_Obstacles{kMemDynamicArray};
    DynamicArray<OffMeshLink*> m_OffMeshLinks{kMemDynamicArray};
    std::vector<LinkSlot> m_LinkSlots;
    int32_t m_FreeLinkSlot = -1;
    std::unique_ptr<AgentCrowd> m_Crowd;
    std::unique_ptr<CarvingSurfaceAccess> m_CarvingAccess;
    std::unique_ptr<ObstacleCarving> m_Carving;
    std::unique_ptr<TiledNavMesh> m_Mesh;
    std::unique_ptr<NavQuery> m_Query;
    std::unique_ptr<NavMeshHeightSampler> m_HeightQuery;
    std::vector<SurfaceInstance> m_Surfaces; // by surface id
    std::vector<SceneDataEntry> m_SceneData;
    WriteBackJobSizes m_LastWriteBackJobs;
    std::unique_ptr<NavMeshBuildQueue> m_BuildQueue;
};

// Null outside the navigation module's lifetime.
NavigationSystem* GetNavigationSystem();
// The module's initialise and cleanup callbacks; a second initialise does nothing.
void InitializeNavigationModule();
void CleanupNavigationModule();
// From the area's registration: the builder's seam to the loaded data, and
// phases 51 (Update) and 57 (UpdateObstacles).
void InstallNavigationServices();
void InstallNavigationPlayerLoopPhases();

// The write-back ranges for these agents' hierarchy roots (one per agent,
// in agent order): agent count / 10 + 1 jobs, at most 16, job k taking the
// remaining count over the remaining jobs, then each border moved forward
// past agents of the root before it, so that one hierarchy is never written
// by two jobs. order receives the agents sorted into their ranges, each
// root's agents together, parents before children (by depth).
void PartitionAgentJobs(const std::vector<const void*>& roots, const std::vector<int32_t>& depths,
                        std::vector<int32_t>& order, WriteBackJobSizes& sizes);
