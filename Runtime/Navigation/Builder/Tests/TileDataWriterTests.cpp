/*
 * Checks the binary tile blob that WriteTileData and WriteEmptyTile produce, by writing small
 * hand-made meshes and reading the bytes back through the header and section views. A fixture
 * holds the input arrays and lends pointers to them as write parameters, so it has to outlive the
 * write. The cases cover neighbour codes, polygon fans made without a detail mesh, a supplied
 * detail mesh, refused input and the header-only empty tile. Expected sizes and flags are written
 * out as numbers, so a change of the blob layout shows up here.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Navigation/Builder/TileDataWriter.h"
#include "Runtime/Navigation/Mesh/NavMeshTileData.h"

namespace
{
// Fills unused slots in both halves of a polygon row: no vertex in the index half, no neighbour in
// the other half.
constexpr uint16_t kNone = 0xFFFF;

// One tile's polygon mesh with three vertices per polygon slot row of six.
struct TileFixture
{
    std::vector<uint16_t> vertices;
    std::vector<uint16_t> polygons;
    std::vector<uint32_t> flags;
    std::vector<uint8_t> areas;

    void AddPolygon(std::vector<uint16_t> indices, std::vector<uint16_t> neighbours, uint8_t area = 0)
    {
        // Both lists are padded to six entries, because the writer reads fixed rows of twelve: six
        // vertex indices, then six neighbour codes. A triangle {0, 4, 1} is stored as 0, 4, 1 and
        // three kNone.
        indices.resize(6, kNone);
        neighbours.resize(6, kNone);
        polygons.insert(polygons.end(), indices.begin(), indices.end());
        polygons.insert(polygons.end(), neighbours.begin(), neighbours.end());
        flags.push_back(1);
        areas.push_back(area);
    }
    TileWriteParams Params() const
    {
        // The parameters point into this fixture's vectors, so adding a polygon or vertex
        // afterwards can leave them dangling. Detail mesh fields are left at their defaults, which
        // selects the fanned path.
        TileWriteParams p;
        p.vertices = vertices.data();
        p.vertexCount = int32_t(vertices.size() / 3);
        p.polygons = polygons.data();
        p.polygonFlags = flags.data();
        p.polygonAreas = areas.data();
        p.polygonCount = int32_t(flags.size());
        p.maxVerticesPerPolygon = 6;
        p.tileX = 2;
        p.tileY = 3;
        p.agentTypeID = 5;
        p.boundsMin[1] = 10.0f;
        // Eight cells of 0.5 give the 4 units of width and depth.
        p.boundsMax[0] = p.boundsMax[2] = 4.0f;
        p.boundsMax[1] = 11.0f;
        p.cellSize = 0.5f;
        p.cellHeight = 0.25f;
        return p;
    }
};

// A quad of the whole tile (cells 0..8) with four portal edges and a
// triangle beside nothing.
TileFixture QuadAndTriangle()
{
    TileFixture t;
    t.vertices = {0, 0, 0, 0, 0, 8, 8, 0, 8, 8, 0, 0, 4, 4, 4};
    // Edges: (0,1) on -x, (1,2) on +z, (2,3) on +x, (3,0) on -z.
    t.AddPolygon({0, 1, 2, 3}, {0x8000, 0x8001, 0x8002, 0x8003});
    // The neighbour codes cover three kinds: polygon 0, no neighbour, and a border code outside
    // the four sides used by the quad.
    t.AddPolygon({0, 4, 1}, {0, kNone, 0x8005}, 2);
    return t;
}

const NavMeshHeader& HeaderOf(const DynamicArray<uint8_t>& blob)
{
    // The header sits at the start of the blob, so the reference is valid only while the blob
    // keeps its storage.
    return *reinterpret_cast<const NavMeshHeader*>(blob.Data());
}

TEST(TileDataWriterTest, NeighbourCodesBecomeTheBlobsSidesAndIndices)
{
    const TileFixture t = QuadAndTriangle();
    DynamicArray<uint8_t> blob(kMemTest);
    ASSERT_TRUE(RuntimeNavMeshBuilder::WriteTileData(t.Params(), blob));
    // Asserted rather than expected, since the section lookups below rely on a valid header.
    ASSERT_EQ(CheckNavMeshDataHeader(blob.Data(), blob.Size()), kStatusSuccess);
    EXPECT_EQ(CheckNavMeshDataIndices(blob.Data()), kStatusSuccess);
    const NavMeshTileSections s = GetNavMeshTileSections(blob.Data());
    // Sides in the input order -x, +z, +x, -z become 4, 2, 0 and 6, with the high bit kept as the
    // portal mark.
    const uint16_t quad[4] = {0x8004, 0x8002, 0x8000, 0x8006};
    EXPECT_EQ(s.polygons[0].vertexCount, 4);
    EXPECT_EQ(std::memcmp(s.polygons[0].neighbours, quad, sizeof(quad)), 0);
    // Neighbour index + 1; no neighbour and an unknown border both 0.
    EXPECT_EQ(s.polygons[1].neighbours[0], 1);
    EXPECT_EQ(s.polygons[1].neighbours[1], 0);
    EXPECT_EQ(s.polygons[1].neighbours[2], 0);
    EXPECT_EQ(s.polygons[1].area, 2);
    EXPECT_EQ(s.polygons[1].flags, 1u);
    // Cells to positions from the bounds minimum.
    EXPECT_EQ(s.vertices[4], Vector3f(2.0f, 11.0f, 2.0f));
    const NavMeshHeader& h = HeaderOf(blob);
    EXPECT_EQ(h.tileX, 2);
    EXPECT_EQ(h.tileY, 3);
    EXPECT_EQ(h.agentTypeId, 5);
    // The quantization factor is the inverse of the cell size: 1 / 0.5 = 2.
    EXPECT_EQ(h.boundsQuantization, 2.0f);
}

TEST(TileDataWriterTest, WithoutDetailMeshPolygonsAreFanned)
{
    const TileFixture t = QuadAndTriangle();
    DynamicArray<uint8_t> blob(kMemTest);
    ASSERT_TRUE(RuntimeNavMeshBuilder::WriteTileData(t.Params(), blob));
    const NavMeshHeader& h = HeaderOf(blob);
    ASSERT_EQ(h.detailTriangleCount, 3);
    // 72 header bytes, five vertices of 12, two polygons of 76 and three triangles of 8 make 308.
    // The 76 bytes take in everything that grows with the polygon count, including two bounds
    // nodes each.
    EXPECT_EQ(blob.Size(), size_t(72 + 12 * 5 + 76 * 2 + 8 * 3));
    const NavMeshTileSections s = GetNavMeshTileSections(blob.Data());
    // Flags hold two bits per triangle edge, 1 where the edge lies on the polygon's outline. In
    // the quad's first triangle, edges 0-1 and 1-2 are outline and 2-0 is the diagonal, giving 1 +
    // 4 = 5; the second has its diagonal first, giving 4 + 16 = 0x14.
    const struct
    {
        uint16_t a, b, c, flags;
    } expected[] = {{0, 1, 2, 5}, {0, 2, 3, 0x14}, {0, 1, 2, 0x15}};
    for (int i = 0; i < 3; ++i)
    {
        const NavMeshDetailTriangle& tri = s.detailTriangles[i];
        EXPECT_EQ(tri.vertices[0], expected[i].a) << i;
        EXPECT_EQ(tri.vertices[1], expected[i].b) << i;
        EXPECT_EQ(tri.vertices[2], expected[i].c) << i;
        EXPECT_EQ(tri.edgeFlags, expected[i].flags) << i;
    }
    EXPECT_EQ(s.detailMeshes[1].triangleBase, 2u);
    EXPECT_EQ(s.detailMeshes[1].triangleCount, 1);
    // Two leaves under one root, then the unused slot.
    EXPECT_EQ(h.boundsNodeCount, 4);
    // The root's -3 matches the three nodes of its tree; the fourth slot stays zeroed.
    EXPECT_EQ(s.boundsNodes[0].index, -3);
    EXPECT_EQ(s.boundsNodes[3].index, 0);
    EXPECT_EQ(s.boundsNodes[3].max[0], 0);
}

TEST(TileDataWriterTest, DetailMeshKeepsOnlyTheExtraVertices)
{
    TileFixture t;
    t.vertices = {0, 0, 0, 0, 0, 2, 2, 0, 0};
    t.AddPolygon({0, 1, 2}, {kNone, kNone, kNone});
    // The polygon's three vertices, then one inner vertex 2 units up.
    const float detailVertices[] = {0, 10, 0, 0, 10, 1, 1, 10, 0, 0.25f, 12, 0.25f};
    // One detail mesh as vertex base, vertex count, triangle base, triangle count. Each triangle
    // below is three local indices and its edge flags, where index 3 is the inner vertex.
    const uint32_t detailMeshes[] = {0, 4, 0, 3};
    const uint16_t triangles[] = {0, 1, 3, 1, 1, 2, 3, 2, 2, 0, 3, 4};
    TileWriteParams p = t.Params();
    p.detailMeshes = detailMeshes;
    p.detailVertices = detailVertices;
    p.detailVertexCount = 4;
    p.detailTriangles = triangles;
    p.detailTriangleCount = 3;
    DynamicArray<uint8_t> blob(kMemTest);
    ASSERT_TRUE(RuntimeNavMeshBuilder::WriteTileData(p, blob));
    const NavMeshHeader& h = HeaderOf(blob);
    // Four detail vertices minus the three polygon corners leave one to store.
    EXPECT_EQ(h.detailVertexCount, 1);
    EXPECT_EQ(h.detailTriangleCount, 3);
    EXPECT_EQ(blob.Size(), size_t(72 + 12 * 3 + 76 + 12 + 8 * 3));
    const NavMeshTileSections s = GetNavMeshTileSections(blob.Data());
    EXPECT_EQ(s.detailMeshes[0].vertexCount, 1);
    EXPECT_EQ(s.detailVertices[0], Vector3f(0.25f, 12, 0.25f));
    EXPECT_EQ(s.detailTriangles[2].edgeFlags, 4);
    // The leaf's height range reaches the inner vertex: ceil(12 - 10) / 0.5.
    EXPECT_EQ(s.boundsNodes[0].index, 0);
    EXPECT_EQ(s.boundsNodes[0].min[1], 0);
    EXPECT_EQ(s.boundsNodes[0].max[1], 4);
    EXPECT_EQ(s.boundsNodes[0].max[0], 2);
}

TEST(TileDataWriterTest, InputTheBlobCannotHoldIsRefused)
{
    const TileFixture t = QuadAndTriangle();
    // Large enough to back the 65535-vertex case, so a writer that did read the vertices would
    // stay inside the array.
    std::vector<uint16_t> manyVertices(65535 * 3, 0);
    const struct
    {
        const char* name;
        void (*change)(TileWriteParams&, const uint16_t*);
        bool logged;
    } cases[] = {
        {"seven vertices a polygon", [](TileWriteParams& p, const uint16_t*) { p.maxVerticesPerPolygon = 7; }, false},
        {"no vertices", [](TileWriteParams& p, const uint16_t*) { p.vertexCount = 0; }, false},
        {"no polygons", [](TileWriteParams& p, const uint16_t*) { p.polygonCount = 0; }, false},
        {"65535 vertices",
         [](TileWriteParams& p, const uint16_t* many)
         {
             p.vertices = many;
             p.vertexCount = 65535;
         },
         true},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        TileWriteParams p = t.Params();
        c.change(p, manyVertices.data());
        DynamicArray<uint8_t> blob(kMemTest);
        // A byte placed beforehand shows that a refused write leaves the caller's blob as it was.
        blob.PushBack(7);
        EXPECT_FALSE(RuntimeNavMeshBuilder::WriteTileData(p, blob)) << c.name;
        EXPECT_EQ(blob.Size(), 1u) << c.name;
        EXPECT_EQ(log.Messages().size(), c.logged ? 1u : 0u) << c.name;
    }
}

TEST(TileDataWriterTest, EmptyTileIsAHeaderOfItsPlace)
{
    DynamicArray<uint8_t> blob(kMemTest);
    // A negative tile coordinate checks that the sign survives the round trip.
    RuntimeNavMeshBuilder::WriteEmptyTile(blob, -1, 4, 9);
    ASSERT_EQ(blob.Size(), 72u);
    const NavMeshHeader& h = HeaderOf(blob);
    EXPECT_EQ(h.magic, kNavMeshMagic);
    EXPECT_EQ(h.version, kNavMeshVersion);
    EXPECT_EQ(h.tileX, -1);
    EXPECT_EQ(h.tileY, 4);
    EXPECT_EQ(h.agentTypeId, 9);
    EXPECT_EQ(h.polygonCount, 0);
    EXPECT_EQ(h.boundsQuantization, 0.0f);
}
} // namespace
