#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Navigation/Mesh/TiledNavMesh.h"

// Geometric and path questions over a TiledNavMesh: nearest polygon, heights
// and closest points, the sliced A* path search, corners, raycast, movement
// along the mesh and local neighbourhoods. One query runs one search at a
// time and is used by one thread.

struct AreaFilter
{
    float costs[kNavMeshAreaCount];
    uint32_t areaMask = 0xFFFFFFFFu;
    int32_t agentTypeId = -1;

    AreaFilter()
    {
        for (float& cost : costs)
            cost = 1.0f;
    }
    bool Passes(uint32_t flags) const { return (flags & areaMask) != 0; }
};

// The area cost of a polygon or an off-mesh link (its cost override when set).
float GetAreaCost(PolygonRef ref, const TiledNavMesh& mesh, const float* costs);

constexpr uint32_t kNodeParentMask = 0x3FFFFFFFu;
constexpr uint32_t kNodeOpen = 0x40000000u;
constexpr uint32_t kNodeClosed = 0x80000000u;

struct NavNode
{
    Vector3f position;
    float cost;
    float total;
    uint32_t parentAndState; // parent index + 1, open and closed bits
    PolygonRef ref;
    // The search's heuristic of this node, kept from its first visit (it
    // depends only on the polygon and the end position).
    float heuristic;

    uint32_t GetParent() const { return parentAndState & kNodeParentMask; }
    void SetParent(uint32_t parentPlusOne)
    {
        parentAndState = (parentAndState & ~kNodeParentMask) | (parentPlusOne & kNodeParentMask);
    }
    bool IsOpen() const { return (parentAndState & kNodeOpen) != 0; }
    bool IsClosed() const { return (parentAndState & kNodeClosed) != 0; }
};

inline uint32_t HashPolygonRef(PolygonRef ref)
{
    uint64_t k = ref;
    k = ~k + (k << 18);
    k ^= k >> 31;
    k *= 21;
    k ^= k >> 11;
    k += k << 6;
    k ^= k >> 22;
    return uint32_t(k);
}

// Nodes by polygon reference, in hash chains through a fixed array. The
// look-ups sit in the search's inner loop and are kept inline.
class NavNodePool
{
public:
    bool Init(int maxNodes, int bucketCount);
    void Release();
    NavNode* GetNode(PolygonRef ref)
    {
        if (m_Buckets.Empty())
            return nullptr;
        const uint32_t bucket = HashPolygonRef(ref) & uint32_t(m_Buckets.Size() - 1);
        if (NavNode* node = FindInBucket(bucket, ref))
            return node;
        if (m_Count >= int(m_Nodes.Size()))
            return nullptr;
        const uint16_t index = uint16_t(m_Count++);
        NavNode& node = m_Nodes[index];
        node.ref = ref;
        node.cost = node.total = 0.0f;
        node.parentAndState = 0;
        m_NextInBucket[index] = m_Buckets[bucket];
        m_Buckets[bucket] = index;
        return &node;
    }
    NavNode* FindNode(PolygonRef ref)
    {
        if (m_Buckets.Empty())
            return nullptr;
        return FindInBucket(HashPolygonRef(ref) & uint32_t(m_Buckets.Size() - 1), ref);
    }
    void ResetNodes();
    // The node at index + 1 (0: none), and the index + 1 of a node.
    NavNode* GetNodeAtIndex(uint32_t indexPlusOne) { return indexPlusOne ? &m_Nodes[indexPlusOne - 1] : nullptr; }
    uint32_t GetNodeIndex(const NavNode* node) const { return node ? uint32_t(node - m_Nodes.Data()) + 1 : 0; }
    int GetMaxNodes() const { return int(m_Nodes.Size()); }
    int GetBucketCount() const { return int(m_Buckets.Size()); }
    int GetNodeCount() const { return m_Count; }

private:
    static constexpr uint16_t kNullIndex = 0xFFFF;
    NavNode* FindInBucket(uint32_t bucket, PolygonRef ref)
    {
        for (uint16_t i = m_Buckets[bucket]; i != kNullIndex; i = m_NextInBucket[i])
        {
            if (m_Nodes[i].ref == ref)
                return &m_Nodes[i];
        }
        return nullptr;
    }

