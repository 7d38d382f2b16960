/*
 * Builds Box2D fixtures from plain shape descriptions and answers questions about them afterwards.
 * A fixture made here carries a heap-allocated FixtureRecord behind its user data pointer, holding
 * the owner, layer bit and density; DestroyFixture frees it. Box2D itself is given density zero,
 * and the record keeps the mass both for density 1 and for the actual density. One shape can
 * become several fixtures, of which the first stands for the shape and carries its mass. Creating
 * and destroying are refused while the world is locked.
 */
#include "Runtime/Physics2D/Box2D/Physics2DBox2DInternal.h"

#include <cmath>

namespace Physics2DBox2D
{
using namespace Box2DAdapter;

// ---- Fixtures --------------------------------------------------------------

b2Fixture* CreateBoxFixture(b2Body* body, const Vector2f& halfExtents, const Vector2f& center,
                            const FixtureDefinition& definition)
{
    if (RefuseWhileLocked(body->GetWorld(), "Creating a 2D shape"))
        return nullptr;
    // The sign is dropped and the size is kept at b2_linearSlop or more: -2 gives 2, and 0 still
    // gives a box with some area. NaN or infinity becomes 0.5.
    float hx = Finite(halfExtents.x) ? std::max(std::fabs(halfExtents.x), b2_linearSlop) : 0.5f;
    float hy = Finite(halfExtents.y) ? std::max(std::fabs(halfExtents.y), b2_linearSlop) : 0.5f;
    b2PolygonShape box;
    box.SetAsBox(hx, hy, Finite(center.x) && Finite(center.y) ? ToB2(center) : b2Vec2(0.0f, 0.0f), 0.0f);
    box.m_radius = s_Tuning.polygonRadius;
    FixtureRecord* record = new FixtureRecord{definition.userData,
                                              Finite(definition.density) ? definition.density : 0.0f,
                                              definition.isSensor,
                                              false,
                                              definition.layerBit,
                                              {},
                                              0.0f};
    // At density 1 the mass equals the area: half extents 1 and 0.5 give 2. The polygon radius
    // adds nothing.
    box.ComputeMass(&record->unitMass, 1.0f);
    record->area = record->unitMass.mass;
    box.ComputeMass(&record->massData, record->density);
    b2FixtureDef def;
    def.shape = &box;
    // With density zero Box2D neither counts this fixture in its own mass sum nor recomputes the
    // body's mass on creation; the real figures stay in the record.
    def.density = 0.0f;
    def.friction = definition.friction;
    def.restitution = definition.bounciness;
    def.restitutionThreshold = s_Tuning.velocityThreshold;
    def.isSensor = definition.isSensor;
    def.userData.pointer = reinterpret_cast<uintptr_t>(record);
    return body->CreateFixture(&def);
}

// Ends the fixture's contacts, removes it from its body and frees its record. Null is ignored, and
// in a locked world nothing happens, so fixture and record stay alive.
void DestroyFixture(b2Fixture* fixture)
{
    if (fixture == nullptr || RefuseWhileLocked(fixture->GetBody()->GetWorld(), "Destroying a 2D shape"))
        return;
    // The contacts end while the fixture still names its owner.
    EndOwnContacts(ModuleWorldOf(fixture->GetBody()->GetWorld()), [fixture](OwnContact* contact)
                   { return contact->GetFixtureA() == fixture || contact->GetFixtureB() == fixture; });
    // The record is fetched before the fixture's memory goes and deleted after, because Box2D may
    // still report ending contacts from inside DestroyFixture.
    FixtureRecord* record = RecordOf(fixture);
    fixture->GetBody()->DestroyFixture(fixture);
    delete record;
}

float GetFixtureArea(b2Fixture* fixture)
{
    const FixtureRecord* record = RecordOf(fixture);
    return record != nullptr ? record->area : 0.0f;
}

Vector2f GetFixtureMassCenter(b2Fixture* fixture)
{
    const FixtureRecord* record = RecordOf(fixture);
    return record != nullptr ? FromB2(record->unitMass.center) : Vector2f();
}

bool IsFixtureSensor(b2Fixture* fixture)
{
    return fixture->IsSensor();
}

namespace
{
b2MassData ScaledMass(const b2MassData& unit, float density)
{
    b2MassData data;
    data.mass = unit.mass * density;
    data.center = unit.center;
    data.I = unit.I * density;
    return data;
}

// The mass at density 1 of the rounded segment p1-p2 of the radius: the
// rectangle between the end centres and the two half discs, about the body
// origin.
b2MassData CapsuleUnitMass(const b2Vec2& p1, const b2Vec2& p2, float radius)
{
    const float length = b2Distance(p1, p2);
    const float rr = radius * radius;
    const float boxMass = 2.0f * radius * length;
    const float circleMass = b2_pi * rr;
    b2MassData data;
    data.mass = boxMass + circleMass;
    data.center = 0.5f * (p1 + p2);
    const float lc = 4.0f * radius / (3.0f * b2_pi);
    const float h = 0.5f * length;
    // Moves the two half discs from the capsule's middle out to its ends, lc being the distance of
    // a half disc's centroid from its flat side. For radius 1 and length 2 this is pi * (0.5 + 1 +
    // 0.849), about 7.38, and the rectangle adds about 2.67.
    const float circleInertia = circleMass * (0.5f * rr + h * h + 2.0f * h * lc);
    const float boxInertia = boxMass * (4.0f * rr + length * length) / 12.0f;
    data.I = circleInertia + boxInertia + data.mass * b2Dot(data.center, data.center);
    return data;
}

// Makes one fixture and its record for a single piece of a shape. The piece that stands for the
// shape gets first = true; pieces that must not add mass come with a zero unitMass, which stays
// zero at any finite density.
b2Fixture* AddFixture(b2Body* body, const b2Shape& shape, const FixtureDefinition& definition, ShapeKind2D kind,
                      bool first, const b2MassData& unitMass)
{
    const float density = Finite(definition.density) ? definition.density : 0.0f;
    FixtureRecord* record = new FixtureRecord{definition.userData, density, definition.isSensor, false,
                                              definition.layerBit, {},      unitMass.mass};
    record->unitMass = unitMass;
    record->kind = kind;
    record->first = first;
    record->massData = ScaledMass(unitMass, density);
    b2FixtureDef def;
    def.shape = &shape;
    def.density = 0.0f;
    def.friction = definition.friction;
    def.restitution = definition.bounciness;
    def.restitutionThreshold = s_Tuning.velocityThreshold;
    def.isSensor = definition.isSensor;
    def.userData.pointer = reinterpret_cast<uintptr_t>(record);
    return body->CreateFixture(&def);
}
} // namespace

// Runs welding and hull wrapping on a copy first, so that b2PolygonShape::Set gets points it can
// use. The threshold is a squared distance. Non-finite points, fewer than three distinct ones and
// shapes without area are rejected.
bool ValidatePolygonPiece(const Vector2f* points, int count, float threshold)
{
    if (points == nullptr || count < 3 || count > b2_maxPolygonVertices)
        return false;
    b2Vec2 kept[b2_maxPolygonVertices];
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        const b2Vec2 v = ToB2(points[i]);
        if (!Finite(v.x) || !Finite(v.y))
            return false;
        bool unique = true;
        for (int j = 0; j < n && unique; ++j)
            unique = b2DistanceSquared(v, kept[j]) >= threshold;
        if (unique)
            kept[n++] = v;
    }
    if (n < 3)
        return false;
    // Gift wrapping from the vertex of largest x (ties: smaller y).
    int start = 0;
    for (int i = 1; i < n; ++i)
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    int hull[b2_maxPolygonVertices];
    int m = 0;
    int current = start;
    for (;;)
    {
        // Bounds the walk in case rounding keeps it from coming back to the start; without this
        // the hull array would overflow.
        if (m >= b2_maxPolygonVertices)
            return false;
        hull[m++] = current;
        int next = 0;
        for (int j = 1; j < n; ++j)
        {
            if (next == current)
            {
                next = j;
                continue;
            }
            const b2Vec2 r = kept[next] - kept[current];
            const b2Vec2 v = kept[j] - kept[current];
            const float c = b2Cross(r, v);
            // A negative cross product means j lies to the right of the edge to next, so j takes
            // over and the hull runs counter-clockwise. On a tie the farther point wins: from
            // (2,0), (2,2) beats (2,1), which keeps points in the middle of a side out of the
            // hull.
            if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared()))
                next = j;
        }
        current = next;
        if (next == start)
            break;
    }
    if (m < 3)
        return false;
    // The area is summed as triangles around the corners' average, which loses less precision than
    // fanning from a distant origin. A unit square gives 4 * 0.25 = 1.
    b2Vec2 centroid(0.0f, 0.0f);
    for (int i = 0; i < m; ++i)
        centroid += kept[hull[i]];
    centroid *= 1.0f / static_cast<float>(m);
    float area = 0.0f;
    for (int i = 0; i < m; ++i)
    {
        const b2Vec2& a = kept[hull[i]];
        const b2Vec2& b = kept[hull[(i + 1) % m]];
        if (b2DistanceSquared(a, b) <= 1.4210855e-14f)
            return false;
        area += 0.5f * b2Cross(a - centroid, b - centroid);
    }
    return area > 1.1920929e-7f;
}

