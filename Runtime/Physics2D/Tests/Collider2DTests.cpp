/*
 * Checks 2D colliders from the outside: each test sets sizes, points, materials or density through
 * the setters and then reads back the Box2D fixtures, hit tests, body mass and log lines. The
 * derived fixture works on worlds and objects supplied by Physics2DTest and adds helpers that turn
 * a fixture into vertices and vertices into an area. Setters are expected to rebuild shapes at
 * once, so most tests never step the world; only the contact and resting tests call Step. Many
 * expected values rest on the default 1 by 1 box and the 0.5 circle radius.
 */
#include <cmath>
#include <limits>

#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Physics2D/Box2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Rendering/Renderers/SpriteRenderer.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

namespace
{
// NaN compares false with every number, so a plain range check can let it through; the tests use
// it to prove that setters check for finite values.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class Collider2DTest : public Physics2DTest
{
protected:
    // Puts the collider on a game object of its own with no Rigidbody2D, so its fixtures go to the
    // shared ground body. Tests that need a moving collider use MakeBody and Add instead.
    template <class T> T& MakeCollider(const char* name, const Vector3f& position = Vector3f())
    {
        return Add<T>(Make(name, position));
    }
    // The vertex count depends on the shape: a circle gives one point, its centre, an edge segment
    // gives two, and a polygon gives three to eight. Eight is also the size of the buffer.
    static std::vector<Vector2f> Vertices(b2Fixture* fixture)
    {
        Vector2f points[8];
        int count = Physics2DBox2D::GetFixtureVertices(fixture, points, 8);
        return std::vector<Vector2f>(points, points + count);
    }
    // Shoelace sum, with the modulo joining the last vertex to the first. The result is signed:
    // counter-clockwise polygons are positive, clockwise ones negative. For (0,0), (1,0), (1,1),
    // (0,1) the terms are 0, 0.5, 0.5 and 0, giving 1. One or two points give 0.
    static float Area(const std::vector<Vector2f>& polygon)
    {
        float area = 0.0f;
        for (size_t i = 0; i < polygon.size(); ++i)
        {
            const Vector2f& a = polygon[i];
            const Vector2f& b = polygon[(i + 1) % polygon.size()];
            area += 0.5f * (a.x * b.y - a.y * b.x);
        }
        return area;
    }
};

TEST_F(Collider2DTest, BoxCornersCloserThanTheThresholdBuildNothing)
{
    struct Case
    {
        // One short side is enough to drop the shape: 0.04 by 1 builds nothing while 0.06 by 1
        // builds, so the limit lies between those widths.
        Vector2f size;
        int shapes;
    } cases[] = {{{0.04f, 1.0f}, 0}, {{0.06f, 1.0f}, 1}, {{0.0001f, 0.0001f}, 0}, {{2.0f, 3.0f}, 1}};
    for (const Case& c : cases)
    {
        BoxCollider2D& box = MakeCollider<BoxCollider2D>("Box");
        box.SetSize(c.size);
        EXPECT_EQ(box.GetShapeCount(), c.shapes) << c.size.x;
        // A box that is too small is not an error: the state stays 0 even with no shape, unlike
        // the thin capsule and the collapsed edge below, which report 1.
        EXPECT_EQ(box.GetErrorState(), 0) << c.size.x;
    }
}

TEST_F(Collider2DTest, ABoxWithoutABodyHangsOnTheGroundInWorldSpace)
{
    // The offset moves the centre from (3, 1) to (4, 1), so the unit box covers x 3.5 to 4.5 and y
    // 0.5 to 1.5. That puts (4.4, 1.4) inside and the object's own position outside.
    BoxCollider2D& box = MakeCollider<BoxCollider2D>("Box", Vector3f(3.0f, 1.0f, 0.0f));
    box.SetOffset(Vector2f(1.0f, 0.0f));
    ASSERT_EQ(box.GetShapeCount(), 1);
    EXPECT_EQ(box.GetFixtureBody(), GetPhysics2DGroundBody());
    EXPECT_TRUE(box.OverlapPoint(Vector2f(4.4f, 1.4f)));
    EXPECT_FALSE(box.OverlapPoint(Vector2f(3.0f, 1.0f)));
    const AABB bounds = box.GetBounds();
    EXPECT_NEAR(bounds.m_Center.x, 4.0f, 1e-5f);
    // The extent gets a wider tolerance than the centre because Box2D polygons carry a thin skin
    // that can enlarge their bounds.
    EXPECT_NEAR(bounds.m_Extent.x, 0.5f, 0.02f);
    // A body added to the parent later takes the box over.
    GameObject& child = Make("Child", Vector3f(0.0f, 2.0f, 0.0f));
    BoxCollider2D& inner = Add<BoxCollider2D>(child);
    Rigidbody2D& parentBody = MakeBody("Parent", Vector3f(0.0f, 0.0f, 0.0f));
    child.FindComponent<Transform>()->SetParent(parentBody.GetTransform(), true);
    // A Box2D fixture belongs to one body for its whole life, so changing body means new fixtures.
    // Fixture pointers taken before a parent change must not be kept.
    EXPECT_EQ(inner.GetFixtureBody(), parentBody.GetBody());
    EXPECT_EQ(inner.GetAttachedRigidbody(false), &parentBody);
    // The body's removal hands the box back to the ground.
    parentBody.DestroyBody(1);
    // Only the Box2D body is gone; the Rigidbody2D component still exists. The shape count of 1
    // shows that the box was built again on the ground and not just dropped with the body.
    EXPECT_EQ(inner.GetFixtureBody(), GetPhysics2DGroundBody());
    EXPECT_EQ(inner.GetShapeCount(), 1);
}

TEST_F(Collider2DTest, CircleRadiusFollowsTheLargestScaleAxis)
{
    CircleCollider2D& circle = MakeCollider<CircleCollider2D>("Circle");
    // The sign of the scale is ignored and the larger magnitude wins: 3 times 0.25 gives 0.75,
    // where using x would give 0.5.
    circle.GetTransform()->SetLocalScale(Vector3f(2.0f, -3.0f, 1.0f));
    circle.SetRadius(0.25f);
    ASSERT_EQ(circle.GetShapeCount(), 1);
    EXPECT_NEAR(Physics2DBox2D::GetFixtureRadius(circle.GetFixtures()[0]), 0.75f, 1e-6f);
    circle.SetRadius(0.0f);
    // A radius of zero is raised to the minimum and not refused, so the getter returns a value the
    // caller never passed.
    EXPECT_EQ(circle.GetRadius(), 0.0001f);
}

TEST_F(Collider2DTest, CapsuleShapes)
{
    // Wider than tall: a circle of radius 1 centred at the offset.
    CapsuleCollider2D& wide = MakeCollider<CapsuleCollider2D>("Wide");
    wide.SetOffset(Vector2f(1.0f, 2.0f));
    // The radius is half the width, 2 / 2 = 1, which already exceeds the half height of 0.5, so no
    // straight part is left between the caps.
    wide.SetSize(Vector2f(2.0f, 1.0f));
    ASSERT_EQ(wide.GetShapeCount(), 1);
    ASSERT_EQ(wide.GetFixtures().Size(), 1u);
    EXPECT_NEAR(Physics2DBox2D::GetFixtureRadius(wide.GetFixtures()[0]), 1.0f, 1e-5f);
    std::vector<Vector2f> centre = Vertices(wide.GetFixtures()[0]);
    ASSERT_EQ(centre.size(), 1u);
    EXPECT_NEAR(centre[0].x, 1.0f, 1e-5f);
    EXPECT_NEAR(centre[0].y, 2.0f, 1e-4f);
    // Too thin: error state 1 and no shape.
    CapsuleCollider2D& thin = MakeCollider<CapsuleCollider2D>("Thin");
    thin.SetSize(Vector2f(0.004f, 1.0f));
    EXPECT_EQ(thin.GetShapeCount(), 0);
    EXPECT_EQ(thin.GetErrorState(), 1);
    // A proper capsule is one logical shape over three fixtures, with the
    // mass of the rounded segment.
    Rigidbody2D& body = MakeBody("Pill");
    // Auto-mass is on before the collider arrives, and neither SetMass nor Step is called, so the
    // mass read below has to come from adding and resizing the collider.
    body.SetUseAutoMass(true);
    CapsuleCollider2D& pill = Add<CapsuleCollider2D>(*body.GetGameObject());
    pill.SetSize(Vector2f(1.0f, 3.0f));
    EXPECT_EQ(pill.GetShapeCount(), 1);
    EXPECT_EQ(pill.GetFixtures().Size(), 3u);
    // Width 1 gives a radius of 0.5 and a straight part of 3 - 1 = 2. The area is 1 * 2 plus two
    // half circles, pi * 0.25, about 2.785, at density 1.
    const float expected = 1.0f * 2.0f + 3.14159265f * 0.25f;
    EXPECT_NEAR(body.GetMass(), expected, 1e-3f);
    // The top cap is centred at (0, 1) with radius 0.5. The first point is 0.4 away and inside;
    // the second is about 0.64 away, so it misses although it lies within the 1 by 3 rectangle.
    EXPECT_TRUE(pill.OverlapPoint(Vector2f(0.0f, 1.4f)));
    EXPECT_FALSE(pill.OverlapPoint(Vector2f(0.45f, 1.45f)));
}

TEST_F(Collider2DTest, EdgePointsWeldAndRefuse)
{
    EdgeCollider2D& edge = MakeCollider<EdgeCollider2D>("Edge");
    const Vector2f welded[] = {{0.0f, 0.0f}, {0.001f, 0.0f}, {1.0f, 0.0f}};
    ASSERT_TRUE(edge.SetPoints(welded, 3));
    // Welding affects only the fixtures: the collider keeps all three points as given, while the
    // near pair collapses onto the first, leaving one segment from 0 to 1.
    EXPECT_EQ(edge.GetPointCount(), 3);
    ASSERT_EQ(edge.GetShapeCount(), 1);
    ASSERT_EQ(edge.GetFixtures().Size(), 1u);
    std::vector<Vector2f> ends = Vertices(edge.GetFixtures()[0]);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].x, 0.0f);
    EXPECT_EQ(ends[1].x, 1.0f);

    const Vector2f tooClose[] = {{0.0f, 0.0f}, {0.001f, 0.0f}};
    // SetPoints returns true because the points were accepted and stored. Whether a shape could be
    // built is told only by the shape count and the error state.
    ASSERT_TRUE(edge.SetPoints(tooClose, 2));
    EXPECT_EQ(edge.GetShapeCount(), 0);
    EXPECT_EQ(edge.GetErrorState(), 1);

    LogCapture log;
    const Vector2f one[] = {{5.0f, 5.0f}};
    // One point cannot form an edge, so the call logs and leaves the previous two points in place,
    // as the exact comparison with 0.001 confirms.
    edge.AssignPoints(one, 1);
    EXPECT_EQ(log.Count("Invalid points assigned to 2D edge collider."), 1u);
    EXPECT_EQ(edge.GetPointCount(), 2);
    EXPECT_EQ(edge.GetPoints()[1].x, 0.001f);
}

