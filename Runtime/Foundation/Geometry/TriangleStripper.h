#pragma once

#include <cstddef>
#include <cstdint>

// Sorts 32-bit keys by producing ranks (the key indices in sorted order). Each
// call is a stable least-significant-byte-first radix sort applied on top of
// the previous call's ranks, so successive calls sort by several keys, the
// last call's key being the most significant.
class RankRadixSort
{
public:
    RankRadixSort() = default;
    ~RankRadixSort();
    RankRadixSort(const RankRadixSort&) = delete;
    RankRadixSort& operator=(const RankRadixSort&) = delete;

    // Null when memory ran out.
    const uint32_t* Sort(const uint32_t* keys, uint32_t count, bool isSigned);

private:
    bool Grow(uint32_t count);

    uint32_t m_Histogram[4 * 256] = {};
    uint32_t m_Offsets[256] = {};
    uint32_t* m_Ranks = nullptr;
    uint32_t* m_Ranks2 = nullptr;
    uint32_t m_Capacity = 0;
    uint32_t m_CurrentCount = 0;
    bool m_RanksValid = false;
};

// One triangle with its neighbours across its three edges. Edge 0 is (i0, i1),
// edge 1 (i0, i2) and edge 2 (i1, i2), as unordered pairs. A link holds the
// neighbour's index in bits 0-29 and the shared edge's number within the
// neighbour in bits 30-31; kNoLink marks a border edge.
struct StripTriangle
{
    static constexpr uint32_t kNoLink = 0xFFFFFFFFu;

    uint32_t v[3];
    uint32_t links[3];

    // 0, 1 or 2 for the edge made of the two vertices, −1 when there is none.
    int FindEdge(uint32_t a, uint32_t b) const;
    // The vertex that is neither a nor b.
    uint32_t OppositeVertex(uint32_t a, uint32_t b) const;
};

// Triangles linked across their shared edges.
class TriangleAdjacency
{
public:
    struct EdgeRecord
    {
        uint32_t smaller, larger, triangle;
    };

    TriangleAdjacency() = default;
    ~TriangleAdjacency();
    TriangleAdjacency(const TriangleAdjacency&) = delete;
    TriangleAdjacency& operator=(const TriangleAdjacency&) = delete;

    bool Reserve(uint32_t triangleCount);
    void AddTriangle(uint32_t i0, uint32_t i1, uint32_t i2);
    bool LinkTriangles(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    // Links every edge shared by two triangles; false for an edge of three or more.
    bool CreateLinks();

    uint32_t GetTriangleCount() const { return m_TriangleCount; }
    const StripTriangle& GetTriangle(uint32_t i) const { return m_Triangles[i]; }

private:
    StripTriangle* m_Triangles = nullptr;
    EdgeRecord* m_Edges = nullptr;
    uint32_t m_TriangleCount = 0;
    uint32_t m_Capacity = 0;
};

// What the stripper computed: the strip lengths (vertex counts) and the strip
// vertex indices, concatenated.
struct StripResult
{
    uint32_t stripCount = 0;
    const uint32_t* lengths = nullptr;
    const uint32_t* indices = nullptr;
};

// Turns a triangle list into strips that keep every triangle's winding and
// joins them into one strip with degenerate triangles.
class TriangleStripper
{
public:
    TriangleStripper() = default;
    ~TriangleStripper() { Release(); }
    TriangleStripper(const TriangleStripper&) = delete;
    TriangleStripper& operator=(const TriangleStripper&) = delete;

    // The 16-bit indices when given, else the 32-bit ones; false when the
    // triangles cannot be linked (an edge shared by three triangles, too many
    // triangles, no indices).
    bool Init(uint32_t triangleCount, const uint32_t* indices32, const uint16_t* indices16);
    bool Compute(StripResult& result);
    void Release();

private:
    class Buffer;

    uint32_t BuildBestStrip(uint32_t face, Buffer& strips, Buffer& lengths, bool* used);
    bool JoinStrips(const Buffer& strips, const Buffer& lengths, uint32_t stripCount);

    TriangleAdjacency* m_Adjacency = nullptr;
    uint32_t* m_JoinedIndices = nullptr;
    uint32_t m_JoinedLength = 0;
};
