/*
 * Runs ray, shape cast and overlap queries of the 2D physics module against small sets of
 * colliders, and checks which ones come back, in what order and at what distances. The colliders
 * are made through the fixture, which builds on Physics2DTest, so each test has a fresh world, and
 * queries run straight after the objects are made with no simulation step between. Result lists
 * are handed in and reused, so an expectation after a second query also shows that the earlier
 * results were replaced. Some tests change m_Settings midway, which alters the queries that follow
 * in the same test.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// As a distance this asks for an unbounded query and as a depth limit it leaves that end open, but
// in a position or a direction it makes the query return nothing.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
namespace q = Physics2DQueries;

// Keeps the order of the list, so comparing the result with an expected vector checks the sorting
// as well as the members.
std::vector<float> WorldZ(const QueryColliders2D& colliders)
{
    std::vector<float> depths;
    for (const Collider2D* collider : colliders)
        depths.push_back(collider->GetTransform()->GetPosition().z);
    return depths;
}

class Physics2DQueryTest : public Physics2DTest
{
protected:
    // With the default size the faces lie half a unit from the position: a box at x = 3 is met by
    // a ray from the left at 2.5. The box belongs to a game object that TearDown destroys, so the
    // reference holds for the length of the test.
    BoxCollider2D& MakeBox(const char* name, const Vector3f& position, const Vector2f& size = Vector2f(1.0f, 1.0f))
    {
        BoxCollider2D& box = Add<BoxCollider2D>(Make(name, position));
        box.SetSize(size);
        return box;
    }
};

TEST_F(Physics2DQueryTest, RaysReportEveryColliderInOrder)
{
    BoxCollider2D& near = MakeBox("Near", Vector3f(3.0f, 0.0f, 0.0f));
    BoxCollider2D& far = MakeBox("Far", Vector3f(6.0f, 0.0f, 0.0f));
    QueryHits2D hits;
    // The direction has length 2, yet the hit is at distance 2.5 and fraction 2.5 / 10 = 0.25:
    // only the direction's heading counts, and the distance argument alone sets the reach.
    q::Raycast(Vector2f(), Vector2f(2.0f, 0.0f), 10.0f, QueryFilter2D(), hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].collider, &near);
    EXPECT_EQ(hits[1].collider, &far);
    EXPECT_NEAR(hits[0].point.x, 2.5f, 1e-4f);
    EXPECT_NEAR(hits[0].distance, 2.5f, 1e-4f);
    EXPECT_NEAR(hits[0].fraction, 0.25f, 1e-4f);
    EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-5f);
    // Unbounded: the fraction is the distance along the ray.
    q::Raycast(Vector2f(), Vector2f(1.0f, 0.0f), kInfinity, QueryFilter2D(), hits);
    ASSERT_EQ(hits.size(), 2u);
    // The far box's near face is at 6 - 0.5 = 5.5, and with no finite length to divide by that
    // distance is itself the fraction.
    EXPECT_NEAR(hits[1].fraction, 5.5f, 1e-2f);
    // The first-hit and limited forms.
    QueryHit2D first;
    ASSERT_TRUE(q::First(hits, first));
    EXPECT_EQ(first.collider, &near);
    QueryHit2D one[1];
    // The return value is the number of hits written, bounded by the capacity given: two hits into
    // one slot give 1, and a capacity of 0 gives 0.
    EXPECT_EQ(q::CopyLimited(hits, one, 1), 1u);
    EXPECT_EQ(q::CopyLimited(hits, one, 0), 0u);
}

// Many colliders made far to near, and a zigzag edge the ray crosses six
// times: each collider once, the edge at its nearest crossing, all by distance.
TEST_F(Physics2DQueryTest, ALongRayKeepsTheNearestHitOfEachColliderInOrder)
{
    std::vector<BoxCollider2D*> boxes;
    EdgeCollider2D* zigzag = nullptr;
    // Counting down puts the farthest box, at x = 42, in boxes[0] and the nearest, at x = 20, in
    // boxes[11]. The edge is added after the box for i = 8, so it is neither the first nor the
    // last collider made.
    for (int i = 11; i >= 0; --i)
    {
        boxes.push_back(&MakeBox("Box", Vector3f(20.0f + 2.0f * float(i), 0.0f, 0.0f)));
        if (i == 8)
        {
            zigzag = &Add<EdgeCollider2D>(Make("Zigzag"));
            std::vector<Vector2f> points;
            // The points run from x = 0.5 to 6.5 with y switching between 1 and -1, so the six
            // segments cross the ray's line at x = 1, 2, 3, 4, 5 and 6. From the start at x = -2
            // the nearest crossing is 3 away.
            for (int k = 0; k < 7; ++k)
                points.emplace_back(0.5f + float(k), k % 2 == 0 ? 1.0f : -1.0f);
            ASSERT_TRUE(zigzag->SetPoints(points.data(), int(points.size())));
        }
    }
    // A list with room: the boxes are kept in place as met, the edge (one
    // fixture when made, six since its points were set) takes the whole path.
    QueryHits2D hits;
    hits.reserve(32);
    q::Raycast(Vector2f(-2.0f, 0.0f), Vector2f(1.0f, 0.0f), 50.0f, QueryFilter2D(), hits);
    ASSERT_EQ(hits.size(), 13u);
    EXPECT_EQ(hits[0].collider, zigzag);
    EXPECT_NEAR(hits[0].distance, 3.0f, 1e-4f);
    // Hit 0 is the edge, so the boxes start at hit 1, which is boxes[12 - 1], the one at x = 20
    // whose near face is at 19.5. Walking boxes from its end undoes the far to near making order.
    for (size_t i = 1; i < hits.size(); ++i)
    {
        EXPECT_EQ(hits[i].collider, boxes[boxes.size() - i]) << i;
        EXPECT_NEAR(hits[i].point.x, 19.5f + 2.0f * float(i - 1), 1e-4f) << i;
        EXPECT_LT(hits[i - 1].fraction, hits[i].fraction) << i;
    }
}

// Long rows in the orders a tree walk gives them back in (made near to far,
// far to near, scrambled), with two boxes stacked at one place (equal
// fractions): every collider once, by fraction, the stacked pair together.
TEST_F(Physics2DQueryTest, LongRowsComeBackByFractionWhateverTheirMakingOrder)
{
    constexpr int kBoxes = 64;
    const auto nearToFar = [](int i) { return i; };
    const auto farToNear = [](int i) { return kBoxes - 1 - i; };
    // 37 and 64 share no factor, so the products modulo 64 visit each of the 64 places exactly
    // once, in the order 0, 37, 10, 47 and so on.
    const auto scrambled = [](int i) { return (i * 37) % kBoxes; };
    // The unary plus turns each captureless lambda into a plain function pointer; without it the
    // three would have different closure types and could not share a vector.
    const std::vector<int (*)(int)> orders = {+nearToFar, +farToNear, +scrambled};
    for (size_t order = 0; order < orders.size(); ++order)
    {
        // The boxes of earlier rows stay in the world while later rows are tested, so each row
        // gets its own y, 10 apart, where the other rows' rays do not reach it.
        const float y = 10.0f * float(order);
        std::vector<float> placeOf;
        for (int i = 0; i < kBoxes; ++i)
        {
            const float x = 2.0f * float(orders[order](i));
            MakeBox("Box", Vector3f(x, y, 0.0f));
            placeOf.push_back(x);
        }
        // x = 40 is the place with index 20 in each making order. The stacked box is made after
        // all 64 others, so the tie is between a box from the row and the newest collider.
        BoxCollider2D& stacked = MakeBox("Stacked", Vector3f(2.0f * 20.0f, y, 0.0f));
        QueryHits2D hits;
        q::Raycast(Vector2f(-2.0f, y), Vector2f(1.0f, 0.0f), 500.0f, QueryFilter2D(), hits);
        ASSERT_EQ(hits.size(), size_t(kBoxes + 1)) << order;
        std::vector<const Collider2D*> seen;
        for (size_t i = 0; i < hits.size(); ++i)
        {
            seen.push_back(hits[i].collider);
            if (i > 0)
            {
                EXPECT_LE(hits[i - 1].fraction, hits[i].fraction) << order << " at " << i;
            }
            // The ray starts at x = -2 and runs along x, so a hit at 39.5 must report a distance
            // of 41.5. This ties the two fields of a hit together whichever collider it belongs
            // to.
            EXPECT_NEAR(hits[i].distance, hits[i].point.x + 2.0f, 1e-4f) << order << " at " << i;
        }
        // Sorting by address puts a repeated collider next to itself, where unique would find it.
        // Only this copy is reordered, so the checks below still see the hits in query order.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << order;
        // Box 20 and the stacked box share a fraction: hits 20 and 21.
        EXPECT_EQ(hits[20].fraction, hits[21].fraction) << order;
        // Nothing separates two hits with equal fractions, so either order of the pair is
        // accepted. Places 0 to 19 fill hits 0 to 19, which leaves the pair at 20 and 21 with
        // their near face at 39.5.
        EXPECT_TRUE(hits[20].collider == &stacked || hits[21].collider == &stacked) << order;
        EXPECT_NEAR(hits[20].point.x, 39.5f, 1e-4f) << order;
    }
}

TEST_F(Physics2DQueryTest, ARayStartingInsideHitsItFirst)
{
    BoxCollider2D& box = MakeBox("Inside", Vector3f());
    QueryHits2D hits;
    q::Raycast(Vector2f(0.1f, 0.0f), Vector2f(0.0f, 1.0f), 5.0f, QueryFilter2D(), hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].collider, &box);
    // A start inside the box has no entry point, so the hit is at zero fraction and distance, and
    // its normal is the ray's direction reversed: (0, 1) gives (0, -1).
    EXPECT_EQ(hits[0].fraction, 0.0f);
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_NEAR(hits[0].normal.y, -1.0f, 1e-6f);
    // Without starting inside counting, a ray leaving the box reports nothing.
    m_Settings->SetQueriesStartInColliders(false);
    q::Raycast(Vector2f(0.1f, 0.0f), Vector2f(0.0f, 1.0f), 5.0f, QueryFilter2D(), hits);
    EXPECT_TRUE(hits.empty());
}

TEST_F(Physics2DQueryTest, TriggersNeedTheFilterAndTheSetting)
{
    BoxCollider2D& trigger = MakeBox("Trigger", Vector3f(2.0f, 0.0f, 0.0f));
    trigger.SetIsTrigger(true);
    QueryHits2D hits;
    QueryFilter2D filter;
    q::Raycast(Vector2f(), Vector2f(1.0f, 0.0f), 5.0f, filter, hits);
    EXPECT_TRUE(hits.empty());
    filter.useTriggers = true;
    q::Raycast(Vector2f(), Vector2f(1.0f, 0.0f), 5.0f, filter, hits);
    EXPECT_EQ(hits.size(), 1u);
    // The filter still asks for triggers here, so the empty result shows that the setting
    // overrules it: a trigger is reported only when both allow it.
    m_Settings->SetQueriesHitTriggers(false);
    q::Raycast(Vector2f(), Vector2f(1.0f, 0.0f), 5.0f, filter, hits);
    EXPECT_TRUE(hits.empty());
}

// The layer and trigger flag a query filters by follow changes made after the
// collider has its shapes, both ways.
TEST_F(Physics2DQueryTest, FiltersFollowLayerAndTriggerChanges)
{
    BoxCollider2D& box = MakeBox("Box", Vector3f(2.0f, 0.0f, 0.0f));
    QueryFilter2D layer8;
    layer8.useLayerMask = true;
    // The mask has one bit per layer, so this value admits layer 8 and no other.
    layer8.layerMask = 1 << 8;
    // Into a fresh list and into one with room (the ray keeps a first
    // meeting in place then): both give the same.
    const auto rayHits = [](const QueryFilter2D& filter)
    {
        QueryHits2D fresh, roomy;
        roomy.reserve(8);
        q::Raycast(Vector2f(), Vector2f(1.0f, 0.0f), 5.0f, filter, fresh);
        q::Raycast(Vector2f(), Vector2f(1.0f, 0.0f), 5.0f, filter, roomy);
        EXPECT_EQ(fresh.size(), roomy.size());
        return roomy.size();
    };
    // The point is the centre of the box, so only the filter can keep the box out. It takes the
    // overlap path through the same filter as the rays do.
    const auto pointHits = [](const QueryFilter2D& filter)
    {
        QueryColliders2D colliders;
        q::OverlapPoint(Vector2f(2.0f, 0.0f), filter, colliders);
        return colliders.size();
    };
    EXPECT_EQ(rayHits(layer8), 0u);
    box.GetGameObject()->SetLayer(8);
    EXPECT_EQ(rayHits(layer8), 1u);
    EXPECT_EQ(pointHits(layer8), 1u);
    box.GetGameObject()->SetLayer(9);
    EXPECT_EQ(rayHits(layer8), 0u);
    EXPECT_EQ(pointHits(layer8), 0u);
    // The box is still on layer 9, but neither a default filter nor the triggers filter sets
    // useLayerMask, so from here on the trigger flag alone decides.
    box.SetIsTrigger(true);
    EXPECT_EQ(rayHits(QueryFilter2D()), 0u);
    QueryFilter2D triggers;
    triggers.useTriggers = true;
    EXPECT_EQ(rayHits(triggers), 1u);
    box.SetIsTrigger(false);
    EXPECT_EQ(rayHits(QueryFilter2D()), 1u);
}

// The whole float line keeps every collider, however deep; a bounded range
// keeps those inside it, its ends included.
TEST_F(Physics2DQueryTest, RayDepthRangesKeepTheCollidersInside)
{
    // This depth is near the largest finite float, about 3.4028235e38, so it fits the second
    // case's finite range. The width of that range, taken as maximum minus minimum, would overflow
    // to infinity.
    BoxCollider2D& deep = MakeBox("Deep", Vector3f(2.0f, 0.0f, 3e38f));
    BoxCollider2D& front = MakeBox("Front", Vector3f(4.0f, 0.0f, -3.0f));
    BoxCollider2D& edge = MakeBox("Edge", Vector3f(6.0f, 0.0f, 0.0f));
    struct Case
    {
        float minDepth, maxDepth;
        std::vector<Collider2D*> expected;
    };
    // The expected lists are in ray order, by x = 2, 4 and 6, not by depth, since the test
    // compares whole sequences. In the third case Edge lies exactly on the upper end, 0, and is
    // kept.
    const Case cases[] = {
        {-kInfinity, kInfinity, {&deep, &front, &edge}},
        {-3.4028235e38f, 3.4028235e38f, {&deep, &front, &edge}},
        {-5.0f, 0.0f, {&front, &edge}},
        {0.0f, -5.0f, {&front, &edge}}, // the ends are ordered
        {1.0f, kInfinity, {&deep}},
        {-2.0f, -1.0f, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.minDepth << " .. " << c.maxDepth);
        QueryFilter2D filter;
        filter.useDepth = true;
        filter.minDepth = c.minDepth;
        filter.maxDepth = c.maxDepth;
        QueryHits2D hits;
        q::Raycast(Vector2f(), Vector2f(1.0f, 0.0f), 10.0f, filter, hits);
        std::vector<Collider2D*> found;
        for (const QueryHit2D& hit : hits)
            found.push_back(hit.collider);
        EXPECT_EQ(found, c.expected);
    }
}

TEST_F(Physics2DQueryTest, OverlapsOrderByDepth)
{
    MakeBox("Back", Vector3f(0.0f, 0.0f, 5.0f));
    BoxCollider2D& front = MakeBox("Front", Vector3f(0.2f, 0.0f, -2.0f));
    MakeBox("Middle", Vector3f(0.0f, 0.2f, 1.0f));
    MakeBox("Away", Vector3f(10.0f, 0.0f, -9.0f));
    QueryColliders2D colliders;
    // The point lies inside the three boxes near the origin, which come back by rising z although
    // they were made as 5, -2 and 1. Away has the lowest z, -9, but is 10 units off in x.
    q::OverlapPoint(Vector2f(0.1f, 0.1f), QueryFilter2D(), colliders);
    ASSERT_EQ(colliders.size(), 3u);
    EXPECT_EQ(colliders[0], &front);
    EXPECT_EQ(WorldZ(colliders), (std::vector<float>{-2.0f, 1.0f, 5.0f}));
    // A zero circle is a point test; shapes reach what they overlap.
    q::OverlapCircle(Vector2f(0.1f, 0.1f), 0.0f, QueryFilter2D(), colliders);
    EXPECT_EQ(colliders.size(), 3u);
    // The circle reaches x = 9.6, just past Away's left face at 9.5, and is far from the other
    // three.
    q::OverlapCircle(Vector2f(9.0f, 0.0f), 0.6f, QueryFilter2D(), colliders);
    EXPECT_EQ(colliders.size(), 1u);
    // The box is 21 wide around x = 5 and spans -5.5 to 15.5, which takes in all four colliders.
    q::OverlapBox(Vector2f(5.0f, 0.0f), Vector2f(21.0f, 0.5f), 0.0f, QueryFilter2D(), colliders);
    EXPECT_EQ(colliders.size(), 4u);
    q::OverlapArea(Vector2f(2.0f, 2.0f), Vector2f(3.0f, 3.0f), QueryFilter2D(), colliders);
    EXPECT_TRUE(colliders.empty());
    QueryFilter2D depth;
    depth.useDepth = true;
    depth.minDepth = 0.0f;
    depth.maxDepth = kInfinity;
    // The range from 0 upwards drops Front at z = -2 and keeps Middle at 1 and Back at 5.
    q::OverlapPoint(Vector2f(0.1f, 0.1f), depth, colliders);
    EXPECT_EQ(colliders.size(), 2u);
}

TEST_F(Physics2DQueryTest, ShapeCastsStopAtTheSurface)
{
    BoxCollider2D& wall = MakeBox("Wall", Vector3f(5.0f, 0.0f, 0.0f));
    QueryHits2D hits;
    q::CircleCast(Vector2f(), 0.5f, Vector2f(1.0f, 0.0f), 10.0f, QueryFilter2D(), hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].collider, &wall);
    // The circle touches the wall's face at 4.5 when its centre is at 4.5 - 0.5 = 4, and 4 of 10
    // units is the fraction 0.4. The centroid is where the moving shape stops, the point is where
    // it touches. The tolerances are wider than the 1e-4 used for rays.
    EXPECT_NEAR(hits[0].centroid.x, 4.0f, 0.03f);
    EXPECT_NEAR(hits[0].point.x, 4.5f, 0.03f);
    EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(hits[0].fraction, 0.4f, 0.003f);
    q::BoxCast(Vector2f(0.0f, 0.2f), Vector2f(1.0f, 1.0f), 0.0f, Vector2f(1.0f, 0.0f), 10.0f, QueryFilter2D(), hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].centroid.x, 4.0f, 0.05f);
    // The cast box covers y from -0.3 to 0.7 and the wall from -0.5 to 0.5. They share -0.3 to
    // 0.5, whose middle is 0.1.
    EXPECT_NEAR(hits[0].point.y, 0.1f, 0.05f) << "the middle of the touching faces";
    q::CapsuleCast(Vector2f(), Vector2f(0.5f, 2.0f), 0, 0.0f, Vector2f(1.0f, 0.0f), kInfinity, QueryFilter2D(), hits);
    ASSERT_EQ(hits.size(), 1u);
    // The capsule is 0.5 wide, so it stops with its centre 0.25 short of the face at 4.5.
    EXPECT_NEAR(hits[0].fraction, 4.25f, 0.05f) << "unbounded: the distance travelled";
    // A circle of radius 0.0001 or a flat box casts nothing.
    q::CircleCast(Vector2f(), 0.0001f, Vector2f(1.0f, 0.0f), 10.0f, QueryFilter2D(), hits);
    EXPECT_TRUE(hits.empty());
    q::BoxCast(Vector2f(), Vector2f(1.0f, 0.0001f), 0.0f, Vector2f(1.0f, 0.0f), 10.0f, QueryFilter2D(), hits);
    EXPECT_TRUE(hits.empty());
}

TEST_F(Physics2DQueryTest, NormalAngleFilter)
{
    QueryFilter2D filter;
    filter.useNormalAngle = true;
    filter.minNormalAngle = 350.0f;
    filter.maxNormalAngle = 10.0f;
    // Normalize puts the limits in ascending order, so 350 to 10 becomes 10 to 350. It does not
    // stand for the narrow band through 0.
    filter.Normalize();
    EXPECT_EQ(filter.minNormalAngle, 10.0f);
    EXPECT_EQ(filter.maxNormalAngle, 350.0f);
    filter.minNormalAngle = -90.0f;
    filter.maxNormalAngle = 720.0f + 90.0f;
    // Limits are first wrapped into one turn, -90 to 270 and 810 to 90, and then ordered, which
    // gives 90 to 270.
    filter.Normalize();
    EXPECT_EQ(filter.minNormalAngle, 90.0f);
    EXPECT_EQ(filter.maxNormalAngle, 270.0f);
    // A box hit from the left has the normal (-1, 0), angle 180: kept by
    // [90, 270] and refused by [0, 90].
    MakeBox("Box", Vector3f(3.0f, 0.0f, 0.0f));
    QueryHits2D hits;
    q::Raycast(Vector2f(), Vector2f(1.0f, 0.0f), 10.0f, filter, hits);
    EXPECT_EQ(hits.size(), 1u);
    filter.minNormalAngle = 0.0f;
    filter.maxNormalAngle = 90.0f;
    q::Raycast(Vector2f(), Vector2f(1.0f, 0.0f), 10.0f, filter, hits);
    EXPECT_TRUE(hits.empty());
}

TEST_F(Physics2DQueryTest, NonFiniteArgumentsReturnNothing)
{
    MakeBox("Box", Vector3f());
    QueryHits2D hits;
    QueryColliders2D colliders;
    const QueryFilter2D none;
    q::Raycast(Vector2f(kNaN, 0.0f), Vector2f(1.0f, 0.0f), 5.0f, none, hits);
    EXPECT_TRUE(hits.empty());
    // The start at (-3, 0) and a heading to the right would meet the box with finite values, so
    // here and in the casts below the empty list comes from the one odd argument.
    q::Raycast(Vector2f(-3.0f, 0.0f), Vector2f(kInfinity, 0.0f), 5.0f, none, hits);
    EXPECT_TRUE(hits.empty());
    q::Raycast(Vector2f(-3.0f, 0.0f), Vector2f(1.0f, 0.0f), kNaN, none, hits);
    EXPECT_TRUE(hits.empty());
    q::CircleCast(Vector2f(-3.0f, 0.0f), kNaN, Vector2f(1.0f, 0.0f), 5.0f, none, hits);
    EXPECT_TRUE(hits.empty());
    q::BoxCast(Vector2f(-3.0f, 0.0f), Vector2f(1.0f, 1.0f), kNaN, Vector2f(1.0f, 0.0f), 5.0f, none, hits);
    EXPECT_TRUE(hits.empty());
    q::OverlapPoint(Vector2f(0.0f, kInfinity), none, colliders);
    EXPECT_TRUE(colliders.empty());
    q::OverlapBox(Vector2f(), Vector2f(kNaN, 1.0f), 0.0f, none, colliders);
    EXPECT_TRUE(colliders.empty());
    q::OverlapCircle(Vector2f(), kNaN, none, colliders);
    EXPECT_TRUE(colliders.empty());
    q::GetRayIntersection(Ray(Vector3f(0.0f, 0.0f, kNaN), Vector3f(0.0f, 0.0f, 1.0f)), 10.0f, -1, hits);
    EXPECT_TRUE(hits.empty());
}

TEST_F(Physics2DQueryTest, ACameraRayFindsTheNearestColliderInDepth)
{
    MakeBox("Deep", Vector3f(0.0f, 0.0f, 8.0f));
    BoxCollider2D& shallow = MakeBox("Shallow", Vector3f(0.3f, 0.0f, 3.0f));
    QueryHit2D hit;
    Physics2DManager* manager = GetPhysics2DManager();
    ASSERT_TRUE(
        manager->RaycastForCamera(Ray(Vector3f(0.1f, 0.1f, -10.0f), Vector3f(0.0f, 0.0f, 1.0f)), kInfinity, -1, hit));
    EXPECT_EQ(hit.collider, &shallow);
    // The point (0.1, 0.1) is inside both boxes, so depth decides: Shallow at z = 3 is 13 from the
    // start at z = -10, and Deep would be 18 away.
    EXPECT_NEAR(hit.distance, 13.0f, 1e-4f);
    EXPECT_EQ(manager->GetHitGameObject(hit), shallow.GetGameObject());
    // A ray along the plane meets nothing.
    EXPECT_FALSE(
        manager->RaycastForCamera(Ray(Vector3f(-5.0f, 0.0f, 3.0f), Vector3f(1.0f, 0.0f, 0.0f)), 10.0f, -1, hit));
}

TEST_F(Physics2DQueryTest, RigidbodyCastsItsCollidersAndIgnoresThem)
{
    Rigidbody2D& body = MakeBody("Mover", Vector3f(), Rigidbody2D::kKinematic);
    Add<CircleCollider2D>(*body.GetGameObject());
    BoxCollider2D& wall = MakeBox("Wall", Vector3f(4.0f, 0.0f, 0.0f));
    QueryHit2D results[4];
    // The body's circle has radius 0.5 and the wall's face is at 3.5, so the sweep travels 3. The
    // circle overlaps its own starting place, yet only the wall is counted.
    ASSERT_EQ(body.Cast(Vector2f(1.0f, 0.0f), 10.0f, results, 4), 1u);
    EXPECT_EQ(results[0].collider, &wall);
    EXPECT_NEAR(results[0].distance, 3.0f, 0.03f);
    EXPECT_EQ(body.Cast(Vector2f(1.0f, 0.0f), 10.0f, results, 0), 0u);
    EXPECT_EQ(body.Cast(Vector2f(-1.0f, 0.0f), 10.0f, results, 4), 0u);
    // The layer matrix: a wall on a layer that ignores the body's is missed.
    wall.GetGameObject()->SetLayer(8);
    m_Settings->IgnoreLayerCollision(0, 8, true);
    EXPECT_EQ(body.Cast(Vector2f(1.0f, 0.0f), 10.0f, results, 4), 0u);
    // The form that takes a filter goes by that filter and not by the layer matrix, so the wall
    // that the call above missed is found again.
    EXPECT_EQ(body.Cast(Vector2f(1.0f, 0.0f), 10.0f, QueryFilter2D(), results, 4), 1u);
    // The first point is about 0.42 from the centre and inside the radius of 0.5. The second is
    // about 0.71 away, outside the circle though at the corner of its bounds.
    EXPECT_TRUE(body.OverlapPoint(Vector2f(0.3f, 0.3f)));
    EXPECT_FALSE(body.OverlapPoint(Vector2f(0.5f, 0.5f)));
}
TEST_F(Physics2DQueryTest, AColliderRaysAndCastsPastItself)
{
    CircleCollider2D& caster = Add<CircleCollider2D>(Make("Caster", Vector3f(1.0f, 0.0f, 0.0f)));
    caster.SetOffset(Vector2f(0.0f, 0.25f));
    BoxCollider2D& wall = MakeBox("Wall", Vector3f(5.0f, 0.0f, 0.0f));
    QueryHit2D results[2];
    // The ray starts at the centre of the caster's own circle, where a plain ray would report that
    // circle first, so the single result shows that the caster leaves itself out.
    ASSERT_EQ(caster.Raycast(Vector2f(1.0f, 0.0f), 10.0f, QueryFilter2D(), results, 2), 1u);
    EXPECT_EQ(results[0].collider, &wall);
    EXPECT_NEAR(results[0].point.y, 0.25f, 1e-5f) << "the ray starts at the offset";
    ASSERT_EQ(caster.Cast(Vector2f(1.0f, 0.0f), 10.0f, QueryFilter2D(), results, 2), 1u);
    EXPECT_EQ(results[0].collider, &wall);
    // The wall's face at 4.5, less the caster's x of 1 and its radius of 0.5, leaves 3.
    EXPECT_NEAR(results[0].distance, 3.0f, 0.03f);
    // Disabling the collider takes its shapes away, so there is nothing to sweep and the count is
    // 0 although the wall is still in reach.
    caster.SetEnabled(false);
    EXPECT_EQ(caster.Cast(Vector2f(1.0f, 0.0f), 10.0f, QueryFilter2D(), results, 2), 0u) << "no fixtures";
}
} // namespace
