/*
 * Builds a small blob of three triangles, damages or byte-swaps its raw bytes, and checks the
 * status the mesh answers with and what it holds afterwards. HeaderOf and PolygonOf overlay
 * structs on those bytes, so they work only while the header is in native byte order. Other tests
 * look at the links made inside one tile, at the bit layout of polygon references and at how a
 * removed tile gives its links back.
 */
#include <cstring>
#include <functional>

#include "Runtime/Navigation/Mesh/Tests/NavMeshTestSupport.h"

namespace
{
// Three triangles side by side over x in [0, 3], no portals.
TileBlobDescription ThreeTriangles()
{
    TileBlobDescription d;
    // Six vertices, so 6 is the first index out of range, which a case below uses.
    d.vertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {2, 0, 1}, {2, 0, 0}};
    // Polygons a and b share the edge between vertices 1 and 3, b and c the one between 2 and 3,
    // so b is the middle one with two neighbours.
    TileBlobPolygon a, b, c;
    a.vertices = {0, 1, 3};
    b.vertices = {1, 2, 3};
    c.vertices = {3, 2, 4};
    d.polygons = {a, b, c};
    return d;
}

NavMeshHeader& HeaderOf(std::vector<uint8_t>& blob)
{
    // The reference points into the vector's own bytes, so it must not be kept across a call that
    // resizes the blob.
    return *reinterpret_cast<NavMeshHeader*>(blob.data());
}

NavMeshPolygon& PolygonOf(std::vector<uint8_t>& blob, int index)
{
    const NavMeshHeader& h = HeaderOf(blob);
    // Polygons follow the 72 header bytes and 12 bytes per vertex: with 6 vertices they start at
    // byte 144.
    return reinterpret_cast<NavMeshPolygon*>(blob.data() + 72 + 12 * h.vertexCount)[index];
}

struct CountPolygons : PolygonQueryCallback
{
    int count = 0;
    // Matches arrive in batches, so the counts are added up rather than stored.
    void Process(const NavMeshTile*, const NavMeshPolygon* const*, const PolygonRef*, int n) override { count += n; }
};
} // namespace