    DynamicArray<NavNode> m_Nodes{kMemAI};
    DynamicArray<uint16_t> m_Buckets{kMemAI};
    DynamicArray<uint16_t> m_NextInBucket{kMemAI};
    int m_Count = 0;
};

// Binary min-heap of nodes by total cost.
class NavNodeQueue
{
public:
    bool Init(int capacity) { return m_Heap.Resize(size_t(capacity)); }
    void Release() { m_Heap = DynamicArray<Entry>(kMemAI); }
    void ResetOpenList() { m_Size = 0; }
    bool Empty() const { return m_Size == 0; }
    // Push and Pop run once per search step and are kept inline.
    void Push(NavNode* node)
    {
        if (m_Size >= int(m_Heap.Size()))
            return;
        ++m_Size;
        BubbleUp(m_Size - 1, Entry{node->total, node});
    }
    NavNode* Pop()
    {
        if (m_Size == 0)
            return nullptr;
        NavNode* result = m_Heap[0].node;
        --m_Size;
        if (m_Size > 0)
            TrickleDown(0, m_Heap[size_t(m_Size)]);
        return result;
    }
    void Modify(NavNode* node);

private:
    // A node with its total as it was pushed or last modified, so that the
    // heap compares without reading the nodes.
    struct Entry
    {
        float total;
        NavNode* node;
    };
    void BubbleUp(int i, Entry entry)
    {
        int parent = (i - 1) / 2;
        while (i > 0 && m_Heap[size_t(parent)].total > entry.total)
        {
            m_Heap[size_t(i)] = m_Heap[size_t(parent)];
            i = parent;
            parent = (i - 1) / 2;
        }
        m_Heap[size_t(i)] = entry;
    }
    void TrickleDown(int i, Entry entry)
    {
        int child = i * 2 + 1;
        while (child < m_Size)
        {
            if (child + 1 < m_Size && m_Heap[size_t(child)].total > m_Heap[size_t(child + 1)].total)
                ++child;
            m_Heap[size_t(i)] = m_Heap[size_t(child)];
            i = child;
            child = i * 2 + 1;
        }
        BubbleUp(i, entry);
    }

    DynamicArray<Entry> m_Heap{kMemAI};
    int m_Size = 0;
};

// Kept in its own namespace: the physics seam has a hit record of the same
// name, and one program links both.
namespace Navigation
{
struct RaycastHit
{
    float t = 0.0f;
    Vector3f normal;
    float pathCost = 0.0f;
    PolygonRef lastRef = 0;
    PolygonRef hitRef = 0;
};
} // namespace Navigation

// Node counts of the queries the engine makes: the one for script calls and
// each crowd job's.
constexpr int kScriptQueryNodeCount = 4096;
constexpr int kCrowdQueryNodeCount = 500;

// Corner flags of FindCorners.
constexpr uint8_t kCornerStart = 1;
constexpr uint8_t kCornerEnd = 2;
constexpr uint8_t kCornerOffMeshLink = 4;

class NavQuery
{
public:
    static constexpr int kTinyNodeCount = 64;
    static constexpr int kLocalQueueSize = 48;

    NavQuery(const TiledNavMesh* mesh, int maxNodes);
    ~NavQuery() { Release(); }
    NavQuery(const NavQuery&) = delete;
    NavQuery& operator=(const NavQuery&) = delete;

    uint32_t Init(const TiledNavMesh* mesh, int maxNodes);
    void Release();
    const TiledNavMesh* GetMesh() const { return m_Mesh; }
    NavNodePool& GetNodePool() { return m_NodePool; }
    NavNodePool& GetTinyNodePool() { return m_TinyNodePool; }

