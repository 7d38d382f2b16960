/*
 * Answers spatial questions about a Box2D world without changing it. Box and ray queries go to the
 * world and reach the caller's visitor through small callback adapters. Shape queries turn a
 * ShapeDescription2D into a QueryProxy and test it against one fixture at a time, by distance for
 * overlaps and by time of impact for casts and particles, after which ContactOf works out the
 * point and normal. A capsule can consist of several fixtures, so the record's first one answers
 * for the whole capsule and the others are passed over.
 */
#include "Runtime/Physics2D/Box2D/Physics2DBox2DInternal.h"

namespace Physics2DBox2D
{
using namespace Box2DAdapter;

// ---- Queries ---------------------------------------------------------------

namespace
{
// Hands the fixtures Box2D finds on to the visitor, whose result goes back unchanged: false ends
// the query. Box2D compares enlarged bounding boxes, so these are candidates and not exact hits.
struct BoxQuery final : public b2QueryCallback
{
    FixtureVisitor visitor;
    void* userData;
    bool ReportFixture(b2Fixture* fixture) override { return visitor(userData, fixture); }
};

// The visitor's result steers the cast: 0 ends it, the given fraction shortens the ray to this
// hit, 1 goes on at full length and -1 skips the fixture. Hits do not arrive in order of distance.
struct RayQuery final : public b2RayCastCallback
{
    RayVisitor visitor;
    void* userData;
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        return visitor(userData, fixture, FromB2(point), FromB2(normal), fraction);
    }
};

// Same contract as RayQuery, with the result of QueryFactsOf passed along for each hit.
struct RayFactsQuery final : public b2RayCastCallback
{
    RayFactsVisitor visitor;
    void* userData;
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        return visitor(userData, fixture, QueryFactsOf(fixture), FromB2(point), FromB2(normal), fraction);
    }
};

// The visitor must already be set in the query. A ray of zero length is turned away here because
// Box2D needs a direction to cast along.
template <class Query> void CastRay(b2World* world, const Vector2f& start, const Vector2f& end, Query& query)
{
    if (world == nullptr || !FinitePoint(start) || !FinitePoint(end) || b2DistanceSquared(ToB2(start), ToB2(end)) <= 0)
        return;
    world->RayCast(&query, ToB2(start), ToB2(end));
}

// A distance proxy of the query shape in its own space.
bool MakeProxy(const ShapeDescription2D& shape, b2DistanceProxy& proxy)
{
    switch (shape.kind)
    {
    case kShape2DCircle:
        proxy.m_buffer[0] = ToB2(shape.center);
        // The proxy points into its own buffer, and a copy of it keeps pointing into the
        // original's buffer. The original therefore has to outlive the copies placed in Box2D's
        // input structures.
        proxy.m_vertices = proxy.m_buffer;
        proxy.m_count = 1;
        proxy.m_radius = shape.radius;
        return true;
    case kShape2DCapsule:
    case kShape2DEdge:
        proxy.m_buffer[0] = ToB2(shape.p1);
        proxy.m_buffer[1] = ToB2(shape.p2);
        proxy.m_vertices = proxy.m_buffer;
        // When both ends coincide a single point is left, so a capsule without length behaves as a
        // circle.
        proxy.m_count = b2DistanceSquared(proxy.m_buffer[0], proxy.m_buffer[1]) > 0.0f ? 2 : 1;
        proxy.m_radius = shape.radius;
        return true;
    case kShape2DPolygon:
        return false; // needs a polygon shape to point at; see PolygonProxy
    default:
        return false;
    }
}

// A query shape with the storage its proxy points into.
struct QueryProxy
{
    // Keeps the polygon's vertices alive, since the proxy points into them. For the same reason a
    // filled QueryProxy must stay where it is and not be copied.
    b2PolygonShape polygon;
    b2DistanceProxy proxy;
    bool Set(const ShapeDescription2D& shape)
    {
        if (shape.kind != kShape2DPolygon)
            return MakeProxy(shape, proxy);
        // The points are checked before they are copied into the array below, which has room for
        // b2_maxPolygonVertices.
        if (!ValidatePolygonPiece(shape.points, shape.pointCount, 0.25f * b2_linearSlop * b2_linearSlop))
            return false;
        b2Vec2 points[b2_maxPolygonVertices];
        for (int i = 0; i < shape.pointCount; ++i)
            points[i] = ToB2(shape.points[i]);
        polygon.Set(points, shape.pointCount);
        // Must come before proxy.Set, which copies the radius out of the polygon.
        polygon.m_radius = shape.radius;
        proxy.Set(&polygon, 0);
        return true;
    }
};

