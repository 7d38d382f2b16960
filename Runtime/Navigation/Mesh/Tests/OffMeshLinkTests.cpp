/*
 * Checks how off-mesh links attach to the polygons under their ends and let go of them again.
 * Connections are read in two directions: links leaving a polygon towards the off-mesh link decide
 * where it can be entered, and links leaving the off-mesh link show which polygons it reaches. The
 * tests vary height, direction, area and width, and remove tiles or links to see that both
 * directions stay in step. Most of them use the two tiles of Islands, which only such a link can
 * join.
 */
#include "Runtime/Navigation/Mesh/Tests/NavMeshTestSupport.h"

namespace
{
// Counts the links that leave polygon and lead to link, so 0 means that the link cannot be entered
// from there.
int LinksInto(const TiledNavMesh& mesh, PolygonRef polygon, PolygonRef link)
{
    int count = 0;
    for (const NavMeshLink* l = mesh.GetFirstLink(polygon); l != nullptr; l = mesh.GetNextLink(l))
        count += l->target == link ? 1 : 0;
    return count;
}

// Counts the links that leave ref. For an off-mesh link that is one for each polygon its ends
// connect to.
int LinkCount(const TiledNavMesh& mesh, PolygonRef ref)
{
    int count = 0;
    for (const NavMeshLink* l = mesh.GetFirstLink(ref); l != nullptr; l = mesh.GetNextLink(l))
        ++count;
    return count;
}

} // namespace

TEST(OffMeshLinkTest, APointLinkConnectsWithinTheClimbOnly)
{
    // The start floats 0.3 above the floor: within a climb of 0.4, out of reach for 0.2. The other
    // end lies on the floor and connects both times.
    for (auto [climb, connected] : {std::pair{0.4f, true}, std::pair{0.2f, false}})
    {
        SCOPED_TRACE(climb);
        Islands islands;
        const PolygonRef link = islands.t.mesh.AddOffMeshLink(islands.Link(0.3f), 0.5f, climb);
        // The link is created even if an end finds no polygon; that end then holds a null
        // reference.
        ASSERT_NE(link, 0u);
        const OffMeshLinkSlot* slot = islands.t.mesh.GetOffMeshLink(link);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->ends[0].connectedRef, connected ? islands.a : 0u);
        EXPECT_EQ(slot->ends[1].connectedRef, islands.b);
        // A connected end is moved onto its polygon, so y goes from 0.3 to 0.
        if (connected)
            ExpectNear(slot->ends[0].segmentStart, Vector3f(9.5f, 0, 5));
    }
}

TEST(OffMeshLinkTest, RemovingTheTileUnderOneEndClearsItAndAddingItBackReconnectsOnlyIt)
{
    Islands islands;
    TiledNavMesh& mesh = islands.t.mesh;
    OffMeshLinkParams params = islands.Link();
    // With direction 1 the link can be entered at both ends, so both polygons need a link towards
    // it once connected.
    params.direction = 1;
    const PolygonRef link = mesh.AddOffMeshLink(params, 0.5f, 0.4f);
    ASSERT_EQ(LinkCount(mesh, link), 2);
    ASSERT_EQ(mesh.RemoveTile(islands.b, islands.surface, nullptr, nullptr), kStatusSuccess);
    const OffMeshLinkSlot* slot = mesh.GetOffMeshLink(link);
    EXPECT_EQ(slot->ends[0].connectedRef, islands.a);
    EXPECT_EQ(slot->ends[1].connectedRef, 0u);
    EXPECT_EQ(LinkCount(mesh, link), 1);
    EXPECT_EQ(LinksInto(mesh, islands.a, link), 1);

    const PolygonRef b = islands.t.AddOrFail(GridTileAt(2, 0, 1, 1, 10.0f), islands.surface);
    slot = mesh.GetOffMeshLink(link);
    // The new tile's own reference is expected here, not the one held in islands.b from before the
    // removal.
    EXPECT_EQ(slot->ends[1].connectedRef, b);
    EXPECT_EQ(LinkCount(mesh, link), 2);
    // Still 1: reconnecting the other end must not add a second link at the end that stayed
    // connected.
    EXPECT_EQ(LinksInto(mesh, islands.a, link), 1);
    EXPECT_EQ(LinksInto(mesh, b, link), 1);
}

