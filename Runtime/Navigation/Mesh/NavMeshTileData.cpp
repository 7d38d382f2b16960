/*
 * Validates, locates and byte-swaps the sections of a navigation tile blob, which is a fixed
 * header followed by six arrays whose lengths the header gives. The size computed from those
 * counts ties everything together: the header check and the section swap both demand that it
 * equals the blob's size exactly. A blob in the other byte order needs its header swapped first,
 * then its sections, and only then can the header and index checks read it. Sections are used in
 * place, so the pointers handed out live no longer than the blob.
 */
#include "Runtime/Navigation/Mesh/NavMeshTileData.h"

#include <cstring>
#include <utility>

namespace
{
// Section element sizes in blob order.
constexpr int64_t kVertexSize = 12;
// The sizes are 64-bit so that multiplying them by 32-bit counts cannot overflow.
constexpr int64_t kPolygonSize = 32;
constexpr int64_t kDetailMeshSize = 12;
constexpr int64_t kDetailVertexSize = 12;
constexpr int64_t kDetailTriangleSize = 8;
constexpr int64_t kBoundsNodeSize = 16;
constexpr size_t kHeaderWordCount = sizeof(NavMeshHeader) / 4;

// Copies the bytes, so p needs no alignment; the value is in native byte order.
uint32_t ReadWord(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void Swap16(uint8_t* p, size_t count)
{
    for (size_t i = 0; i < count; ++i, p += 2)
        std::swap(p[0], p[1]);
}

void Swap32(uint8_t* p, size_t count)
{
    for (size_t i = 0; i < count; ++i, p += 4)
    {
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
    }
}

bool IsPortalSide(uint16_t code)
{
    // Only even sides up to 6 exist here: 0x8002 passes, 0x8001 and 0x8008 do not.
    const uint16_t side = code & 0x7FFF;
    return side == 0 || side == 2 || side == 4 || side == 6;
}

bool CheckPolygon(const NavMeshPolygon& polygon, const NavMeshHeader& header)
{
    if (polygon.vertexCount < 3 || polygon.vertexCount > kNavMeshMaxPolygonVertices ||
        polygon.area >= kNavMeshAreaCount)
        return false;
    for (int i = 0; i < polygon.vertexCount; ++i)
    {
        if (polygon.vertices[i] >= header.vertexCount)
            return false;
        const uint16_t code = polygon.neighbours[i];
        // A plain code is a polygon index plus 1, so a code equal to polygonCount names the last
        // polygon and is valid.
        if ((code & kPortalFlag) ? !IsPortalSide(code) : code > header.polygonCount)
            return false;
    }
    return true;
}

bool CheckDetailMesh(const NavMeshDetailMesh& detail, const NavMeshPolygon& polygon,
                     const NavMeshDetailTriangle* triangles, const NavMeshHeader& header)
{
    // Widened before adding, because a large 32-bit base plus a count could wrap to a small
    // number. The triangle range must pass before the loop reads from it.
    if (int64_t(detail.vertexBase) + detail.vertexCount > header.detailVertexCount ||
        int64_t(detail.triangleBase) + detail.triangleCount > header.detailTriangleCount)
        return false;
    // Triangle indices are local and run over the polygon's own vertices and its detail vertices
    // together: a quad with 3 detail vertices accepts 0 to 6.
    const int limit = polygon.vertexCount + detail.vertexCount;
    for (int t = 0; t < detail.triangleCount; ++t)
    {
        const NavMeshDetailTriangle& triangle = triangles[detail.triangleBase + t];
        for (int k = 0; k < 3; ++k)
        {
            if (triangle.vertices[k] >= limit)
                return false;
        }
    }
    return true;
}

bool CheckBoundsTree(const NavMeshBoundsNode* nodes, const NavMeshHeader& header)
{
    const int64_t count = header.boundsNodeCount;
    for (int64_t i = 0; i < count; ++i)
    {
        const int32_t index = nodes[i].index;
        // A leaf must name an existing polygon, and an inner node's subtree must end within the
        // array: with 5 nodes, node 2 may hold -3 (2 + 3 = 5) but not -4.
        if (index >= 0 ? index >= header.polygonCount : i - int64_t(index) > count)
            return false;
    }
    return true;
}
} // namespace

int64_t ComputeNavMeshDataSize(const NavMeshHeader& h)
{
    if (h.vertexCount < 0 || h.polygonCount < 0 || h.detailMeshCount < 0 || h.detailVertexCount < 0 ||
        h.detailTriangleCount < 0 || h.boundsNodeCount < 0)
        return -1;
    // For 4 vertices, 1 polygon, 1 detail mesh, no detail vertices, 2 detail triangles and 1
    // bounds node this is 72 + 48 + 32 + 12 + 0 + 16 + 16 = 196.
    return int64_t(sizeof(NavMeshHeader)) + kVertexSize * h.vertexCount + kPolygonSize * h.polygonCount +
           kDetailMeshSize * h.detailMeshCount + kDetailVertexSize * h.detailVertexCount +
           kDetailTriangleSize * h.detailTriangleCount + kBoundsNodeSize * h.boundsNodeCount;
}

// Walks the counts without checking them, so the header must be native and already matched to the
// blob's size. The pointers alias the blob.
NavMeshTileSections GetNavMeshTileSections(const uint8_t* blob)
{
    const NavMeshHeader& h = *reinterpret_cast<const NavMeshHeader*>(blob);
    const uint8_t* p = blob + sizeof(NavMeshHeader);
    NavMeshTileSections s;
    s.vertices = reinterpret_cast<const Vector3f*>(p);
    p += kVertexSize * h.vertexCount;
    s.polygons = reinterpret_cast<const NavMeshPolygon*>(p);
    p += kPolygonSize * h.polygonCount;
    s.detailMeshes = reinterpret_cast<const NavMeshDetailMesh*>(p);
    p += kDetailMeshSize * h.detailMeshCount;
    s.detailVertices = reinterpret_cast<const Vector3f*>(p);
    p += kDetailVertexSize * h.detailVertexCount;
    s.detailTriangles = reinterpret_cast<const NavMeshDetailTriangle*>(p);
    p += kDetailTriangleSize * h.detailTriangleCount;
    s.boundsNodes = h.boundsNodeCount > 0 ? reinterpret_cast<const NavMeshBoundsNode*>(p) : nullptr;
    return s;
}

uint32_t CheckNavMeshDataHeader(const uint8_t* blob, size_t size)
{
    if (blob == nullptr || size < sizeof(NavMeshHeader))
        return kStatusFailure;
    if (ReadWord(blob) != kNavMeshMagic)
        return kStatusFailure | kStatusWrongMagic;
    if (int32_t(ReadWord(blob + 4)) != kNavMeshVersion)
        return kStatusFailure | kStatusWrongVersion;
    NavMeshHeader header;
    std::memcpy(&header, blob, sizeof header);
    // An exact match: trailing bytes are refused as well as missing ones, and the -1 for negative
    // counts fails here too.
    if (ComputeNavMeshDataSize(header) != int64_t(size))
        return kStatusFailure;
    return kStatusSuccess;
}

uint32_t CheckNavMeshDataIndices(const uint8_t* blob)
{
    constexpr uint32_t kRefused = kStatusFailure | kStatusInvalidParam;
    // Sections are read in place: every field is at most 4-byte aligned.
    if ((reinterpret_cast<uintptr_t>(blob) & 3) != 0)
        return kRefused;
    const NavMeshHeader& header = *reinterpret_cast<const NavMeshHeader*>(blob);
    // Detail mesh i belongs to polygon i, so there must be at least as many of them. The polygon
    // limit, 0x7FFF, keeps index plus 1 clear of the portal flag in a neighbour code.
    if (header.polygonCount > kNavMeshMaxPolygons || header.detailMeshCount < header.polygonCount)
        return kRefused;
    const NavMeshTileSections s = GetNavMeshTileSections(blob);
    for (int i = 0; i < header.polygonCount; ++i)
    {
        if (!CheckPolygon(s.polygons[i], header) ||
            !CheckDetailMesh(s.detailMeshes[i], s.polygons[i], s.detailTriangles, header))
            return kRefused;
    }
    if (!CheckBoundsTree(s.boundsNodes, header))
        return kRefused;
    return kStatusSuccess;
}

// Takes no size, so the caller must guarantee a whole header at blob. Works in both directions,
// and a second call restores the first.
bool NavMeshHeaderSwapEndian(uint8_t* blob)
{
    if (blob == nullptr)
        return false;
    const uint32_t magic = ReadWord(blob);
    const uint32_t version = ReadWord(blob + 4);
    const bool native = magic == kNavMeshMagic && version == uint32_t(kNavMeshVersion);
    // The magic and version with their bytes reversed: 16 is 0x10, which reads as 0x10000000.
    const bool swapped = magic == 0x56414E44u && version == 0x10000000u;
    if (!native && !swapped)
        return false;
    Swap32(blob, kHeaderWordCount);
    return true;
}

// The header stays native and records nothing about the sections, so a second call swaps them
// back. To produce a blob in the other byte order, call this before swapping the header, since it
// refuses a swapped one.
bool NavMeshDataSwapEndian(uint8_t* blob, size_t size)
{
    if (blob == nullptr || size < sizeof(NavMeshHeader))
        return false;
    NavMeshHeader h;
    std::memcpy(&h, blob, sizeof h);
    if (h.magic != kNavMeshMagic || h.version != kNavMeshVersion || ComputeNavMeshDataSize(h) != int64_t(size))
        return false;
    uint8_t* p = blob + sizeof(NavMeshHeader);
    Swap32(p, size_t(h.vertexCount) * 3);
    p += kVertexSize * h.vertexCount;
    for (int i = 0; i < h.polygonCount; ++i, p += kPolygonSize)
    {
        // Twelve 16-bit indices and codes fill bytes 0 to 23, then come the flags; the last four
        // are single bytes and have no order to change.
        Swap16(p, 12);
        Swap32(p + 24, 1);
    }
    for (int i = 0; i < h.detailMeshCount; ++i, p += kDetailMeshSize)
    {
        Swap32(p, 2);
        Swap16(p + 8, 2);
    }
    Swap32(p, size_t(h.detailVertexCount) * 3);
    p += kDetailVertexSize * h.detailVertexCount;
    Swap16(p, size_t(h.detailTriangleCount) * 4);
    p += kDetailTriangleSize * h.detailTriangleCount;
    for (int i = 0; i < h.boundsNodeCount; ++i, p += kBoundsNodeSize)
    {
        // Six 16-bit box limits, then the signed index at byte 12.
        Swap16(p, 6);
        Swap32(p + 12, 1);
    }
    return true;
}
