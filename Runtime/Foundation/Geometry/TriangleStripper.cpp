/*
 * Links the triangles of an index list across their shared edges, grows strips greedily over those
 * links and joins them into a single strip. Init builds the adjacency and must succeed before
 * Compute, which visits the triangles from fewest to most neighbours and lets BuildBestStrip cover
 * each one not yet taken. An array of used flags, shared with the tracking code, keeps a triangle
 * from being drawn twice. The strips and their lengths collect in two growable buffers, which
 * JoinStrips merges with degenerate triangles.
 */
#include "Runtime/Foundation/Geometry/TriangleStripper.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

// ---- RankRadixSort

RankRadixSort::~RankRadixSort()
{
    delete[] m_Ranks;
    delete[] m_Ranks2;
}

// Replaces both rank arrays without copying their contents, because Sort marks the ranks invalid
// whenever the count changes. On failure the old arrays and capacity stay as they were.
bool RankRadixSort::Grow(uint32_t count)
{
    if (count <= m_Capacity)
        return true;
    uint32_t* ranks = new (std::nothrow) uint32_t[count];
    uint32_t* ranks2 = new (std::nothrow) uint32_t[count];
    if (ranks == nullptr || ranks2 == nullptr)
    {
        delete[] ranks;
        delete[] ranks2;
        return false;
    }
    delete[] m_Ranks;
    delete[] m_Ranks2;
    m_Ranks = ranks;
    m_Ranks2 = ranks2;
    m_Capacity = count;
    return true;
}

// Returns an array owned by the sorter, valid until the next call or its destruction. To sort by
// several keys, call with the least significant key first and the same count each time; a
// different count starts afresh from input order.
const uint32_t* RankRadixSort::Sort(const uint32_t* keys, uint32_t count, bool isSigned)
{
    if (count != m_CurrentCount)
    {
        if (!Grow(count))
            return nullptr;
        m_CurrentCount = count;
        m_RanksValid = false;
    }
    if (count == 0)
        return m_Ranks;

    // All four histograms in one pass, noting whether the keys are already in order.
    memset(m_Histogram, 0, sizeof(m_Histogram));
    // Keys are read in the order of the previous call's ranks, so a sorted run means that order
    // also suits the new key and can be returned untouched. The histograms don't depend on the
    // reading order.
    auto keyAt = [&](uint32_t i) { return keys[m_RanksValid ? m_Ranks[i] : i]; };
    auto less = [isSigned](uint32_t a, uint32_t b) { return isSigned ? int32_t(a) < int32_t(b) : a < b; };
    bool sorted = true;
    uint32_t previous = keyAt(0);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t key = keyAt(i);
        sorted = sorted && !less(key, previous);
        previous = key;
        for (int b = 0; b < 4; ++b)
            ++m_Histogram[b * 256 + ((key >> (8 * b)) & 0xFF)];
    }
    if (sorted)
    {
        if (!m_RanksValid)
        {
            for (uint32_t i = 0; i < count; ++i)
                m_Ranks[i] = i;
            m_RanksValid = true;
        }
        return m_Ranks;
    }

    for (int b = 0; b < 4; ++b)
    {
        const uint32_t* histogram = &m_Histogram[b * 256];
        // A byte equal in every key leaves the order as it is.
        if (histogram[(keys[0] >> (8 * b)) & 0xFF] == count)
            continue;
        if (isSigned && b == 3)
        {
            // Negative numbers (top byte 128..255) come first.
            m_Offsets[128] = 0;
            for (int i = 129; i < 256; ++i)
                m_Offsets[i] = m_Offsets[i - 1] + histogram[i - 1];
            // With the keys 5, -1, 300, -70000 and 0, two top bytes are 255 and three are 0, so
            // m_Offsets[255] is 0 and the non-negative keys start at rank 2.
            m_Offsets[0] = m_Offsets[255] + histogram[255];
            for (int i = 1; i < 128; ++i)
                m_Offsets[i] = m_Offsets[i - 1] + histogram[i - 1];
        }
        else
        {
            m_Offsets[0] = 0;
            for (int i = 1; i < 256; ++i)
                m_Offsets[i] = m_Offsets[i - 1] + histogram[i - 1];
        }
        for (uint32_t i = 0; i < count; ++i)
        {
            // Walking the ids in their current order keeps equal bytes in that order; the later
            // passes and the sort by several keys depend on it.
            const uint32_t id = m_RanksValid ? m_Ranks[i] : i;
            m_Ranks2[m_Offsets[(keys[id] >> (8 * b)) & 0xFF]++] = id;
        }
        m_RanksValid = true;
        std::swap(m_Ranks, m_Ranks2);
    }
    return m_Ranks;
}