// Upper bound for the fixtures a shape needs. A capsule with four points is a rectangle and two
// discs; five points make 4 segments as an edge and 5 as a closed chain. Zero means too few points
// to build anything.
int FixturesOfShape(const ShapeDescription2D& shape)
{
    switch (shape.kind)
    {
    case kShape2DCapsule:
        return shape.pointCount == 4 ? 3 : 1;
    case kShape2DEdge:
        return shape.chainCount >= 2 ? shape.chainCount - 1 : 0;
    case kShape2DChain:
        return shape.chainCount >= 3 ? shape.chainCount : 0;
    default:
        return 1;
    }
}

bool ShapeWithinBox2DRange(const ShapeDescription2D& shape)
{
    // The negated test lets NaN pass as within range, while infinity fails. NaN is left to the
    // finite checks in CreateShapeFixtures.
    const auto within = [](float value) { return !(std::fabs(value) > kLargestShapeCoordinate2D); };
    const auto pointWithin = [&](const Vector2f& v) { return within(v.x) && within(v.y); };
    bool ok = pointWithin(shape.center) && pointWithin(shape.p1) && pointWithin(shape.p2) && within(shape.radius);
    for (int i = 0; i < shape.pointCount && i < 8; ++i)
        ok = ok && pointWithin(shape.points[i]);
    for (int i = 0; i < shape.chainCount && shape.chainPoints != nullptr; ++i)
        ok = ok && pointWithin(shape.chainPoints[i]);
    return ok;
}

