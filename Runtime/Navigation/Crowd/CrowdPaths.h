#pragma once

// An agent's corridor (the polygons from where it stands to its target) and
// the crowd's one in-flight path search.
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Navigation/Mesh/NavQuery.h"

constexpr uint8_t kCorridorValid = 0x1;
constexpr uint8_t kCorridorPartial = 0x2;
constexpr int kCrowdMaxCorners = 4;

// path[0] holds the position, path[length - 1] the target. The storage size
// is a multiple of the growth step.
struct AgentCorridor
{
    Vector3f position;
    Vector3f target;
    const TiledNavMesh* mesh = nullptr;
    DynamicArray<PolygonRef> path{kMemAI};
    int32_t pathLength = 0;
    int32_t growthStep = 32;
    uint8_t flags = 0;
    uint32_t stamp = 0;

    PolygonRef First() const { return pathLength > 0 ? path[0] : 0; }
    PolygonRef Last() const { return pathLength > 0 ? path[size_t(pathLength) - 1] : 0; }
    uint32_t CurrentStamp() const { return mesh != nullptr ? uint32_t(mesh->GetLinkVersion()) : 0; }
    bool IsStale() const { return stamp == 0 || stamp != CurrentStamp(); }
    // Room for at least count polygons, in growth steps.
    bool Grow(int32_t count);

    void Reset(PolygonRef polygon, const Vector3f& point);
    bool SetPath(const Vector3f& newTarget, const NavQuery& query, const PolygonRef* polygons, int32_t count,
                 bool partial);
    // Corners the agent steers toward: those on the position dropped, none
    // past the entry of an off-mesh link.
    void FindCorners(Vector3f* points, uint8_t* cornerFlags, PolygonRef* polygons, int32_t& count, int32_t maximum,
                     const NavQuery& query) const;
    void OptimizeVisibility(const Vector3f& point, const NavQuery& query, const AreaFilter& filter);
    bool OptimizeTopology(NavQuery& query, const AreaFilter& filter);
    void MovePosition(const Vector3f& point, NavQuery& query, const AreaFilter& filter);
    bool MoveTargetIfSamePolygon(PolygonRef polygon, const Vector3f& point);
    // The corridor continues from the link, its position at the link's end.
    bool MoveOverOffMeshLink(PolygonRef link, const Vector3f& from, Vector3f& start, Vector3f& end);
    void MergeStartMoved(const PolygonRef* visited, int32_t visitedCount);
    void MergeStartShortcut(const PolygonRef* visited, int32_t visitedCount);
    void ReplaceStart(const DynamicArray<PolygonRef>& start, int32_t from);
};

// The summed distance to the end through the corners; +infinity while the
// end lies beyond them.
float ComputePathLengthToEnd(const Vector3f& position, const AgentCorridor& corridor, const Vector3f* corners,
                             const uint8_t* cornerFlags, int32_t cornerCount);

// The one search the crowd runs at a time, sliced over updates.
class PathRequestSlot
{
public:
    PathRequestSlot() = default;
    ~PathRequestSlot() { delete m_Query; }
    PathRequestSlot(const PathRequestSlot&) = delete;
    PathRequestSlot& operator=(const PathRequestSlot&) = delete;

    bool Init(int32_t growthStep, int32_t maxNodes, const TiledNavMesh* mesh);
    // The request id, 0 while the slot is busy.
    uint32_t Start(PolygonRef startPolygon, PolygonRef endPolygon, const Vector3f& startPosition,
                   const Vector3f& endPosition, const AreaFilter& filter);
    void Update(int32_t budget, int32_t& used);
    uint32_t GetResult(uint32_t id, DynamicArray<PolygonRef>& buffer, int32_t& length, Vector3f& endPosition,
                       uint32_t& stamp);
    void Free()
    {
        m_RequestID = 0;
        m_Status = 0;
    }
    uint32_t GetRequestID() const { return m_RequestID; }
    uint32_t GetStatus() const { return m_Status; }
    int32_t GetPathLength() const { return m_PathLength; }
    void MarkStale() { m_Stamp = 0; }
    NavQuery* GetQuery() const { return m_Query; }

private:
    uint32_t m_RequestID = 0;
    Vector3f m_StartPosition;
    Vector3f m_EndPosition;
    PolygonRef m_StartPolygon = 0;
    PolygonRef m_EndPolygon = 0;
    DynamicArray<PolygonRef> m_Path{kMemAI};
    int32_t m_PathLength = 0;
    uint32_t m_Status = 0;
    int32_t m_WaitCounter = 0;
    uint32_t m_Stamp = 0;
    AreaFilter m_Filter;
    uint32_t m_NextID = 1;
    int32_t m_GrowthStep = 32;
    NavQuery* m_Query = nullptr;
};