TEST_F(Collider2DTest, AConcavePolygonBecomesConvexPiecesCoveringIt)
{
    // A comb of 12 vertices: three teeth on a base.
    const Vector2f comb[] = {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1},
                             {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
    PathCollection2D paths;
    paths.SetPoints(comb, 12);
    PolygonCollider2D& polygon = MakeCollider<PolygonCollider2D>("Comb");
    polygon.SetPoints(paths);
    ASSERT_GT(polygon.GetShapeCount(), 1);
    EXPECT_EQ(polygon.GetErrorState(), 0);
    float area = 0.0f;
    for (size_t i = 0; i < polygon.GetFixtures().Size(); ++i)
    {
        std::vector<Vector2f> piece = Vertices(polygon.GetFixtures()[i]);
        // Box2D polygons need at least three vertices and by default hold at most eight, so a
        // decomposition must stay within both limits.
        EXPECT_GE(piece.size(), 3u);
        EXPECT_LE(piece.size(), 8u);
        area += Area(piece);
    }
    // The base is 5 by 1 and the three teeth are 1 by 2 each, so the pieces must add up to 11.
    // Overlapping pieces would exceed it and gaps would fall short; clockwise pieces would
    // subtract.
    EXPECT_NEAR(area, 5.0f * 1.0f + 3.0f * 2.0f, 1e-3f);
    // These points lie in the first tooth, the base and the third tooth. The next group lies in
    // the two gaps between the teeth and to the right of the comb, where a convex hull would
    // wrongly fill the gaps.
    for (const Vector2f& inside : {Vector2f(0.5f, 2.5f), Vector2f(2.5f, 0.5f), Vector2f(4.5f, 2.9f)})
        EXPECT_TRUE(polygon.OverlapPoint(inside)) << inside.x << "," << inside.y;
    for (const Vector2f& outside : {Vector2f(1.5f, 2.0f), Vector2f(3.5f, 2.5f), Vector2f(6.0f, 1.0f)})
        EXPECT_FALSE(polygon.OverlapPoint(outside)) << outside.x << "," << outside.y;
    // Without a usable path: error state 1.
    PathCollection2D none;
    none.SetPathCount(0);
    polygon.SetPoints(none);
    // The pieces of the comb must be gone too: a failed build leaves no earlier shapes behind.
    EXPECT_EQ(polygon.GetShapeCount(), 0);
    EXPECT_EQ(polygon.GetErrorState(), 1);
}

TEST_F(Collider2DTest, ASelfCrossingPathKeepsOnlyItsOddCoveredArea)
{
    // Two squares in one path that overlap in a unit square: the overlap is
    // covered twice and is left out.
    const Vector2f path[] = {{0, 0}, {2, 0}, {2, 2}, {1, 2}, {1, 1}, {3, 1}, {3, 3}, {0, 3}};
    PathCollection2D paths;
    paths.SetPoints(path, 8);
    PolygonCollider2D& polygon = MakeCollider<PolygonCollider2D>("Crossing");
    polygon.SetPoints(paths);
    ASSERT_GT(polygon.GetShapeCount(), 0);
    EXPECT_TRUE(polygon.OverlapPoint(Vector2f(0.5f, 0.5f)));
    // A ray to the right from (1.5, 1.5) crosses the sides at x = 2 and x = 3, an even count, so
    // the point is outside. Both sides run upwards, so a non-zero winding rule would have filled
    // it.
    EXPECT_FALSE(polygon.OverlapPoint(Vector2f(1.5f, 1.5f)));
}

TEST_F(Collider2DTest, MaterialResolution)
{
    BoxCollider2D& box = MakeCollider<BoxCollider2D>("Plain");
    // With no material on the collider or on a body, the defaults apply: friction 0.4 and no
    // bounce.
    EXPECT_EQ(box.GetFriction(), 0.4f);
    EXPECT_EQ(box.GetBounciness(), 0.0f);

    PhysicsMaterial2D* material = Object::Produce<PhysicsMaterial2D>();
    material->Reset();
    EXPECT_EQ(material->GetFriction(), 0.4f);
    // Friction is clamped to the range 0 to 100000; out-of-range values are pulled to the nearest
    // limit and not rejected.
    material->SetFriction(-1.0f);
    EXPECT_EQ(material->GetFriction(), 0.0f);
    material->SetFriction(200000.0f);
    EXPECT_EQ(material->GetFriction(), 100000.0f);

    // The body's material reaches its colliders; the own material wins.
    Rigidbody2D& body = MakeBody("Body");
    BoxCollider2D& attached = Add<BoxCollider2D>(*body.GetGameObject());
    material->SetFriction(0.7f);
    material->SetBounciness(0.3f);
    body.SetSharedMaterial(material);
    EXPECT_NEAR(attached.GetFriction(), 0.7f, 1e-6f);
    EXPECT_NEAR(attached.GetBounciness(), 0.3f, 1e-6f);
    PhysicsMaterial2D* own = Object::Produce<PhysicsMaterial2D>();
    own->Reset();
    own->SetFriction(0.1f);
    attached.SetSharedMaterial(own);
    EXPECT_NEAR(attached.GetFriction(), 0.1f, 1e-6f);
    // Changing a material reaches nothing until it is assigned again.
    own->SetFriction(0.9f);
    EXPECT_NEAR(attached.GetFriction(), 0.1f, 1e-6f);
    // Clearing the collider's own material falls back to the body's, so friction returns to 0.7
    // and not to the 0.4 default.
    attached.SetSharedMaterial(nullptr);
    EXPECT_NEAR(attached.GetFriction(), 0.7f, 1e-6f);
    DestroyObjectInstance(own);
    DestroyObjectInstance(material);
}

TEST_F(Collider2DTest, ContactsMixFrictionAndBounciness)
{
    PhysicsMaterial2D* rough = Object::Produce<PhysicsMaterial2D>();
    rough->Reset();
    rough->SetFriction(1.0f);
    rough->SetBounciness(0.2f);
    PhysicsMaterial2D* slick = Object::Produce<PhysicsMaterial2D>();
    slick->Reset();
    slick->SetFriction(0.25f);
    slick->SetBounciness(0.7f);
    BoxCollider2D& ground = MakeCollider<BoxCollider2D>("Ground");
    ground.SetSize(Vector2f(10.0f, 1.0f));
    ground.SetSharedMaterial(rough);
    Rigidbody2D& body = MakeBody("Crate", Vector3f(0.0f, 1.0f, 0.0f));
    BoxCollider2D& crate = Add<BoxCollider2D>(*body.GetGameObject());
    crate.SetSharedMaterial(slick);
    // The crate's bottom and the ground's top both start at y = 0.5. Box2D creates contacts while
    // stepping, so without these steps there would be no contact to read.
    Step(3);
    float friction = 0.0f, restitution = 0.0f;
    ASSERT_TRUE(
        Physics2DBox2D::GetContactValues(crate.GetFixtures()[0], ground.GetFixtures()[0], friction, restitution));
    // Friction mixes as the geometric mean, sqrt(1 * 0.25) = 0.5, and restitution as the larger of
    // 0.2 and 0.7.
    EXPECT_NEAR(friction, 0.5f, 1e-6f);
    EXPECT_NEAR(restitution, 0.7f, 1e-6f);
    DestroyObjectInstance(rough);
    DestroyObjectInstance(slick);
}

TEST_F(Collider2DTest, ABallComesToRestOnAnEdge)
{
    EdgeCollider2D& floor = MakeCollider<EdgeCollider2D>("Floor");
    const Vector2f line[] = {{-5.0f, 0.0f}, {5.0f, 0.0f}};
    floor.SetPoints(line, 2);
    Rigidbody2D& ball = MakeBody("Ball", Vector3f(0.0f, 2.0f, 0.0f));
    CircleCollider2D& circle = Add<CircleCollider2D>(*ball.GetGameObject());
    EXPECT_EQ(circle.GetRadius(), 0.5f);
    Step(200);
    // The ball falls from a height of 2 and rests with its centre one radius above the line. The
    // extra 0.02 allows for the small gap Box2D leaves between resting shapes.
    EXPECT_GE(ball.GetPosition().y, 0.50f);
    EXPECT_LE(ball.GetPosition().y, 0.52f);
}

TEST_F(Collider2DTest, RefusedAssignments)
{
    CircleCollider2D& circle = MakeCollider<CircleCollider2D>("Round");
    // The capture stays open for the whole test, so each expected count covers everything logged
    // since this point.
    LogCapture log;
    circle.SetUsedByComposite(true);
    EXPECT_EQ(log.Count("CircleCollider2D.usedByComposite assign attempt for 'Round' is not valid as collider is not "
                        "capable of being composited."),
              1u);
    EXPECT_FALSE(circle.GetUsedByComposite());
    // Density needs a dynamic body with auto-mass.
    circle.SetDensity(5.0f);
    EXPECT_EQ(log.Count("Density cannot be set on the collider unless it is attached to a dynamic rigid-body that is "
                        "using auto-mass."),
              1u);
    EXPECT_EQ(circle.GetDensity(), 1.0f);
    Rigidbody2D& body = MakeBody("Dense");
    body.SetUseAutoMass(true);
    BoxCollider2D& box = Add<BoxCollider2D>(*body.GetGameObject());
    box.SetDensity(3.0f);
    // A unit box at density 3 has mass 3, which shows that an accepted density reaches the body's
    // mass at once.
    EXPECT_NEAR(body.GetMass(), 3.0f, 1e-3f);
    // Values that are not finite change nothing.
    box.SetSize(Vector2f(kNaN, 1.0f));
    box.SetOffset(Vector2f(0.0f, kNaN));
    circle.SetRadius(kNaN);
    box.SetDensity(kNaN);
    EXPECT_EQ(box.GetSize().x, 1.0f);
    EXPECT_EQ(box.GetOffset().y, 0.0f);
    EXPECT_EQ(circle.GetRadius(), 0.5f);
    EXPECT_EQ(box.GetDensity(), 3.0f);
    EXPECT_EQ(box.GetShapeCount(), 1);
    // Points that are not finite are stored as (0, 0), with a warning.
    EdgeCollider2D& edge = MakeCollider<EdgeCollider2D>("Edge");
    const Vector2f points[] = {{kNaN, 1.0f}, {2.0f, 0.0f}};
    // One bad coordinate replaces the whole point: (NaN, 1) becomes (0, 0), losing its valid y as
    // well. The call still succeeds, unlike the setters above, which keep the old value.
    ASSERT_TRUE(edge.SetPoints(points, 2));
    EXPECT_EQ(edge.GetPoints()[0].x, 0.0f);
    EXPECT_EQ(edge.GetPoints()[0].y, 0.0f);
    EXPECT_EQ(log.Count("EdgeCollider2D.points must be finite; such points are stored as (0, 0)."), 1u);
    PolygonCollider2D& polygon = MakeCollider<PolygonCollider2D>("Polygon");
    polygon.SetPath(-1, PathCollection2D::Path(kMemPhysics2D));
    EXPECT_EQ(log.Count("Path -1 does not exist; negative path index is invalid."), 1u);
}

TEST_F(Collider2DTest, LoadChecksRepairValues)
{
    BoxCollider2D* box = Object::Produce<BoxCollider2D>();
    // The stored data has only density and centre, so Reset gives the remaining fields defined
    // values before the read.
    box->Reset();
    TypeTreeBuilder tree("BoxCollider2D");
    tree.Version(1)
        .Field("m_Density", "float", 4)
        .Begin("m_Center", "Vector2f")
        .Field("x", "float", 4)
        .Field("y", "float", 4)
        .End();
    ByteWriter data;
    // The floats must follow the order of the type tree: density -3, then x = 1 and y = 2. The
    // stored name m_Center feeds the collider's offset, and the negative density ends up as 0.
    data.WriteFloat(-3.0f);
    data.WriteFloat(1.0f);
    data.WriteFloat(2.0f);
    const TypeTree& stored = tree.Finish();
    BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
    reader.GetCachedReader().InitRead(cache, 0, data.Size());
    box->TransferTypeTreeRead(reader);
    box->CheckConsistency();
    EXPECT_EQ(box->GetDensity(), 0.0f);
    EXPECT_EQ(box->GetOffset().x, 1.0f);
    EXPECT_EQ(box->GetOffset().y, 2.0f);
    DestroyObjectInstance(box);
}
TEST_F(Collider2DTest, AutoTilingFollowsTheSpriteTiling)
{
    BoxCollider2D& box = MakeCollider<BoxCollider2D>("Tiled");
    box.SetAutoTiling(true);
    SpriteTilingProperty property;
    property.pivot = Vector2f(0.5f, 0.5f);
    property.oldSize = Vector2f(1.0f, 1.0f);
    // Centred on a 0.5 pivot, a width of 2.5 reaches x = 1.25, so (1.2, 0) is inside. The plain
    // unit box ends at 0.5, which makes this one point enough to tell the two shapes apart.
    property.newSize = Vector2f(2.5f, 1.0f);
    property.drawMode = kSpriteDrawModeTiled;
    box.OnSpriteTilingPropertyChange(&property);
    ASSERT_GT(box.GetShapeCount(), 0);
    EXPECT_EQ(box.GetErrorState(), 0);
    EXPECT_TRUE(box.OverlapPoint(Vector2f(1.2f, 0.0f)));
    // The pieces come from the tiles the sprite service lays out (three
    // tiles across 2.5 units), every one a valid convex piece.
    for (size_t i = 0; i < box.GetFixtures().Size(); ++i)
        EXPECT_GT(Area(Vertices(box.GetFixtures()[i])), 0.0f);
    // Without tiling (no record, or auto-tiling off) it is the plain box.
    box.SetAutoTiling(false);
    EXPECT_FALSE(box.OverlapPoint(Vector2f(1.2f, 0.0f)));
    // No new tiling record is sent here, so the collider must still have the last one after
    // auto-tiling was off. Passing null below clears it while auto-tiling stays on.
    box.SetAutoTiling(true);
    EXPECT_TRUE(box.OverlapPoint(Vector2f(1.2f, 0.0f)));
    box.OnSpriteTilingPropertyChange(nullptr);
    EXPECT_FALSE(box.OverlapPoint(Vector2f(1.2f, 0.0f)));
    EXPECT_EQ(box.GetShapeCount(), 1);
}
TEST_F(Collider2DTest, SmartResetWithoutAnythingToFitKeepsTheResetShape)
{
    BoxCollider2D& box = MakeCollider<BoxCollider2D>("Box");
    EXPECT_EQ(box.GetSize().x, 1.0f);
    EXPECT_EQ(box.GetShapeCount(), 1);
    // A polygon without a renderer starts as a pentagon of radius 1.
    PolygonCollider2D& polygon = MakeCollider<PolygonCollider2D>("Pentagon");
    ASSERT_EQ(polygon.GetPoints().GetPathCount(), 1u);
    const PathCollection2D::Path& path = polygon.GetPoints().GetPath(0);
    ASSERT_EQ(path.Size(), 5u);
    // The first vertex of the default pentagon points straight up, at (0, 1).
    EXPECT_NEAR(path[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(path[0].y, 1.0f, 1e-6f);
    EXPECT_GT(polygon.GetShapeCount(), 0);
    // A sprite renderer with no sprite has nothing to fit to.
    GameObject& drawn = Make("Drawn");
    // The renderer goes on before the box so that it is already there when the new collider looks
    // for something to fit; without a sprite, the 1 by 1 size must remain.
    Add<SpriteRenderer>(drawn);
    BoxCollider2D& fitted = Add<BoxCollider2D>(drawn);
    EXPECT_EQ(fitted.GetSize().x, 1.0f);
    EXPECT_EQ(fitted.GetShapeCount(), 1);
}
} // namespace