// Returns how many fixtures it wrote to out, packed from index 0. The buffer needs room for
// FixturesOfShape(shape) entries, or nothing is built. Invalid circles, polygons and capsules
// return 0 before a fixture exists, whereas edges and chains just lose their bad segments.
int CreateShapeFixtures(b2Body* body, const ShapeDescription2D& shape, const FixtureDefinition& definition,
                        b2Fixture** out, int capacity)
{
    if (body == nullptr || RefuseWhileLocked(body->GetWorld(), "Creating a 2D shape"))
        return 0;
    const int needed = FixturesOfShape(shape);
    if (needed == 0 || needed > capacity)
        return 0;
    int made = 0;
    // For pieces that add no mass: the capsule's end discs, which its first fixture already
    // accounts for, and edges, which have no area.
    b2MassData noMass{};
    switch (shape.kind)
    {
    case kShape2DCircle:
    {
        if (!FinitePoint(shape.center) || !(shape.radius > 0.0f) || !Finite(shape.radius))
            return 0;
        b2CircleShape circle;
        circle.m_p = ToB2(shape.center);
        circle.m_radius = shape.radius;
        b2MassData unit;
        circle.ComputeMass(&unit, 1.0f);
        out[made++] = AddFixture(body, circle, definition, kShape2DCircle, true, unit);
        break;
    }
    case kShape2DPolygon:
    {
        if (shape.pointCount < 3 || shape.pointCount > b2_maxPolygonVertices)
            return 0;
        b2Vec2 points[b2_maxPolygonVertices];
        for (int i = 0; i < shape.pointCount; ++i)
            points[i] = ToB2(shape.points[i]);
        // Box2D welds closer than half the linear slop and cannot refuse.
        if (!ValidatePolygonPiece(shape.points, shape.pointCount, 0.25f * b2_linearSlop * b2_linearSlop))
            return 0;
        b2PolygonShape polygon;
        polygon.Set(points, shape.pointCount);
        polygon.m_radius = s_Tuning.polygonRadius;
        b2MassData unit;
        polygon.ComputeMass(&unit, 1.0f);
        out[made++] = AddFixture(body, polygon, definition, kShape2DPolygon, true, unit);
        break;
    }
    case kShape2DCapsule:
    {
        if (!(shape.radius > 0.0f) || !Finite(shape.radius) || !FinitePoint(shape.p1) || !FinitePoint(shape.p2))
            return 0;
        // The whole capsule's mass goes on its first fixture. Adding up a rectangle and two full
        // discs would count the overlap twice: with radius 1 and length 2 that is 4 + 2 * pi,
        // about 10.28, instead of 4 + pi, about 7.14.
        const b2MassData unit = CapsuleUnitMass(ToB2(shape.p1), ToB2(shape.p2), shape.radius);
        b2CircleShape end;
        end.m_radius = shape.radius;
        if (shape.pointCount != 4)
        {
            // Ends closer than the weld distance: the capsule is one circle.
            end.m_p = 0.5f * (ToB2(shape.p1) + ToB2(shape.p2));
            out[made++] = AddFixture(body, end, definition, kShape2DCapsule, true, unit);
            RecordOf(out[0])->capsuleP1 = RecordOf(out[0])->capsuleP2 = end.m_p;
            RecordOf(out[0])->capsuleRadius = shape.radius;
            break;
        }
        b2Vec2 points[4];
        for (int i = 0; i < 4; ++i)
            points[i] = ToB2(shape.points[i]);
        if (!ValidatePolygonPiece(shape.points, 4, 0.25f * b2_linearSlop * b2_linearSlop))
            return 0;
        b2PolygonShape rectangle;
        rectangle.Set(points, 4);
        rectangle.m_radius = s_Tuning.polygonRadius;
        out[made++] = AddFixture(body, rectangle, definition, kShape2DCapsule, true, unit);
        RecordOf(out[0])->capsuleP1 = ToB2(shape.p1);
        RecordOf(out[0])->capsuleP2 = ToB2(shape.p2);
        RecordOf(out[0])->capsuleRadius = shape.radius;
        // One circle object serves both ends, as Box2D clones the shape on creation.
        end.m_p = ToB2(shape.p1);
        out[made++] = AddFixture(body, end, definition, kShape2DCapsule, false, noMass);
        end.m_p = ToB2(shape.p2);
        out[made++] = AddFixture(body, end, definition, kShape2DCapsule, false, noMass);
        break;
    }
    case kShape2DEdge:
    case kShape2DChain:
    {
        // Two-sided edges (Box2D's chains collide from one side only).
        const bool loop = shape.kind == kShape2DChain;
        for (int i = 0; i < needed; ++i)
        {
            const Vector2f& a = shape.chainPoints[i];
            // The modulo closes a loop: with 4 points, segment 3 runs from point 3 to point 0. An
            // open edge stops one segment earlier and does not wrap.
            const Vector2f& b = shape.chainPoints[(i + 1) % shape.chainCount];
            // A non-finite point costs the segments on both sides of it. With 5 open points and
            // point 2 bad, segments 0 and 3 remain.
            if (!FinitePoint(a) || !FinitePoint(b))
                continue;
            b2EdgeShape edge;
            edge.SetTwoSided(ToB2(a), ToB2(b));
            edge.m_radius = s_Tuning.polygonRadius;
            // Uses made rather than i, so the output has no gaps and the first flag lands on a
            // segment that exists even when segment 0 was skipped.
            out[made] = AddFixture(body, edge, definition, loop ? kShape2DChain : kShape2DEdge, made == 0, noMass);
            ++made;
        }
        break;
    }
    }
    return made;
}