// ---- StripTriangle and TriangleAdjacency

int StripTriangle::FindEdge(uint32_t a, uint32_t b) const
{
    auto is = [&](uint32_t x, uint32_t y) { return (x == a && y == b) || (x == b && y == a); };
    if (is(v[0], v[1]))
        return 0;
    if (is(v[0], v[2]))
        return 1;
    if (is(v[1], v[2]))
        return 2;
    return -1;
}

uint32_t StripTriangle::OppositeVertex(uint32_t a, uint32_t b) const
{
    if (v[0] != a && v[0] != b)
        return v[0];
    if (v[1] != a && v[1] != b)
        return v[1];
    return v[2];
}

TriangleAdjacency::~TriangleAdjacency()
{
    delete[] m_Triangles;
    delete[] m_Edges;
}

bool TriangleAdjacency::Reserve(uint32_t triangleCount)
{
    m_Triangles = new (std::nothrow) StripTriangle[triangleCount];
    m_Edges = new (std::nothrow) EdgeRecord[size_t(triangleCount) * 3];
    m_Capacity = (m_Triangles != nullptr && m_Edges != nullptr) ? triangleCount : 0;
    return m_Capacity == triangleCount;
}

void TriangleAdjacency::AddTriangle(uint32_t i0, uint32_t i1, uint32_t i2)
{
    if (m_TriangleCount >= m_Capacity)
        return;
    const uint32_t t = m_TriangleCount++;
    m_Triangles[t] = {{i0, i1, i2}, {StripTriangle::kNoLink, StripTriangle::kNoLink, StripTriangle::kNoLink}};
    // The pairs follow the edge numbers 0 to 2. Each is stored smaller vertex first, so that two
    // triangles at an edge record the same pair, whichever way each runs along it.
    const uint32_t pairs[3][2] = {{i0, i1}, {i0, i2}, {i1, i2}};
    for (int e = 0; e < 3; ++e)
        m_Edges[t * 3 + e] = {std::min(pairs[e][0], pairs[e][1]), std::max(pairs[e][0], pairs[e][1]), t};
}

bool TriangleAdjacency::LinkTriangles(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    const int edgeA = m_Triangles[a].FindEdge(c, d);
    const int edgeB = m_Triangles[b].FindEdge(c, d);
    if (edgeA < 0 || edgeB < 0)
        return false;
    // The edge number is at most 2, so a link's top bits are never 3 and it can't equal kNoLink.
    // In the triangles (0, 1, 2) and (3, 2, 1) the shared pair is edge 2 of both, and triangle 0
    // stores 1 | (2 << 30) = 0x80000001.
    m_Triangles[a].links[edgeA] = b | (uint32_t(edgeB) << 30);
    m_Triangles[b].links[edgeB] = a | (uint32_t(edgeA) << 30);
    return true;
}

bool TriangleAdjacency::CreateLinks()
{
    // Stays below 2^32 because Init accepts fewer than 2^30 triangles.
    const uint32_t edgeCount = m_TriangleCount * 3;
    uint32_t* keys = new (std::nothrow) uint32_t[edgeCount];
    if (keys == nullptr)
        return false;
    // Sorted by triangle, then smaller vertex, then larger vertex: the last key is the most significant.
    RankRadixSort sorter;
    const uint32_t* ranks = nullptr;
    // The sorter carries its ranks from pass to pass, so records of the same edge end up next to
    // each other, with the lower triangle index first.
    for (int pass = 0; pass < 3; ++pass)
    {
        for (uint32_t i = 0; i < edgeCount; ++i)
            keys[i] = pass == 0 ? m_Edges[i].triangle : pass == 1 ? m_Edges[i].smaller : m_Edges[i].larger;
        ranks = sorter.Sort(keys, edgeCount, false);
        if (ranks == nullptr)
        {
            delete[] keys;
            return false;
        }
    }
    delete[] keys;

    bool ok = true;
    uint32_t i = 0;
    while (ok && i < edgeCount)
    {
        const EdgeRecord& first = m_Edges[ranks[i]];
        uint32_t end = i + 1;
        while (end < edgeCount && m_Edges[ranks[end]].smaller == first.smaller &&
               m_Edges[ranks[end]].larger == first.larger)
            ++end;
        const uint32_t group = end - i;
        if (group == 2)
            ok = LinkTriangles(first.triangle, m_Edges[ranks[i + 1]].triangle, first.smaller, first.larger);
        else if (group > 2)
            ok = false; // the mesh is not manifold
        i = end;
    }
    return ok;
}