// A fixture has no pose of its own; its shape is given in the space of its body.
b2Transform FixturePose(b2Fixture* fixture)
{
    return fixture->GetBody()->GetTransform();
}

b2Transform Pose(const Vector2f& position, float angle)
{
    return b2Transform(ToB2(position), b2Rot(angle));
}

// Box2D's time of impact of the proxy swept from start to end at the fixed
// angle against the fixture's proxy at its body's pose.
b2TOIOutput SweepAgainstFixture(const b2DistanceProxy& moving, const b2DistanceProxy& target, const Vector2f& start,
                                const Vector2f& end, float angle, b2Fixture* fixture)
{
    b2TOIInput input;
    input.proxyA = moving;
    input.proxyB = target;
    // With the local centre at zero, the sweep positions are the origins of the shapes and not
    // their centres of mass.
    input.sweepA.localCenter.SetZero();
    input.sweepA.c0 = ToB2(start);
    input.sweepA.c = ToB2(end);
    // Equal start and end angles mean that the shape slides without turning.
    input.sweepA.a0 = input.sweepA.a = angle;
    input.sweepA.alpha0 = 0.0f;
    const b2Transform fixturePose = FixturePose(fixture);
    input.sweepB.localCenter.SetZero();
    // The fixture stands still during the sweep; any velocity of its body is left out.
    input.sweepB.c0 = input.sweepB.c = fixturePose.p;
    input.sweepB.a0 = input.sweepB.a = fixturePose.q.GetAngle();
    input.sweepB.alpha0 = 0.0f;
    // Makes the resulting time a fraction of the way: 0.25 on a path from (0, 0) to (8, 0) is the
    // point (2, 0).
    input.tMax = 1.0f;
    b2TOIOutput output;
    b2TimeOfImpact(&output, &input);
    return output;
}