bool IsFirstFixtureOfShape(b2Fixture* fixture)
{
    const FixtureRecord* record = RecordOf(fixture);
    return record == nullptr || record->first;
}

b2Body* GetFixtureBody(b2Fixture* fixture)
{
    return fixture->GetBody();
}

b2Fixture* GetFirstFixture(b2Body* body)
{
    return body->GetFixtureList();
}

b2Fixture* GetNextFixture(b2Fixture* fixture)
{
    return fixture->GetNext();
}

void RefilterFixture(b2Fixture* fixture)
{
    fixture->Refilter();
}

void* GetFixtureUserData(b2Fixture* fixture)
{
    const FixtureRecord* record = RecordOf(fixture);
    return record != nullptr ? record->userData : nullptr;
}

FixtureQueryFacts GetFixtureQueryFacts(b2Fixture* fixture)
{
    return QueryFactsOf(fixture);
}

// Changes the record only; pairs already filtered keep their result until RefilterFixture is
// called.
void SetFixtureLayerBit(b2Fixture* fixture, uint32_t layerBit)
{
    if (FixtureRecord* record = RecordOf(fixture))
        record->layerBit = layerBit;
}

void SetFixtureSole(b2Fixture* fixture, bool sole)
{
    if (FixtureRecord* record = RecordOf(fixture))
        record->soleFixture = sole;
}

// The kind comes from the record because Box2D's type cannot tell a capsule apart: its first
// fixture is a polygon or a circle.
ShapeKind2D GetFixtureShapeKind(b2Fixture* fixture)
{
    const FixtureRecord* record = RecordOf(fixture);
    return record != nullptr ? record->kind : static_cast<ShapeKind2D>(fixture->GetType());
}