// ---- TriangleStripper

// A growable list of 32-bit values held as a chain of chunks, the first of
// 4096 bytes and each further one twice the size of the previous.
class TriangleStripper::Buffer
{
public:
    ~Buffer()
    {
        for (Chunk* c = m_First; c != nullptr;)
        {
            Chunk* next = c->next;
            delete[] c->values;
            delete c;
            c = next;
        }
    }
    // Adds a chunk when the last one is full: 1024 values first, then 2048, 4096 and so on.
    // Earlier chunks are never moved, and a failed allocation leaves the stored values as they
    // were.
    bool Store(uint32_t value)
    {
        if (m_Last == nullptr || m_Last->used == m_Last->capacity)
        {
            const uint32_t capacity = m_Last == nullptr ? 4096 / sizeof(uint32_t) : m_Last->capacity * 2;
            Chunk* chunk = new (std::nothrow) Chunk{new (std::nothrow) uint32_t[capacity], capacity, 0, nullptr};
            if (chunk == nullptr || chunk->values == nullptr)
            {
                delete chunk;
                return false;
            }
            (m_Last != nullptr ? m_Last->next : m_First) = chunk;
            m_Last = chunk;
        }
        m_Last->values[m_Last->used++] = value;
        ++m_Count;
        return true;
    }
    uint32_t GetCount() const { return m_Count; }
    // Copies the chunks in order into one block.
    void Gather(uint32_t* out) const
    {
        for (const Chunk* c = m_First; c != nullptr; c = c->next)
        {
            memcpy(out, c->values, c->used * sizeof(uint32_t));
            out += c->used;
        }
    }

private:
    struct Chunk
    {
        uint32_t* values;
        uint32_t capacity;
        uint32_t used;
        Chunk* next;
    };
    Chunk* m_First = nullptr;
    Chunk* m_Last = nullptr;
    uint32_t m_Count = 0;
};

// Can be called again: the earlier adjacency and joined strip are released first. After a failure
// m_Adjacency is null, which makes Compute return false.
bool TriangleStripper::Init(uint32_t triangleCount, const uint32_t* indices32, const uint16_t* indices16)
{
    Release();
    // A link has 30 bits for the triangle index, which sets the limit on the count.
    if ((indices32 == nullptr && indices16 == nullptr) || triangleCount >= (1u << 30))
        return false;
    m_Adjacency = new (std::nothrow) TriangleAdjacency();
    if (m_Adjacency == nullptr || !m_Adjacency->Reserve(triangleCount))
    {
        Release();
        return false;
    }
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        if (indices16 != nullptr)
            m_Adjacency->AddTriangle(indices16[t * 3], indices16[t * 3 + 1], indices16[t * 3 + 2]);
        else
            m_Adjacency->AddTriangle(indices32[t * 3], indices32[t * 3 + 1], indices32[t * 3 + 2]);
    }
    if (!m_Adjacency->CreateLinks())
    {
        Release();
        return false;
    }
    return true;
}

void TriangleStripper::Release()
{
    delete m_Adjacency;
    m_Adjacency = nullptr;
    delete[] m_JoinedIndices;
    m_JoinedIndices = nullptr;
    m_JoinedLength = 0;
}

namespace
{
// Whether the triangle runs from x to y along one of its edges in its own winding.
bool RunsAlong(const StripTriangle& t, uint32_t x, uint32_t y)
{
    return (t.v[0] == x && t.v[1] == y) || (t.v[1] == x && t.v[2] == y) || (t.v[2] == x && t.v[0] == y);
}

// Grows a strip from the triangle across edge (a, b); returns the vertices written.
uint32_t TrackStrip(const TriangleAdjacency& adjacency, uint32_t face, uint32_t a, uint32_t b, bool flip,
                    uint32_t* strip, uint32_t* faces, bool* used)
{
    // The strip holds two vertices more than triangles. It ends at a border edge, a neighbour of
    // the wrong winding or a used triangle; since each step marks its face, it can't loop. The
    // first face is not tested, which lets BuildBestStrip track back from the same triangle.
    uint32_t length = 0;
    strip[length++] = a;
    strip[length++] = b;
    for (;;)
    {
        const StripTriangle& t = adjacency.GetTriangle(face);
        const uint32_t f = t.OppositeVertex(a, b);
        strip[length++] = f;
        *faces++ = face;
        used[face] = true;
        const int edge = t.FindEdge(b, f);
        if (edge < 0 || t.links[edge] == StripTriangle::kNoLink)
            break;
        const uint32_t next = t.links[edge] & 0x3FFFFFFFu;
        // The strip alternates its winding: the neighbour must run f→b, then b→f, and so on.
        const StripTriangle& n = adjacency.GetTriangle(next);
        if (!(flip ? RunsAlong(n, b, f) : RunsAlong(n, f, b)) || used[next])
            break;
        face = next;
        a = b;
        b = f;
        flip = !flip;
    }
    return length;
}

struct Candidate
{
    uint32_t* strip;
    uint32_t* faces;
    uint32_t length;
    uint32_t forwardLength;
};
} // namespace