    // Point queries.
    uint32_t FindNearestPolygon(const Vector3f& center, const Vector3f& extents, const AreaFilter& filter,
                                PolygonRef* outRef, Vector3f* outNearest) const;
    uint32_t GetHeightOnPolygon(PolygonRef ref, const Vector3f& point, float& outHeight) const;
    uint32_t ClosestPointOnBoundary(PolygonRef ref, const Vector3f& point, Vector3f& outPoint) const;
    uint32_t ClosestPointOnPolygon(PolygonRef ref, const Vector3f& point, Vector3f& outPoint) const;
    uint32_t ProjectToPolygon(Vector3f& outPoint, PolygonRef ref, const Vector3f& point) const;
    uint32_t GetUpAxis(PolygonRef ref, Vector3f& outUp) const;

    // Sliced path search.
    uint32_t BeginPathSearch(PolygonRef startRef, PolygonRef endRef, const Vector3f& startPosition,
                             const Vector3f& endPosition, const AreaFilter* filter);
    uint32_t ContinuePathSearch(int maxIterations, int* outDoneIterations);
    uint32_t FinishPathSearch(int& outCount);
    uint32_t FinishPartialPathSearch(const PolygonRef* existing, int existingCount, int& outCount);
    uint32_t CopyPathResult(PolygonRef* outPath, int& outCount, int maximum);
    uint32_t GetPortalSegment(PolygonRef from, PolygonRef to, Vector3f& outLeft, Vector3f& outRight) const;

    // Corners of a polygon path.
    uint32_t FindCorners(const Vector3f& start, const Vector3f& end, const PolygonRef* path, int pathCount,
                         Vector3f* outCorners, uint8_t* outFlags, PolygonRef* outRefs, int& outCount,
                         int maximum) const;

    // Walking queries in the start tile's frame.
    uint32_t Raycast(PolygonRef startRef, const Vector3f& start, const Vector3f& end, const AreaFilter& filter,
                     Navigation::RaycastHit& outHit, PolygonRef* outPath, int* outPathCount, int maximum) const;
    uint32_t MoveAlongMesh(PolygonRef startRef, const Vector3f& start, const Vector3f& target, const AreaFilter& filter,
                           Vector3f& outResult, PolygonRef* outVisited, int& outVisitedCount, int maximum);

    // Local neighbourhood.
    uint32_t FindClosestEdge(PolygonRef startRef, const Vector3f& center, const AreaFilter& filter, float& outDistance,
                             Vector3f& outPosition, Vector3f& outNormal, uint32_t* outFlags);
    uint32_t CollectLocalNeighbourhood(PolygonRef startRef, const Vector3f& center, float radius,
                                       const AreaFilter& filter, PolygonRef* outRefs, PolygonRef* outParents,
                                       int& outCount, int maximum);
    uint32_t GetPolygonWallSegments(PolygonRef ref, const AreaFilter& filter, Vector3f* outSegments,
                                    PolygonRef* outSegmentRefs, int& outCount, int maximum) const;

private:
    struct SearchState
    {
        uint32_t status;
        NavNode* lastBestNode;
        NavNode* pathHead;
        float lastBestHeuristic;
        PolygonRef startRef;
        PolygonRef endRef;
        Vector3f startPosition;
        Vector3f endPosition;
        const AreaFilter* filter;
    };

    // The node being expanded: its area cost and, for a ground polygon, its tile.
    struct ExpansionSource
    {
        float areaCost = 1.0f;
        const NavMeshTile* tile = nullptr;
        const NavMeshPolygon* polygon = nullptr;
    };

    void ClearSearch() { m_Search = SearchState(); }
    void ExpandLink(NavNode* current, PolygonRef parentRef, const ExpansionSource& source, const NavMeshLink& link);
    int ReverseChain(NavNode* last);
    int AppendCorner(int from, int to, const PolygonRef* path, int count, const Vector3f& corner, Vector3f* outCorners,
                     uint8_t* outFlags, PolygonRef* outRefs, int maximum) const;

    const TiledNavMesh* m_Mesh = nullptr;
    SearchState m_Search{};
    NavNodePool m_TinyNodePool;
    NavNodePool m_NodePool;
    NavNodeQueue m_OpenList;
};