float GetFixtureFriction(b2Fixture* fixture)
{
    return fixture->GetFriction();
}

float GetFixtureBounciness(b2Fixture* fixture)
{
    return fixture->GetRestitution();
}

// Box2D does not apply this to contacts that already exist; they keep the values mixed earlier.
void SetFixtureMaterial(b2Fixture* fixture, float friction, float bounciness)
{
    fixture->SetFriction(friction);
    fixture->SetRestitution(bounciness);
}

float GetFixtureDensity(b2Fixture* fixture)
{
    const FixtureRecord* record = RecordOf(fixture);
    return record != nullptr ? record->density : 0.0f;
}

// Rescales the recorded mass without touching the body, so the caller has to reset the body's mass
// afterwards, as Collider2D::SetDensity does.
void SetFixtureDensity(b2Fixture* fixture, float density)
{
    FixtureRecord* record = RecordOf(fixture);
    if (record == nullptr || !Finite(density))
        return;
    record->density = density;
    record->massData = ScaledMass(record->unitMass, density);
}

float GetFixtureRadius(b2Fixture* fixture)
{
    return fixture->GetShape()->m_radius;
}

// Points are in body space. A polygon is cut to the capacity, an edge needs room for both ends or
// gives nothing, and a circle yields its centre.
int GetFixtureVertices(b2Fixture* fixture, Vector2f* out, int capacity)
{
    switch (fixture->GetType())
    {
    case b2Shape::e_polygon:
    {
        const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(fixture->GetShape());
        const int count = std::min(polygon->m_count, capacity);
        for (int i = 0; i < count; ++i)
            out[i] = FromB2(polygon->m_vertices[i]);
        return count;
    }
    case b2Shape::e_edge:
    {
        const b2EdgeShape* edge = static_cast<const b2EdgeShape*>(fixture->GetShape());
        if (capacity < 2)
            return 0;
        out[0] = FromB2(edge->m_vertex1);
        out[1] = FromB2(edge->m_vertex2);
        return 2;
    }
    case b2Shape::e_circle:
        if (capacity < 1)
            return 0;
        out[0] = FromB2(static_cast<const b2CircleShape*>(fixture->GetShape())->m_p);
        return 1;
    default:
        return 0;
    }
}

bool FixtureTestPoint(b2Fixture* fixture, const Vector2f& worldPoint)
{
    if (!FinitePoint(worldPoint))
        return false;
    if (fixture->GetType() == b2Shape::e_edge)
        return false;
    return fixture->TestPoint(ToB2(worldPoint));
}

// World bounds at the body's current transform, computed afresh rather than read from the broad
// phase, whose boxes are enlarged.
void GetFixtureBounds(b2Fixture* fixture, Vector2f& lower, Vector2f& upper)
{
    const b2Shape* shape = fixture->GetShape();
    const b2Transform& xf = fixture->GetBody()->GetTransform();
    b2AABB box;
    shape->ComputeAABB(&box, xf, 0);
    for (int child = 1; child < shape->GetChildCount(); ++child)
    {
        b2AABB more;
        shape->ComputeAABB(&more, xf, child);
        box.Combine(more);
    }
    lower = FromB2(box.lowerBound);
    upper = FromB2(box.upperBound);
}

// The list holds contacts whose bounds overlap, touching or not, so near neighbours wake as well
// as the body itself.
void WakeContactBodies(b2Body* body)
{
    for (b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next)
    {
        WakeBody(edge->contact->GetFixtureA()->GetBody());
        WakeBody(edge->contact->GetFixtureB()->GetBody());
    }
}

bool GetContactValues(b2Fixture* a, b2Fixture* b, float& friction, float& restitution)
{
    for (b2ContactEdge* edge = a->GetBody()->GetContactList(); edge != nullptr; edge = edge->next)
    {
        b2Contact* contact = edge->contact;
        // Either fixture may be A in Box2D's contact, so both orders match. When no touching
        // contact is found, friction and restitution keep the caller's values.
        const bool pair = (contact->GetFixtureA() == a && contact->GetFixtureB() == b) ||
                          (contact->GetFixtureA() == b && contact->GetFixtureB() == a);
        if (pair && contact->IsTouching())
        {
            friction = contact->GetFriction();
            restitution = contact->GetRestitution();
            return true;
        }
    }
    return false;
}
} // namespace Physics2DBox2D