// Tries the three edges of the face as starts, each grown forwards and then backwards, and keeps
// the longest; a tie goes to the earlier start. Returns the number of triangles covered, at least
// 1, so 0 is free to mean a failed allocation.
uint32_t TriangleStripper::BuildBestStrip(uint32_t face, Buffer& strips, Buffer& lengths, bool* used)
{
    const TriangleAdjacency& adjacency = *m_Adjacency;
    const uint32_t n = adjacency.GetTriangleCount();
    const StripTriangle& t = adjacency.GetTriangle(face);
    // Each pair follows the triangle's own winding, so the forward strip draws its first triangle
    // the right way round.
    const uint32_t starts[3][2] = {{t.v[0], t.v[1]}, {t.v[2], t.v[0]}, {t.v[1], t.v[2]}};

    // Each candidate gets n + 3 slots for vertices and n + 3 for faces. As no triangle is taken
    // twice, n + 2 vertices and n faces are the most it can write.
    uint32_t* storage = new (std::nothrow) uint32_t[size_t(3) * (2 * n + 6)];
    if (storage == nullptr)
        return 0;
    Candidate candidates[3];
    int best = 0;
    for (int j = 0; j < 3; ++j)
    {
        Candidate& c = candidates[j];
        c.strip = storage + size_t(j) * (2 * n + 6);
        c.faces = c.strip + n + 3;
        c.forwardLength = TrackStrip(adjacency, face, starts[j][0], starts[j][1], false, c.strip, c.faces, used);
        // Reversing puts the start triangle last, so growth can go on from its other side. Forward
        // vertices 0, 1, 2 become 2, 1, 0, and tracking resumes from the edge (2, 1).
        std::reverse(c.strip, c.strip + c.forwardLength);
        std::reverse(c.faces, c.faces + (c.forwardLength - 2));
        // Grow backwards from the same triangle, overwriting its three vertices.
        const uint32_t at = c.forwardLength - 3;
        const uint32_t extra =
            TrackStrip(adjacency, face, c.strip[at], c.strip[at + 1], true, c.strip + at, c.faces + at, used);
        c.length = at + extra;
        // The candidates work on copies of the used flags: undo this one's marks.
        for (uint32_t k = 0; k < c.length - 2; ++k)
            used[c.faces[k]] = false;
        if (c.length > candidates[best].length)
            best = j;
    }

    Candidate& c = candidates[best];
    const uint32_t triangles = c.length - 2;
    for (uint32_t k = 0; k < triangles; ++k)
        used[c.faces[k]] = true;
    // A strip whose forward part is odd starts with the wrong winding: turn it round.
    uint32_t length = c.length;
    bool duplicateFirst = false;
    // The start triangle now lies reversed at index forwardLength - 3 and draws with its own
    // winding only when that index is odd, so an odd forwardLength needs correcting.
    if (c.forwardLength & 1)
    {
        // Swapping the second and third vertex turns every triangle of so short a strip without
        // adding a vertex: 2, 1, 0 becomes 2, 0, 1.
        if (length == 3 || length == 4)
            std::swap(c.strip[1], c.strip[2]);
        else
        {
            // After the full reversal the start triangle is at index length - forwardLength and
            // must be at an even one. With length 6 and forwardLength 3 that is index 3, and a
            // repeated first vertex moves it to 4.
            std::reverse(c.strip, c.strip + length);
            duplicateFirst = ((length - c.forwardLength) & 1) != 0;
        }
    }
    bool ok = true;
    if (duplicateFirst)
        ok = strips.Store(c.strip[0]);
    for (uint32_t k = 0; k < length && ok; ++k)
        ok = strips.Store(c.strip[k]);
    ok = ok && lengths.Store(length + (duplicateFirst ? 1 : 0));
    delete[] storage;
    return ok ? triangles : 0;
}