// The contact normal (from the fixture towards the shape) and point of the
// shape at its pose touching the fixture, from a temporary manifold where
// Box2D has a collide function for the pair, else from the closest points.
void ContactOf(const ShapeDescription2D& shape, const QueryProxy& query, const b2Transform& shapePose,
               b2Fixture* fixture, const b2DistanceProxy& target, Vector2f& point, Vector2f& normal,
               float* separation = nullptr)
{
    const b2Transform fixturePose = FixturePose(fixture);
    b2Manifold manifold;
    // Pairs without a collide function never touch the manifold, so the zero is what sends them to
    // the closest points below.
    manifold.pointCount = 0;
    float radiusA = fixture->GetShape()->m_radius, radiusB = shape.radius;
    bool flip = false;
    const b2Shape* fixtureShape = fixture->GetShape();
    // A capsule fixture's own shape need not be the whole capsule, so the collide functions are
    // skipped and the target proxy is used.
    const bool capsuleTarget = RecordOf(fixture) != nullptr && RecordOf(fixture)->kind == kShape2DCapsule;
    if (!capsuleTarget)
    {
        b2CircleShape circle;
        circle.m_p = ToB2(shape.center);
        circle.m_radius = shape.radius;
        const b2Shape::Type type = fixtureShape->GetType();
        if (shape.kind == kShape2DCircle)
        {
            // The fixture goes in as the first shape, which makes the manifold's normal point from
            // it towards the query shape.
            if (type == b2Shape::e_circle)
                b2CollideCircles(&manifold, static_cast<const b2CircleShape*>(fixtureShape), fixturePose, &circle,
                                 shapePose);
            else if (type == b2Shape::e_polygon)
                b2CollidePolygonAndCircle(&manifold, static_cast<const b2PolygonShape*>(fixtureShape), fixturePose,
                                          &circle, shapePose);
            else if (type == b2Shape::e_edge)
                b2CollideEdgeAndCircle(&manifold, static_cast<const b2EdgeShape*>(fixtureShape), fixturePose, &circle,
                                       shapePose);
        }
        else if (shape.kind == kShape2DPolygon)
        {
            if (type == b2Shape::e_polygon)
                b2CollidePolygons(&manifold, static_cast<const b2PolygonShape*>(fixtureShape), fixturePose,
                                  &query.polygon, shapePose);
            else if (type == b2Shape::e_edge)
                b2CollideEdgeAndPolygon(&manifold, static_cast<const b2EdgeShape*>(fixtureShape), fixturePose,
                                        &query.polygon, shapePose);
            else if (type == b2Shape::e_circle)
            {
                // Box2D offers this pair only with the polygon first, so the query shape takes the
                // first place. The flag and the swapped radii carry that order on to Initialize.
                b2CollidePolygonAndCircle(&manifold, &query.polygon, shapePose,
                                          static_cast<const b2CircleShape*>(fixtureShape), fixturePose);
                flip = true;
                std::swap(radiusA, radiusB);
            }
        }
    }
    if (manifold.pointCount > 0)
    {
        b2WorldManifold world;
        if (flip)
            world.Initialize(&manifold, shapePose, radiusA, fixturePose, radiusB);
        else
            world.Initialize(&manifold, fixturePose, radiusA, shapePose, radiusB);
        // In the flipped case the normal runs from the query shape to the fixture and is turned
        // round to keep the promised direction.
        b2Vec2 n = flip ? -world.normal : world.normal;
        normal = FromB2(n);
        if (separation != nullptr)
            *separation =
                manifold.pointCount == 1 ? world.separations[0] : std::min(world.separations[0], world.separations[1]);
        if (manifold.pointCount == 1)
        {
            point = FromB2(world.points[0]);
        }
        else
        {
            // With two points the deeper one wins, and if both are practically equally deep their
            // middle is used. Separations of -0.010 and -0.002 select the first point; equal ones,
            // as with a box lying flat, give the centre of the contact.
            const float s0 = world.separations[0], s1 = world.separations[1];
            point = std::fabs(s0 - s1) <= 0.000025f ? FromB2(0.5f * (world.points[0] + world.points[1]))
                                                    : FromB2(world.points[s0 < s1 ? 0 : 1]);
        }
        return;
    }
    // The closest points of the cores.
    b2DistanceInput input;
    // Target first and query second, so that B minus A points from the fixture towards the shape.
    input.proxyA = target;
    input.proxyB = query.proxy;
    input.transformA = fixturePose;
    input.transformB = shapePose;
    // The radii are left out so that a direction remains when only the rounded borders overlap.
    input.useRadii = false;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    b2Vec2 n = output.pointB - output.pointA;
    // Overlapping cores have no direction between them, so the shape's own up axis is taken.
    if (n.Normalize() < b2_epsilon)
        n = b2Mul(shapePose.q, b2Vec2(0.0f, 1.0f));
    normal = FromB2(n);
    // Moves from the fixture's core out to its surface. With cores at (0, 0) and (2, 0), a fixture
    // radius of 0.5 and a shape radius of 1, the point is (0.5, 0) and the separation 2 - 0.5 - 1
    // = 0.5.
    point = FromB2(output.pointA + target.m_radius * n);
    if (separation != nullptr)
        *separation = output.distance - target.m_radius - shape.radius;
}

// The proxy of the fixture's logical shape, in body space.
bool FixtureProxy(b2Fixture* fixture, b2DistanceProxy& proxy)
{
    const FixtureRecord* record = RecordOf(fixture);
    if (record != nullptr && record->kind == kShape2DCapsule)
    {
        // The other fixtures of a capsule give no proxy, so one capsule is not hit several times.
        if (!record->first)
            return false;
        proxy.m_buffer[0] = record->capsuleP1;
        proxy.m_buffer[1] = record->capsuleP2;
        proxy.m_vertices = proxy.m_buffer;
        proxy.m_count = b2DistanceSquared(record->capsuleP1, record->capsuleP2) > 0.0f ? 2 : 1;
        proxy.m_radius = record->capsuleRadius;
        return true;
    }
    // The proxy may point into the fixture's shape, so it must not be used once the fixture is
    // gone.
    proxy.Set(fixture->GetShape(), 0);
    return true;
}
} // namespace

// The visitor runs during this call. A missing world or a corner that is not finite means no
// visits, and the caller gets no other sign of it.
void QueryWorldBox(b2World* world, const Vector2f& lower, const Vector2f& upper, FixtureVisitor visitor, void* userData)
{
    if (world == nullptr || !FinitePoint(lower) || !FinitePoint(upper))
        return;
    BoxQuery query;
    query.visitor = visitor;
    query.userData = userData;
    b2AABB box;
    box.lowerBound = ToB2(lower);
    box.upperBound = ToB2(upper);
    world->QueryAABB(&query, box);
}