TEST(OffMeshLinkTest, OneWayLinksAreEnteredOnlyAtEndZero)
{
    for (auto [direction, intoB] : {std::pair{uint8_t(0), 0}, std::pair{uint8_t(1), 1}})
    {
        Islands islands;
        OffMeshLinkParams params = islands.Link();
        params.direction = direction;
        const PolygonRef link = islands.t.mesh.AddOffMeshLink(params, 0.5f, 0.4f);
        // The off-mesh link leads to both polygons in either case. One-way travel comes from the
        // link that is absent on b's side.
        EXPECT_EQ(LinkCount(islands.t.mesh, link), 2);
        EXPECT_EQ(LinksInto(islands.t.mesh, islands.a, link), 1);
        EXPECT_EQ(LinksInto(islands.t.mesh, islands.b, link), intoB);
    }
}

TEST(OffMeshLinkTest, LinksAreRefusedForAreasOutsideTheCostTableAndStaleReferencesFail)
{
    Islands islands;
    TiledNavMesh& mesh = islands.t.mesh;
    OffMeshLinkParams params = islands.Link();
    params.area = 32;
    // Area 32 is the first one refused and 31 the last one accepted.
    EXPECT_EQ(mesh.AddOffMeshLink(params, 0.5f, 0.4f), 0u);
    params.area = 31;
    // Read after the refused call, so the difference of 1 below belongs to the successful one
    // alone.
    const int32_t version = mesh.GetLinkVersion();
    const PolygonRef link = mesh.AddOffMeshLink(params, 0.5f, 0.4f);
    ASSERT_NE(link, 0u);
    EXPECT_EQ(mesh.GetLinkVersion(), version + 1);
    EXPECT_EQ(mesh.SetOffMeshLinkCostOverride(link, -5.0f), kStatusSuccess);
    // The negative override of -5 is stored as -1.
    EXPECT_EQ(mesh.GetOffMeshLink(link)->costOverride, -1.0f);
    ASSERT_EQ(mesh.RemoveOffMeshLink(link), kStatusSuccess);
    EXPECT_EQ(LinksInto(mesh, islands.a, link), 0);
    EXPECT_EQ(mesh.RemoveOffMeshLink(link), 0x80000008u);
    const PolygonRef again = mesh.AddOffMeshLink(params, 0.5f, 0.4f);
    // The freed slot is used again, yet the reference differs. That is how the old reference can
    // be told apart and rejected below.
    EXPECT_EQ(DecodePolygonRef(again).polygonIndex, DecodePolygonRef(link).polygonIndex);
    EXPECT_NE(again, link);
    EXPECT_EQ(mesh.GetOffMeshLink(link), nullptr);
    EXPECT_EQ(mesh.SetOffMeshLinkFlags(link, 1), 0x80000008u);
}

TEST(OffMeshLinkTest, AWideLinkConnectsToEveryPolygonItsEndsCross)
{
    TestNavMesh t;
    const int32_t surface = t.CreateSurface();
    const PolygonRef a = t.AddOrFail(GridTileAt(0, 0, 1, 2, 5.0f), surface);
    const PolygonRef b = t.AddOrFail(GridTileAt(2, 0, 1, 1, 10.0f), surface);
    OffMeshLinkParams params;
    params.start = Vector3f(2.5f, 0, 5);
    params.end = Vector3f(25, 0, 5);
    // The link runs along x, so its width lies along z: each end spans z = 3 to 7, and at the
    // start the quads meet at z = 5.
    params.width = 4.0f;
    const PolygonRef link = t.mesh.AddOffMeshLink(params, 0.5f, 0.4f);
    // End 0's segment spans both quads of tile 0, each half of it.
    EXPECT_EQ(LinksInto(t.mesh, a | 0, link), 1);
    EXPECT_EQ(LinksInto(t.mesh, a | 1, link), 1);
    // Two polygons at the start and one at the end.
    EXPECT_EQ(LinkCount(t.mesh, link), 3);
    for (const NavMeshLink* l = t.mesh.GetFirstLink(link); l != nullptr; l = t.mesh.GetNextLink(l))
    {
        if (l->target == b)
            EXPECT_EQ(std::pair(int(l->portionMin), int(l->portionMax)), std::pair(0, 255));
        else
        {
            // Halves of the segment: 0..127 and 127..255.
            EXPECT_EQ(l->portionMin == 0 ? l->portionMax : l->portionMin, 127);
        }
    }
}