TEST(NavMeshTileDataTest, AddTileRefusesBadBlobsWithTheirStatusAndKeepsNothing)
{
    using Mutation = std::function<void(std::vector<uint8_t>&)>;
    struct Case
    {
        const char* name;
        Mutation mutate;
        // Added to the size passed to AddTile, not to the vector, so a blob can be announced one
        // byte short while its memory stays whole.
        int sizeChange;
        uint32_t expected;
    };
    // The top bit of each expected status marks failure. The low bits tell the reasons apart: 1
    // for the magic, 2 for the version, 8 for a value or index out of range, and none for a size
    // or count that does not fit.
    const Case cases[] = {
        {"wrong magic", [](std::vector<uint8_t>& b) { HeaderOf(b).magic = 0x56414E44u; }, 0, 0x80000001u},
        {"version 15", [](std::vector<uint8_t>& b) { HeaderOf(b).version = 15; }, 0, 0x80000002u},
        {"one byte too long", [](std::vector<uint8_t>& b) { b.push_back(0); }, 0, 0x80000000u},
        {"one byte too short", [](std::vector<uint8_t>&) {}, -1, 0x80000000u},
        {"negative count", [](std::vector<uint8_t>& b) { HeaderOf(b).detailVertexCount = -1; }, 0, 0x80000000u},
        {"seven vertices", [](std::vector<uint8_t>& b) { PolygonOf(b, 0).vertexCount = 7; }, 0, 0x80000008u},
        {"two vertices", [](std::vector<uint8_t>& b) { PolygonOf(b, 0).vertexCount = 2; }, 0, 0x80000008u},
        {"vertex index = vertexCount", [](std::vector<uint8_t>& b) { PolygonOf(b, 1).vertices[2] = 6; }, 0,
         0x80000008u},
        {"neighbour 40 of 3 polygons", [](std::vector<uint8_t>& b) { PolygonOf(b, 2).neighbours[1] = 40; }, 0,
         0x80000008u},
        {"portal side 3", [](std::vector<uint8_t>& b) { PolygonOf(b, 2).neighbours[1] = 0x8003; }, 0, 0x80000008u},
        {"area 32", [](std::vector<uint8_t>& b) { PolygonOf(b, 0).area = 32; }, 0, 0x80000008u},
        {"detail triangle vertex outside its polygon",
         [](std::vector<uint8_t>& b)
         {
             NavMeshHeader& h = HeaderOf(b);
             auto* triangles = reinterpret_cast<NavMeshDetailTriangle*>(b.data() + 72 + 12 * h.vertexCount +
                                                                        32 * h.polygonCount + 12 * h.detailMeshCount);
             // Polygon 0 is a triangle with corners 0 to 2, so 3 would name a detail vertex, and
             // this polygon describes none.
             triangles[0].vertices[2] = 3;
         },
         0, 0x80000008u},
        {"detail triangles past their section",
         [](std::vector<uint8_t>& b)
         {
             NavMeshHeader& h = HeaderOf(b);
             auto* meshes =
                 reinterpret_cast<NavMeshDetailMesh*>(b.data() + 72 + 12 * h.vertexCount + 32 * h.polygonCount);
             meshes[2].triangleBase = 3;
         },
         0, 0x80000008u},
        {"bounds leaf past the polygons",
         [](std::vector<uint8_t>& b)
         {
             NavMeshHeader& h = HeaderOf(b);
             // The bounds nodes are the last section, so they are found by counting back from the
             // end of the blob.
             auto* nodes = reinterpret_cast<NavMeshBoundsNode*>(b.data() + b.size() - 16 * h.boundsNodeCount);
             for (int i = 0; i < h.boundsNodeCount; ++i)
                 if (nodes[i].index >= 0)
                     nodes[i].index = 3;
         },
         0, 0x80000008u},
        {"bounds escape past the tree",
         [](std::vector<uint8_t>& b)
         {
             NavMeshHeader& h = HeaderOf(b);
             auto* nodes = reinterpret_cast<NavMeshBoundsNode*>(b.data() + b.size() - 16 * h.boundsNodeCount);
             // A negative index is the number of nodes to skip when a box misses: -7 at the root
             // would lead to node 7 of a tree with 6.
             nodes[0].index = -7;
         },
         0, 0x80000008u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh mesh for each case, so that nothing left by an earlier one can affect the
        // checks.
        TestNavMesh t;
        std::vector<uint8_t> blob = WriteTileBlob(ThreeTriangles());
        ASSERT_EQ(HeaderOf(blob).boundsNodeCount, 6);
        c.mutate(blob);
        // Starts non-zero, so the 0 expected below proves that AddTile wrote the output even
        // though it refused the blob.
        PolygonRef ref = 123;
        EXPECT_EQ(t.mesh.AddTile(blob.data(), int32_t(blob.size()) + c.sizeChange, 0, 7, &ref), c.expected);
        EXPECT_EQ(ref, 0u);
        // AddTile creates an unknown surface on demand, so a count of 0 shows that it refused the
        // blob before reaching that step.
        EXPECT_EQ(t.mesh.GetSurfaceCount(), 0u);
        // The tile pool may already have grown, as it does so before the index check; its slots
        // must still be empty.
        for (int i = 0; i < t.mesh.GetTileCapacity(); ++i)
            EXPECT_EQ(t.mesh.GetTile(i)->header, nullptr);
        CountPolygons count;
        t.mesh.QueryPolygons(-1, Vector3f(1, 0, 0.5f), Vector3f(5, 5, 5), count);
        EXPECT_EQ(count.count, 0);
        EXPECT_EQ(t.mesh.GetLinkCapacity(), 0);
    }
}

TEST(NavMeshTileDataTest, UntouchedBlobIsAcceptedWithItsInternalLinks)
{
    TestNavMesh t;
    const PolygonRef base = t.AddOrFail(ThreeTriangles(), t.CreateSurface());
    ASSERT_NE(base, 0u);
    // Triangle 1 shares edges with 0 (edge 2) and 2 (edge 1); its list is in ascending edge order.
    const NavMeshLink* link = t.mesh.GetFirstLink(base | 1);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->target, base | 2);
    EXPECT_EQ(link->edge, 1);
    EXPECT_EQ(link->side, 255);
    link = t.mesh.GetNextLink(link);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->target, base | 0);
    EXPECT_EQ(link->edge, 2);
    // Edge 0 lies on the outside and has no neighbour, so the list ends after two links.
    EXPECT_EQ(t.mesh.GetNextLink(link), nullptr);
}