// Each strip from BuildBestStrip has the right winding when it starts at an even index, and the
// links between strips are sized to preserve that.
bool TriangleStripper::JoinStrips(const Buffer& strips, const Buffer& lengths, uint32_t stripCount)
{
    uint32_t* all = new (std::nothrow) uint32_t[strips.GetCount() + 1];
    uint32_t* allLengths = new (std::nothrow) uint32_t[stripCount + 1];
    if (all == nullptr || allLengths == nullptr)
    {
        delete[] all;
        delete[] allLengths;
        return false;
    }
    strips.Gather(all);
    lengths.Gather(allLengths);

    Buffer joined;
    uint32_t total = 0;
    bool ok = true;
    const uint32_t* source = all;
    const uint32_t* previousEnd = nullptr;
    for (uint32_t s = 0; s < stripCount && ok; ++s)
    {
        const uint32_t* strip = source;
        uint32_t length = allLengths[s];
        // Advances by the stored length, before the link code may shorten the strip.
        source += length;
        if (s != 0)
        {
            // Two degenerate vertices link the strips; an odd count so far needs one more
            // (or one less) to keep the winding.
            const bool odd = (total & 1) != 0;
            ok = joined.Store(previousEnd[-1]) && joined.Store(strip[0]);
            total += 2;
            if (odd && ok)
            {
                // A strip that already repeats its first vertex can lose one copy, which mends the
                // parity and saves a vertex.
                if (length > 1 && strip[0] == strip[1])
                {
                    ++strip;
                    --length;
                }
                else
                {
                    // With two strips of 3 vertices the total goes from 3 to 5 to 6, so the second
                    // strip starts at the even index 6 and the result has 9 vertices.
                    ok = joined.Store(strip[0]);
                    ++total;
                }
            }
        }
        for (uint32_t k = 0; k < length && ok; ++k)
            ok = joined.Store(strip[k]);
        total += length;
        previousEnd = strip + length;
    }
    delete[] allLengths;
    if (ok)
    {
        m_JoinedIndices = new (std::nothrow) uint32_t[total + 1];
        ok = m_JoinedIndices != nullptr;
        if (ok)
            joined.Gather(m_JoinedIndices);
        m_JoinedLength = total;
    }
    delete[] all;
    return ok;
}

// The result points into this object: it stays valid until the next Compute, Init or Release, or
// the object's destruction. The adjacency is left intact, so Compute can be repeated.
bool TriangleStripper::Compute(StripResult& result)
{
    if (m_Adjacency == nullptr)
        return false;
    delete[] m_JoinedIndices;
    m_JoinedIndices = nullptr;
    m_JoinedLength = 0;

    const uint32_t n = m_Adjacency->GetTriangleCount();
    uint32_t* linkCounts = new (std::nothrow) uint32_t[n + 1];
    bool* used = new (std::nothrow) bool[n + 1]();
    bool ok = linkCounts != nullptr && used != nullptr;
    Buffer strips, lengths;
    uint32_t stripCount = 0;
    if (ok)
    {
        for (uint32_t t = 0; t < n; ++t)
        {
            const StripTriangle& tri = m_Adjacency->GetTriangle(t);
            linkCounts[t] = uint32_t(tri.links[0] != StripTriangle::kNoLink) +
                            uint32_t(tri.links[1] != StripTriangle::kNoLink) +
                            uint32_t(tri.links[2] != StripTriangle::kNoLink);
        }
        // Triangles with the fewest neighbours start strips first.
        RankRadixSort sorter;
        const uint32_t* order = sorter.Sort(linkCounts, n, false);
        ok = order != nullptr || n == 0;
        uint32_t covered = 0;
        for (uint32_t k = 0; ok && k < n && covered < n; ++k)
        {
            const uint32_t face = order[k];
            // An earlier strip may have run through this triangle.
            if (used[face])
                continue;
            const uint32_t triangles = BuildBestStrip(face, strips, lengths, used);
            ok = triangles != 0;
            covered += triangles;
            ++stripCount;
        }
        ok = ok && JoinStrips(strips, lengths, stripCount);
    }
    delete[] linkCounts;
    delete[] used;
    if (!ok)
        return false;
    result.stripCount = 1;
    result.lengths = &m_JoinedLength;
    result.indices = m_JoinedIndices;
    return true;
}