void RayCastWorld(b2World* world, const Vector2f& start, const Vector2f& end, RayVisitor visitor, void* userData)
{
    RayQuery query;
    query.visitor = visitor;
    query.userData = userData;
    CastRay(world, start, end, query);
}

void RayCastWorld(b2World* world, const Vector2f& start, const Vector2f& end, RayFactsVisitor visitor, void* userData)
{
    RayFactsQuery query;
    query.visitor = visitor;
    query.userData = userData;
    CastRay(world, start, end, query);
}

// Lets a caller pass over the fixtures for which FixtureProxy and GetFixtureQueryShape return
// false as further parts of a capsule.
bool IsQueryFixture(b2Fixture* fixture)
{
    const FixtureRecord* record = RecordOf(fixture);
    return record == nullptr || record->kind != kShape2DCapsule || record->first;
}

// Describes the fixture in the space of its body. Only the fields of the reported kind are
// written, so the caller must look at the kind first. Shape types without a case return false.
bool GetFixtureQueryShape(b2Fixture* fixture, ShapeDescription2D& shape)
{
    const FixtureRecord* record = RecordOf(fixture);
    if (record != nullptr && record->kind == kShape2DCapsule)
    {
        if (!record->first)
            return false;
        shape.kind = kShape2DCapsule;
        shape.p1 = FromB2(record->capsuleP1);
        shape.p2 = FromB2(record->capsuleP2);
        shape.radius = record->capsuleRadius;
        return true;
    }
    switch (fixture->GetType())
    {
    case b2Shape::e_circle:
    {
        const b2CircleShape* circle = static_cast<const b2CircleShape*>(fixture->GetShape());
        shape.kind = kShape2DCircle;
        shape.center = FromB2(circle->m_p);
        shape.radius = circle->m_radius;
        return true;
    }
    case b2Shape::e_polygon:
    {
        const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(fixture->GetShape());
        shape.kind = kShape2DPolygon;
        shape.pointCount = polygon->m_count;
        for (int i = 0; i < polygon->m_count; ++i)
            shape.points[i] = FromB2(polygon->m_vertices[i]);
        shape.radius = polygon->m_radius;
        return true;
    }
    case b2Shape::e_edge:
    {
        const b2EdgeShape* edge = static_cast<const b2EdgeShape*>(fixture->GetShape());
        shape.kind = kShape2DEdge;
        shape.p1 = FromB2(edge->m_vertex1);
        shape.p2 = FromB2(edge->m_vertex2);
        shape.radius = edge->m_radius;
        return true;
    }
    default:
        return false;
    }
}

void GetQueryShapeBounds(const ShapeDescription2D& shape, const Vector2f& position, float angle, Vector2f& lower,
                         Vector2f& upper)
{
    QueryProxy query;
    if (!query.Set(shape))
    {
        // An unusable shape gets a box without size at its position.
        lower = upper = position;
        return;
    }
    const b2Transform pose = Pose(position, angle);
    // The box starts inside out, so the first vertex sets both corners.
    b2Vec2 low(b2_maxFloat, b2_maxFloat), high(-b2_maxFloat, -b2_maxFloat);
    for (int i = 0; i < query.proxy.m_count; ++i)
    {
        const b2Vec2 v = b2Mul(pose, query.proxy.m_vertices[i]);
        low = b2Min(low, v);
        high = b2Max(high, v);
    }
    // The radius is added after the turn, as it is the same in all directions. A circle of radius
    // 1 centred on its origin and placed at (3, 0) gives (2, -1) to (4, 1).
    const b2Vec2 r(query.proxy.m_radius, query.proxy.m_radius);
    lower = FromB2(low - r);
    upper = FromB2(high + r);
}

bool QueryShapeOverlapsFixture(const ShapeDescription2D& shape, const Vector2f& position, float angle,
                               b2Fixture* fixture)
{
    QueryProxy query;
    b2DistanceProxy target;
    if (!query.Set(shape) || !FixtureProxy(fixture, target))
        return false;
    b2DistanceInput input;
    input.proxyA = query.proxy;
    input.proxyB = target;
    input.transformA = Pose(position, angle);
    input.transformB = FixturePose(fixture);
    // With the radii included Box2D reports 0 for shapes that touch or overlap, and the small
    // tolerance below absorbs rounding.
    input.useRadii = true;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    return output.distance < 10.0f * b2_epsilon;
}