TEST(NavMeshTileDataTest, PolygonReferencesEncodeTheirFieldsAndSaltsSkipZero)
{
    const PolygonRef ref = EncodePolygonRef(0xABCD, 0x1234567, 0x89);
    // From the top: 16 bits of salt, 28 of tile index, 4 of kind and 16 of polygon index.
    EXPECT_EQ(ref, 0xABCD123456700089ull);
    const DecodedPolygonRef d = DecodePolygonRef(ref);
    EXPECT_EQ(d.salt, 0xABCDu);
    EXPECT_EQ(d.tileIndex, 0x1234567u);
    EXPECT_EQ(d.polygonIndex, 0x89u);
    EXPECT_EQ(d.kind, 0u);
    const PolygonRef link = EncodeOffMeshLinkRef(3, 9);
    EXPECT_EQ(link, (PolygonRef(3) << 48) | (PolygonRef(0xFFFFFFF) << 20) | (1u << 16) | 9u);
    EXPECT_EQ(DecodePolygonRef(link).kind, 1u);
    EXPECT_EQ(NextSalt(1), 2u);
    // The salt wraps from 65535 to 1. With salt 0, polygon 0 of tile 0 would encode as 0, the
    // value that means no reference.
    EXPECT_EQ(NextSalt(65535), 1u);
}

TEST(NavMeshTileDataTest, SwappingTheHeaderTwiceGivesTheSameBytesAndTheSectionsSwapUnderANativeHeader)
{
    const std::vector<uint8_t> original = WriteTileBlob(ThreeTriangles());
    std::vector<uint8_t> blob = original;
    ASSERT_TRUE(NavMeshHeaderSwapEndian(blob.data()));
    EXPECT_EQ(blob[0], 0x44); // "DNAV" in file order once swapped
    // A swapped header is refused by the section swap and by AddTile until swapped back.
    EXPECT_FALSE(NavMeshDataSwapEndian(blob.data(), blob.size()));
    TestNavMesh t;
    EXPECT_EQ(t.mesh.AddTile(blob.data(), int32_t(blob.size()), 0, 1, nullptr), 0x80000001u);
    ASSERT_TRUE(NavMeshHeaderSwapEndian(blob.data()));
    EXPECT_EQ(blob, original);

    // A size that does not match is refused before any byte changes, which the comparison after it
    // confirms.
    EXPECT_FALSE(NavMeshDataSwapEndian(blob.data(), blob.size() - 1));
    EXPECT_EQ(blob, original);
    ASSERT_TRUE(NavMeshDataSwapEndian(blob.data(), blob.size()));
    EXPECT_NE(blob, original);
    // The first vertex's y (0.0f) stays; the first polygon's first index 0 stays, its second (1) swaps.
    EXPECT_EQ(PolygonOf(blob, 0).vertices[1], 0x0100);
    // Finding the polygon still works here because the section swap leaves the header, and with it
    // vertexCount, in native order.
    EXPECT_EQ(PolygonOf(blob, 0).vertexCount, 3);
    ASSERT_TRUE(NavMeshDataSwapEndian(blob.data(), blob.size()));
    EXPECT_EQ(blob, original);
    std::vector<uint8_t> bad = original;
    bad[0] = 0;
    EXPECT_FALSE(NavMeshHeaderSwapEndian(bad.data()));
}

TEST(NavMeshTileDataTest, APolygonNamingItselfAsNeighbourGetsNoLinkAndItsTileRemovesCleanly)
{
    TestNavMesh t;
    TileBlobDescription d = ThreeTriangles();
    // Codes are the polygon index plus one, with 0 for no neighbour: here polygon 0 itself,
    // nothing, and polygon 1.
    d.polygons[0].neighbours = {1, 0, 2}; // edge 0 names polygon 0 itself
    const int32_t surface = t.CreateSurface();
    const PolygonRef base = t.AddOrFail(d, surface);
    for (const NavMeshLink* link = t.mesh.GetFirstLink(base); link != nullptr; link = t.mesh.GetNextLink(link))
        EXPECT_NE(link->target, base);
    ASSERT_EQ(t.mesh.RemoveTile(base, surface, nullptr, nullptr), kStatusSuccess);
    // The freed links are whole again: a new tile links as before.
    const PolygonRef again = t.AddOrFail(ThreeTriangles(), surface);
    // Polygon 1 of the new tile has links again, drawn from a pool that took back those of the
    // removed tile.
    EXPECT_NE(t.mesh.GetFirstLink(again | 1), nullptr);
}