// Sweeps the shape at a fixed angle and reports its first contact with this one fixture. The
// contents of hit count only when the result is true, since some fields may be written before a
// start inside is turned down.
bool CastQueryShape(const ShapeDescription2D& shape, const Vector2f& start, const Vector2f& end, float angle,
                    b2Fixture* fixture, bool startInside, ShapeCastHit2D& hit)
{
    QueryProxy query;
    b2DistanceProxy target;
    if (!query.Set(shape) || !FixtureProxy(fixture, target) || !FinitePoint(start) || !FinitePoint(end) ||
        !Finite(angle))
        return false;
    const b2TOIOutput output = SweepAgainstFixture(query.proxy, target, start, end, angle, fixture);
    // Box2D reports this state when the cores overlap, radii left aside.
    if (output.state == b2TOIOutput::e_overlapped)
    {
        if (!startInside)
            return false;
        hit.overlapped = true;
        hit.time = 0.0f;
    }
    else if (output.state == b2TOIOutput::e_touching)
    {
        hit.overlapped = false;
        hit.time = output.t;
        // An overlap of the radii alone comes back as touching at a time near 0. The extra test
        // tells it from a shape that starts just short of the fixture, so that startInside covers
        // rounded shapes too.
        if (!startInside && output.t <= 1.1920929e-6f && QueryShapeOverlapsFixture(shape, start, angle, fixture))
            return false;
    }
    else
    {
        return false;
    }
    // Where the shape's origin is at the hit: a time of 0.3 from (0, 0) to (10, 0) gives (3, 0).
    // The contact is then worked out for the shape in that place.
    const b2Vec2 centroid = ToB2(start) + hit.time * (ToB2(end) - ToB2(start));
    hit.centroid = FromB2(centroid);
    ContactOf(shape, query, b2Transform(centroid, b2Rot(angle)), fixture, target, hit.point, hit.normal);
    return true;
}

// Treats the particle as a moving circle. Unlike CastQueryShape it accepts a start inside the
// fixture, with time 0, and it also reports the separation, which is negative when the two
// overlap. The contact is left untouched when the result is false.
bool CollideParticleWithFixture(const Vector2f& start, const Vector2f& end, float radius, b2Fixture* fixture,
                                ParticleContact2D& contact)
{
    if (!FinitePoint(start) || !FinitePoint(end) || !Finite(radius))
        return false;
    ShapeDescription2D circle;
    circle.kind = kShape2DCircle;
    circle.radius = radius;
    QueryProxy query;
    b2DistanceProxy target;
    if (!query.Set(circle) || !FixtureProxy(fixture, target))
        return false;
    const b2TOIOutput output = SweepAgainstFixture(query.proxy, target, start, end, 0.0f, fixture);
    if (output.state != b2TOIOutput::e_touching && output.state != b2TOIOutput::e_overlapped)
        return false;
    contact.time = output.state == b2TOIOutput::e_overlapped ? 0.0f : output.t;
    const b2Vec2 centre = ToB2(start) + contact.time * (ToB2(end) - ToB2(start));
    ContactOf(circle, query, b2Transform(centre, b2Rot(0.0f)), fixture, target, contact.point, contact.normal,
              &contact.separation);
    return true;
}

bool FixtureShapeTouchesSegment(b2Fixture* fixture, const Vector2f& start, const Vector2f& point)
{
    if (!FinitePoint(start) || !FinitePoint(point))
        return false;
    const b2Shape* shape = fixture->GetShape();
    const b2Transform& pose = fixture->GetBody()->GetTransform();
    // Catches a segment that ends inside the shape, which the ray cast can miss when the start
    // lies inside as well. Edges contain no points, so for them the ray decides.
    if (shape->TestPoint(pose, ToB2(point)))
        return true;
    b2RayCastInput input;
    input.p1 = ToB2(start);
    input.p2 = ToB2(point);
    input.maxFraction = 1.0f;
    // Without length there is no ray to cast, and the point itself has already been tested.
    if (b2DistanceSquared(input.p1, input.p2) <= 0.0f)
        return false;
    // A chain has one child per segment and the ray is tested against one child at a time; the
    // other shapes have a single child.
    for (int child = 0; child < shape->GetChildCount(); ++child)
    {
        b2RayCastOutput output;
        if (shape->RayCast(&output, input, pose, child))
            return true;
    }
    return false;
}

} // namespace Physics2DBox2D
