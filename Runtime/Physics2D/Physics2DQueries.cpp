#include "Runtime/Physics2D/Physics2DQueries.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics2D/Box2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"

using namespace Physics2DBox2D;

namespace
{
constexpr float kLargest = 3.4028235e38f;
constexpr float kUnboundedDistance = 100000.0f;
constexpr float kMinimumCastSize = 0.0001f;

float NoInfinity(float value, float replacement)
{
    return std::isinf(value) ? replacement : value;
}

float WrapDegrees(float a)
{
    return a - 360.0f * std::floor(a / 360.0f);
}

bool Finite(float value)
{
    return std::isfinite(value);
}

bool Finite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

b2World* World()
{
    Physics2DWorld* world = GetPhysics2DWorld();
    return world != nullptr ? world->GetWorld() : nullptr;
}

bool QueriesHitTriggers()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings == nullptr || settings->GetQueriesHitTriggers();
}

bool QueriesStartInColliders()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings == nullptr || settings->GetQueriesStartInColliders();
}

float WorldZ(const Collider2D& collider)
{
    const Transform* transform = collider.GetTransform();
    return transform != nullptr ? transform->GetPosition().z : 0.0f;
}

Vector2f Normalised(const Vector2f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? Vector2f(v.x / length, v.y / length) : Vector2f();
}

// The filter state of one query.
struct Query
{
    QueryFilter2D filter;
    bool hitTriggers = QueriesHitTriggers();
    const Collider2D* ignoredCollider = nullptr;
    b2Body* ignoredBody = nullptr;

    Collider2D* Accept(b2Fixture* fixture) const { return Accept(fixture, GetFixtureQueryFacts(fixture)); }
    // The same for a fixture whose facts the caller has already read. The
    // trigger flag and layer come from the fixture (its sensor flag is its
    // collider's trigger flag), so the collider is not read.
    Collider2D* Accept(b2Fixture* fixture, const FixtureQueryFacts& facts) const
    {
        Collider2D* collider = static_cast<Collider2D*>(facts.userData);
        if (collider == nullptr || collider == ignoredCollider)
            return nullptr;
        if (facts.isSensor && !(filter.useTriggers && hitTriggers))
            return nullptr;
        if (filter.useLayerMask && (static_cast<uint32_t>(filter.layerMask) & facts.layerBit) == 0)
            return nullptr;
        if ((ignoredBody != nullptr || DepthLimited()) && !PassesBodyAndDepth(fixture, *collider))
            return nullptr;
        return collider;
    }
    // A depth range of the whole float line (the default) keeps every
    // collider: its transform is not read.
    bool DepthLimited() const { return filter.useDepth && (filter.minDepth > -kLargest || filter.maxDepth < kLargest); }

private:
    // The tests that call out (the fixture's body, the collider's transform),
    // out of the way of the usual query, which asks neither.
    [[gnu::noinline]] bool PassesBodyAndDepth(b2Fixture* fixture, const Collider2D& collider) const
    {
        if (ignoredBody != nullptr && GetFixtureBody(fixture) == ignoredBody)
            return false;
        return !DepthLimited() || filter.IsFilteringDepth(WorldZ(collider));
    }
};

// The hits of one query, at most one per collider: a collider met again
// keeps the nearer hit (the first of equal ones) in the place of its first.
// Past a few hits the place is found through an address table, not by a
// search of the list. The table is the thread's own and outlives the query;
// each query stamps its entries with a new generation, so older ones read as
// empty and the table is never cleared, only grown.
class NearestHits
{
public:
    NearestHits(QueryHits2D& out, bool byDistance) : m_Out(out), m_ByDistance(byDistance) {}

    void Keep(const QueryHit2D& hit)
    {
        const size_t found = Find(hit.collider);
        if (found == kNone)
        {
            m_Out.push_back(hit);
            if (m_Table == nullptr ? m_Out.size() > kSearchedHits : 2 * m_Out.size() > m_Mask)
                Rebuild();
            else if (m_Table != nullptr)
                Insert(m_Out.size() - 1);
            return;
        }
        QueryHit2D& kept = m_Out[found];
        if (m_ByDistance ? hit.distance < kept.distance : hit.fraction < kept.fraction)
            kept = hit;
    }
    // A ray's hit on a collider the query cannot have met before: no search,
    // and the fields written in place (a hit made on the stack and copied
    // costs a stalled wide load of narrow stores).
    void KeepNewRayHit(const Vector2f& point, const Vector2f& normal, float fraction, Collider2D* collider)
    {
        QueryHit2D& hit = m_Out.emplace_back();
        hit.centroid = hit.point = point;
        hit.normal = normal;
        hit.fraction = fraction;
        hit.collider = collider;
        if (m_Table != nullptr)
            IndexLast();
    }
    // The same while the list has room and no address table; false, with
    // nothing kept, otherwise.
    bool TryKeepNewRayHit(const Vector2f& point, const Vector2f& normal, float fraction, Collider2D* collider)
    {
        if (m_Table != nullptr || m_Out.size() == m_Out.capacity())
            return false;
        QueryHit2D& hit = m_Out.emplace_back();
        hit.centroid = hit.point = point;
        hit.normal = normal;
        hit.fraction = fraction;
        hit.collider = collider;
        return true;
    }
    bool Empty() const { return m_Out.empty(); }

private:
    [[gnu::noinline]] void IndexLast()
    {
        if (2 * m_Out.size() > m_Mask)
            Rebuild();
        else
            Insert(m_Out.size() - 1);
    }
    static constexpr size_t kNone = ~size_t(0);
    static constexpr size_t kSearchedHits = 8;

    struct Slot
    {
        const Collider2D* collider = nullptr;
        uint32_t index = 0;
        uint32_t generation = 0; // the slot is empty unless it is the query's
    };
    struct Table
    {
        std::vector<Slot> slots;
        uint32_t generation = 0;
    };
    static Table& ThreadTable()
    {
        static thread_local Table table;
        return table;
    }
    size_t Home(const Collider2D* collider) const
    {
        const uint64_t bits = reinterpret_cast<uintptr_t>(collider);
        return size_t((bits >> 4) * 0x9E3779B97F4A7C15ull >> 32) & m_Mask;
    }
    size_t Find(const Collider2D* collider) const
    {
        if (m_Table == nullptr)
        {
            for (size_t i = 0; i < m_Out.size(); ++i)
                if (m_Out[i].collider == collider)
                    return i;
            return kNone;
        }
        const Slot* slots = m_Table->slots.data();
        for (size_t slot = Home(collider);; slot = (slot + 1) & m_Mask)
        {
            if (slots[slot].generation != m_Generation)
                return kNone;
            if (slots[slot].collider == collider)
                return slots[slot].index;
        }
    }
    void Insert(size_t index)
    {
        Slot* slots = m_Table->slots.data();
        const Collider2D* collider = m_Out[index].collider;
        size_t slot = Home(collider);
        while (slots[slot].generation == m_Generation)
            slot = (slot + 1) & m_Mask;
        slots[slot] = {collider, uint32_t(index), m_Generation};
    }
    // A fresh generation in a table of at least four slots per hit.
    void Rebuild()
    {
        m_Table = &ThreadTable();
        std::vector<Slot>& slots = m_Table->slots;
        if (slots.size() < 4 * m_Out.size())
        {
            size_t size = 256;
            while (size < 4 * m_Out.size())
                size *= 2;
            slots.assign(size, Slot());
            m_Table->generation = 0;
        }
        if (++m_Table->generation == 0)
        {
            std::fill(slots.begin(), slots.end(), Slot());
            m_Table->generation = 1;
        }
        m_Generation = m_Table->generation;
        m_Mask = slots.size() - 1;
        for (size_t i = 0; i < m_Out.size(); ++i)
            Insert(i);
    }

    QueryHits2D& m_Out;
    bool m_ByDistance;
    Table* m_Table = nullptr; // null while the list is searched
    uint32_t m_Generation = 0;
    size_t m_Mask = 0;
};

// The bits of a float that is not NaN, as an unsigned number in the float's
// order; -0 and +0 give the same number, as they compare equal.
uint32_t OrderedBits(float value)
{
    uint32_t bits;
    const float zeroMerged = value + 0.0f; // -0 + 0 is +0
    std::memcpy(&bits, &zeroMerged, sizeof(bits));
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// The hits by fraction into `sorted` by insertion, equal ones in the order
// found, reading them backwards when `backwards` (each then goes before the
// equal ones already placed, which were found after it), while that takes at
// most `budget` moves; false when it would take more or a fraction is NaN.
// The hits themselves are only read.
bool InsertionSortInto(const QueryHits2D& hits, bool backwards, size_t budget, QueryHits2D& sorted)
{
    const size_t count = hits.size();
    sorted.resize(count);
    QueryHit2D* out = sorted.data();
    for (size_t n = 0; n < count; ++n)
    {
        const QueryHit2D& hit = hits[backwards ? count - 1 - n : n];
        const float fraction = hit.fraction;
        if (std::isnan(fraction))
            return false;
        size_t j = n;
        if (backwards)
            for (; j > 0 && out[j - 1].fraction >= fraction; --j)
                out[j] = out[j - 1];
        else
            for (; j > 0 && out[j - 1].fraction > fraction; --j)
                out[j] = out[j - 1];
        out[j] = hit;
        const size_t moved = n - j;
        if (moved > budget)
            return false;
        budget -= moved;
    }
    return true;
}

// A list far from order: one integer key per hit, its fraction's ordered bits
// above its place (so the place breaks ties and every key is unique), sorted,
// and each hit moved once into `sorted`.
void SortByKeysInto(const QueryHits2D& hits, QueryHits2D& sorted)
{
    static thread_local std::vector<uint64_t> keys;
    keys.resize(hits.size());
    for (size_t i = 0; i < hits.size(); ++i)
        keys[i] = uint64_t(OrderedBits(hits[i].fraction)) << 32 | uint32_t(i);
    std::sort(keys.begin(), keys.end());
    sorted.resize(hits.size());
    for (size_t i = 0; i < keys.size(); ++i)
        sorted[i] = hits[uint32_t(keys[i])];
}

// Ordered by fraction, equal fractions in the order found; a list already in
// order (as a single hit or a short row often is) is left as it is. Box2D's
// tree walk visits a node's second child first, so a ray along a row of
// colliders meets them mostly farthest first: a list that begins above where
// it ends is read backwards, which leaves such a walk a few neighbours out of
// place for one insertion pass into a list the thread keeps (no keys); one
// still far from order is sorted by keys. Lists with a NaN fraction keep the
// standard stable sort.
void SortByFraction(QueryHits2D& hits)
{
    const auto nearer = [](const QueryHit2D& a, const QueryHit2D& b) { return a.fraction < b.fraction; };
    if (std::is_sorted(hits.begin(), hits.end(), nearer))
        return;
    static thread_local QueryHits2D sorted;
    const bool backwards = hits.front().fraction > hits.back().fraction;
    if (!InsertionSortInto(hits, backwards, 2 * hits.size(), sorted))
    {
        if (std::any_of(hits.begin(), hits.end(), [](const QueryHit2D& hit) { return std::isnan(hit.fraction); }))
        {
            std::stable_sort(hits.begin(), hits.end(), nearer);
            return;
        }
        SortByKeysInto(hits, sorted);
    }
    hits.swap(sorted);
}

void SortByDepth(QueryColliders2D& colliders)
{
    std::stable_sort(colliders.begin(), colliders.end(),
                     [](const Collider2D* a, const Collider2D* b) { return WorldZ(*a) < WorldZ(*b); });
}

// ---- Overlaps ----

struct OverlapRun
{
    const Query* query;
    const ShapeDescription2D* shape; // null for a point
    Vector2f position;
    float angle;
    QueryColliders2D* out;
};

bool VisitOverlap(void* userData, b2Fixture* fixture)
{
    OverlapRun& run = *static_cast<OverlapRun*>(userData);
    Collider2D* collider = run.query->Accept(fixture);
    if (collider == nullptr || std::find(run.out->begin(), run.out->end(), collider) != run.out->end())
        return true;
    const bool inside =
        run.shape == nullptr
            ? FixtureTestPoint(fixture, run.position)
            : IsQueryFixture(fixture) && QueryShapeOverlapsFixture(*run.shape, run.position, run.angle, fixture);
    if (inside)
        run.out->push_back(collider);
    return true;
}

void RunOverlap(const Query& query, const ShapeDescription2D* shape, const Vector2f& position, float angle,
                QueryColliders2D& out)
{
    out.clear();
    OverlapRun run{&query, shape, position, angle, &out};
    Vector2f lower = position, upper = position;
    if (shape != nullptr)
        GetQueryShapeBounds(*shape, position, angle, lower, upper);
    QueryWorldBox(World(), lower, upper, &VisitOverlap, &run);
    SortByDepth(out);
}

// ---- Rays ----

struct RayRun
{
    const Query* query;
    Vector2f start;
    NearestHits* out;
    // No hit came before the walk (none from inside at the start): Box2D
    // reports each fixture at most once a walk (no fixture has more than one
    // child), so a collider of one fixture is met at most once.
    bool firstMeetings;
    // The query asks nothing of bodies, depths or normals (and no hit came
    // before the walk); the layer bits it keeps (every bit without a layer
    // mask) and whether triggers pass.
    bool plain;
    uint32_t plainLayers;
    bool triggersPass;
};

// A hit on a collider the walk may have met before, or of several fixtures:
// the nearer of the two is kept. Out of the way of the usual first meeting.
[[gnu::noinline]] void KeepRayHit(RayRun& run, const Vector2f& point, const Vector2f& normal, float fraction,
                                  Collider2D* collider)
{
    QueryHit2D hit;
    hit.centroid = hit.point = point;
    hit.normal = normal;
    hit.fraction = fraction;
    hit.collider = collider;
    run.out->Keep(hit);
}

[[gnu::noinline]] float VisitRayFully(RayRun& run, b2Fixture* fixture, const FixtureQueryFacts& facts,
                                      const Vector2f& point, const Vector2f& normal, float fraction)
{
    if (facts.userData != nullptr && facts.userData == run.query->ignoredCollider)
        return 1.0f;
    Collider2D* collider = run.query->Accept(fixture, facts);
    if (collider == nullptr || !run.query->filter.IsFilteringNormalAngle(normal))
        return -1.0f;
    // The distance comes once the hits are known (KeepDistances).
    if (run.firstMeetings && facts.soleFixture)
        run.out->KeepNewRayHit(point, normal, fraction, collider);
    else
        KeepRayHit(run, point, normal, fraction, collider);
    return 1.0f;
}

// The usual meeting first, with nothing to call: a plain query meeting a
// collider of one fixture that passes its filter, kept in place while the
// list has room. Anything else takes the whole path.
float VisitRay(void* userData, b2Fixture* fixture, FixtureQueryFacts facts, const Vector2f& point,
               const Vector2f& normal, float fraction)
{
    RayRun& run = *static_cast<RayRun*>(userData);
    if (run.plain && facts.soleFixture && (facts.layerBit & run.plainLayers) != 0 &&
        (!facts.isSensor || run.triggersPass) && facts.userData != nullptr &&
        facts.userData != run.query->ignoredCollider &&
        run.out->TryKeepNewRayHit(point, normal, fraction, static_cast<Collider2D*>(facts.userData)))
        return 1.0f;
    return VisitRayFully(run, fixture, facts, point, normal, fraction);
}

// Each kept hit's distance from the start: 0 at the start itself.
// Four hits a step: the square roots, which bound the loop, are taken
// together (correctly rounded like the single one, so the same values).
void KeepDistances(const Vector2f& start, QueryHits2D& hits)
{
    const size_t count = hits.size();
    size_t i = 0;
    const __m128 startX = _mm_set1_ps(start.x), startY = _mm_set1_ps(start.y);
    for (; i + 4 <= count; i += 4)
    {
        QueryHit2D* h = &hits[i];
        const __m128 dx = _mm_sub_ps(_mm_setr_ps(h[0].point.x, h[1].point.x, h[2].point.x, h[3].point.x), startX);
        const __m128 dy = _mm_sub_ps(_mm_setr_ps(h[0].point.y, h[1].point.y, h[2].point.y, h[3].point.y), startY);
        const __m128 atStart =
            _mm_cmpeq_ps(_mm_setr_ps(h[0].fraction, h[1].fraction, h[2].fraction, h[3].fraction), _mm_setzero_ps());
        alignas(16) float distance[4];
        _mm_store_ps(distance, _mm_andnot_ps(atStart, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)))));
        for (int k = 0; k < 4; ++k)
            h[k].distance = distance[k];
    }
    for (; i < count; ++i)
    {
        QueryHit2D& hit = hits[i];
        const float dx = hit.point.x - start.x, dy = hit.point.y - start.y;
        hit.distance = hit.fraction == 0.0f ? 0.0f : std::sqrt(dx * dx + dy * dy);
    }
}

void RunRay(const Query& query, const Vector2f& start, const Vector2f& end, bool startInside, QueryHits2D& out)
{
    out.clear();
    NearestHits nearest(out, false);
    const Vector2f line(end.x - start.x, end.y - start.y);
    const float lengthSquared = line.x * line.x + line.y * line.y;
    if (startInside || QueriesStartInColliders())
    {
        QueryColliders2D inside;
        RunOverlap(query, nullptr, start, 0.0f, inside);
        const Vector2f normal = lengthSquared > 1.4210855e-14f ? Normalised(Vector2f(-line.x, -line.y)) : Vector2f();
        for (Collider2D* collider : inside)
        {
            QueryHit2D hit;
            hit.centroid = hit.point = start;
            hit.normal = normal;
            hit.collider = collider;
            nearest.Keep(hit);
        }
    }
    if (lengthSquared > 0.0f)
    {
        const QueryFilter2D& filter = query.filter;
        RayRun run{&query,
                   start,
                   &nearest,
                   nearest.Empty(),
                   nearest.Empty() && query.ignoredBody == nullptr && !query.DepthLimited() && !filter.useNormalAngle,
                   filter.useLayerMask ? static_cast<uint32_t>(filter.layerMask) : ~0u,
                   filter.useTriggers && query.hitTriggers};
        RayCastWorld(World(), start, end, &VisitRay, &run);
    }
    KeepDistances(start, out);
    SortByFraction(out);
}

// ---- Shape casts ----

struct CastRun
{
    const Query* query;
    std::vector<std::pair<b2Fixture*, Collider2D*>> candidates;
};

bool VisitCastCandidate(void* userData, b2Fixture* fixture)
{
    CastRun& run = *static_cast<CastRun*>(userData);
    if (!IsQueryFixture(fixture))
        return true;
    if (Collider2D* collider = run.query->Accept(fixture))
        run.candidates.emplace_back(fixture, collider);
    return true;
}

// Hits of the shape swept from start to end, unsorted and one per collider.
void CollectShapeCast(const Query& query, const ShapeDescription2D& shape, const Vector2f& start, const Vector2f& end,
                      float angle, NearestHits& out)
{
    Vector2f lowA, highA, lowB, highB;
    GetQueryShapeBounds(shape, start, angle, lowA, highA);
    GetQueryShapeBounds(shape, end, angle, lowB, highB);
    CastRun run{&query, {}};
    QueryWorldBox(World(), Vector2f(std::min(lowA.x, lowB.x), std::min(lowA.y, lowB.y)),
                  Vector2f(std::max(highA.x, highB.x), std::max(highA.y, highB.y)), &VisitCastCandidate, &run);
    const bool startInside = QueriesStartInColliders();
    for (const auto& [fixture, collider] : run.candidates)
    {
        ShapeCastHit2D cast;
        if (!CastQueryShape(shape, start, end, angle, fixture, startInside, cast))
            continue;
        if (!query.filter.IsFilteringNormalAngle(cast.normal))
            continue;
        QueryHit2D hit;
        hit.centroid = cast.centroid;
        hit.point = cast.point;
        hit.normal = cast.normal;
        hit.fraction = cast.time;
        const float dx = cast.centroid.x - start.x, dy = cast.centroid.y - start.y;
        hit.distance = std::sqrt(dx * dx + dy * dy);
        hit.collider = collider;
        out.Keep(hit);
    }
}

// The end of a cast: the direction normalised, an infinite distance taken
// as the unbounded length. False for arguments that are not numbers.
bool CastEnd(const Vector2f& origin, const Vector2f& direction, float distance, Vector2f& end, bool& unbounded)
{
    if (!Finite(origin) || !Finite(direction) || std::isnan(distance))
        return false;
    unbounded = std::isinf(distance) && distance > 0.0f;
    const float length = unbounded ? kUnboundedDistance : NoInfinity(distance, -kUnboundedDistance);
    const Vector2f unit = Normalised(direction);
    end = Vector2f(origin.x + unit.x * length, origin.y + unit.y * length);
    return Finite(end);
}

void Unbound(QueryHits2D& hits, bool unbounded)
{
    if (unbounded)
        for (QueryHit2D& hit : hits)
            hit.fraction *= kUnboundedDistance;
}

void ShapeCast(const ShapeDescription2D& shape, const Vector2f& origin, float angle, const Vector2f& direction,
               float distance, QueryFilter2D filter, QueryHits2D& out)
{
    out.clear();
    Vector2f end;
    bool unbounded = false;
    if (!Finite(angle) || !CastEnd(origin, direction, distance, end, unbounded))
        return;
    filter.Normalize();
    Query query;
    query.filter = filter;
    NearestHits nearest(out, false);
    CollectShapeCast(query, shape, origin, end, angle, nearest);
    SortByFraction(out);
    Unbound(out, unbounded);
}

ShapeDescription2D BoxShape(const Vector2f& size)
{
    ShapeDescription2D shape;
    shape.kind = kShape2DPolygon;
    const float hx = 0.5f * size.x, hy = 0.5f * size.y;
    shape.points[0] = Vector2f(-hx, -hy);
    shape.points[1] = Vector2f(hx, -hy);
    shape.points[2] = Vector2f(hx, hy);
    shape.points[3] = Vector2f(-hx, hy);
    shape.pointCount = 4;
    shape.radius = GetSolverTuning().polygonRadius;
    return shape;
}

// The query capsule: the straight part along the local y axis.
ShapeDescription2D CapsuleShape(const Vector2f& size, int direction)
{
    const float w = std::max(size.x, kMinimumCastSize), h = std::max(size.y, kMinimumCastSize);
    float radius, length;
    if (direction == 1)
    {
        radius = 0.5f * h;
        length = w - h;
    }
    else
    {
        radius = 0.5f * w;
        length = h - w;
    }
    if (length <= 0.0001f)
        length = 0.0001f;
    ShapeDescription2D shape;
    shape.kind = kShape2DCapsule;
    shape.radius = radius;
    shape.p1 = Vector2f(0.0f, -0.5f * length);
    shape.p2 = Vector2f(0.0f, 0.5f * length);
    return shape;
}
} // namespace

void QueryFilter2D::Normalize()
{
    minDepth = NoInfinity(minDepth, -kLargest);
    maxDepth = NoInfinity(maxDepth, kLargest);
    if (minDepth > maxDepth)
        std::swap(minDepth, maxDepth);
    minNormalAngle = WrapDegrees(NoInfinity(minNormalAngle, -kLargest));
    maxNormalAngle = WrapDegrees(NoInfinity(maxNormalAngle, kLargest));
    if (minNormalAngle > maxNormalAngle)
        std::swap(minNormalAngle, maxNormalAngle);
}

bool QueryFilter2D::IsFilteringAngle(const Vector2f& normal) const
{
    const float angle = WrapDegrees(std::atan2(normal.y, normal.x) * 57.29578f);
    return angle >= minNormalAngle && angle <= maxNormalAngle;
}

namespace Physics2DQueries
{
void Raycast(const Vector2f& origin, const Vector2f& direction, float distance, QueryFilter2D filter, QueryHits2D& out,
             const Collider2D* ignored)
{
    out.clear();
    Vector2f end;
    bool unbounded = false;
    if (!CastEnd(origin, direction, distance, end, unbounded))
        return;
    filter.Normalize();
    Query query;
    query.filter = filter;
    query.ignoredCollider = ignored;
    RunRay(query, origin, end, false, out);
    Unbound(out, unbounded);
}

void Linecast(const Vector2f& start, const Vector2f& end, QueryFilter2D filter, QueryHits2D& out)
{
    out.clear();
    if (!Finite(start) || !Finite(end))
        return;
    filter.Normalize();
    Query query;
    query.filter = filter;
    RunRay(query, start, end, false, out);
}

void CircleCast(const Vector2f& origin, float radius, const Vector2f& direction, float distance, QueryFilter2D filter,
                QueryHits2D& out)
{
    out.clear();
    if (!(radius > kMinimumCastSize) || !Finite(radius))
        return;
    ShapeDescription2D shape;
    shape.kind = kShape2DCircle;
    shape.radius = radius;
    ShapeCast(shape, origin, 0.0f, direction, distance, filter, out);
}

void BoxCast(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction, float distance,
             QueryFilter2D filter, QueryHits2D& out)
{
    out.clear();
    if (!Finite(size) || !(size.x > kMinimumCastSize) || !(size.y > kMinimumCastSize))
        return;
    ShapeCast(BoxShape(size), origin, angle * kDegreesToRadians, direction, distance, filter, out);
}

void CapsuleCast(const Vector2f& origin, const Vector2f& size, int capsuleDirection, float angle,
                 const Vector2f& direction, float distance, QueryFilter2D filter, QueryHits2D& out)
{
    out.clear();
    if (!Finite(size) || !(size.x > kMinimumCastSize) || !(size.y > kMinimumCastSize))
        return;
    ShapeCast(CapsuleShape(size, capsuleDirection), origin, angle * kDegreesToRadians, direction, distance, filter,
              out);
}

void OverlapPoint(const Vector2f& point, QueryFilter2D filter, QueryColliders2D& out)
{
    out.clear();
    if (!Finite(point))
        return;
    filter.Normalize();
    Query query;
    query.filter = filter;
    RunOverlap(query, nullptr, point, 0.0f, out);
}

void OverlapCircle(const Vector2f& point, float radius, QueryFilter2D filter, QueryColliders2D& out)
{
    out.clear();
    if (!Finite(point) || !Finite(radius))
        return;
    if (radius < 0.00001f)
    {
        OverlapPoint(point, filter, out);
        return;
    }
    filter.Normalize();
    Query query;
    query.filter = filter;
    ShapeDescription2D shape;
    shape.kind = kShape2DCircle;
    shape.radius = radius;
    RunOverlap(query, &shape, point, 0.0f, out);
}

void OverlapBox(const Vector2f& point, const Vector2f& size, float angle, QueryFilter2D filter, QueryColliders2D& out)
{
    out.clear();
    if (!Finite(point) || !Finite(size) || !Finite(angle))
        return;
    filter.Normalize();
    Query query;
    query.filter = filter;
    const ShapeDescription2D shape =
        BoxShape(Vector2f(std::max(size.x, kMinimumCastSize), std::max(size.y, kMinimumCastSize)));
    RunOverlap(query, &shape, point, angle * kDegreesToRadians, out);
}

void OverlapArea(const Vector2f& pointA, const Vector2f& pointB, QueryFilter2D filter, QueryColliders2D& out)
{
    const Vector2f centre(0.5f * (pointA.x + pointB.x), 0.5f * (pointA.y + pointB.y));
    OverlapBox(centre, Vector2f(std::fabs(pointB.x - pointA.x), std::fabs(pointB.y - pointA.y)), 0.0f, filter, out);
}

void OverlapCapsule(const Vector2f& point, const Vector2f& size, int capsuleDirection, float angle,
                    QueryFilter2D filter, QueryColliders2D& out)
{
    out.clear();
    if (!Finite(point) || !Finite(size) || !Finite(angle))
        return;
    filter.Normalize();
    Query query;
    query.filter = filter;
    const ShapeDescription2D shape = CapsuleShape(size, capsuleDirection);
    RunOverlap(query, &shape, point, angle * kDegreesToRadians, out);
}

void GetRayIntersection(const Ray& ray, float distance, int32_t layerMask, QueryHits2D& out)
{
    out.clear();
    const Vector3f& o = ray.origin;
    const Vector3f& d = ray.direction;
    if (!std::isfinite(o.x) || !std::isfinite(o.y) || !std::isfinite(o.z) || !std::isfinite(d.x) ||
        !std::isfinite(d.y) || !std::isfinite(d.z) || std::isnan(distance))
        return;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!(length > 0.0f))
        return;
    const Vector3f unit(d.x / length, d.y / length, d.z / length);
    const bool unbounded = std::isinf(distance) && distance > 0.0f;
    const float reach = unbounded ? kUnboundedDistance : NoInfinity(distance, -kUnboundedDistance);
    const Vector3f end(o.x + unit.x * reach, o.y + unit.y * reach, o.z + unit.z * reach);
    if (std::fabs(end.z - o.z) <= 0.000001f)
        return;
    Query query;
    query.filter.useLayerMask = true;
    query.filter.layerMask = layerMask;
    query.filter.useDepth = true;
    query.filter.minDepth = std::min(o.z, end.z);
    query.filter.maxDepth = std::max(o.z, end.z);
    QueryHits2D candidates;
    RunRay(query, Vector2f(o.x, o.y), Vector2f(end.x, end.y), true, candidates);
    const bool towardsPositiveZ = unit.z > 0.0f;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [towardsPositiveZ](const QueryHit2D& a, const QueryHit2D& b) {
                         return towardsPositiveZ ? WorldZ(*a.collider) < WorldZ(*b.collider)
                                                 : WorldZ(*a.collider) > WorldZ(*b.collider);
                     });
    for (QueryHit2D hit : candidates)
    {
        const float t = (WorldZ(*hit.collider) - o.z) / unit.z;
        if (!(t >= 0.0f && t <= reach))
            continue;
        const Vector2f crossing(o.x + unit.x * t, o.y + unit.y * t);
        if (!hit.collider->OverlapPoint(crossing))
            continue;
        hit.centroid = hit.point = crossing;
        hit.distance = t;
        hit.fraction = unbounded ? t : t / reach;
        out.push_back(hit);
    }
}

void CastCollider(const Collider2D& collider, const Vector2f& direction, float distance, QueryFilter2D filter,
                  QueryHits2D& out)
{
    out.clear();
    const DynamicArray<b2Fixture*>& fixtures = collider.GetFixtures();
    b2Body* body = collider.GetFixtureBody();
    if (fixtures.Empty() || body == nullptr)
        return;
    const Vector2f start = GetBodyPosition(body);
    const float angle = GetBodyAngle(body);
    Vector2f end;
    bool unbounded = false;
    if (!CastEnd(start, direction, distance, end, unbounded))
        return;
    filter.Normalize();
    Query query;
    query.filter = filter;
    query.ignoredCollider = &collider;
    NearestHits nearest(out, true);
    for (size_t i = 0; i < fixtures.Size(); ++i)
    {
        ShapeDescription2D shape;
        if (GetFixtureQueryShape(fixtures[i], shape))
            CollectShapeCast(query, shape, start, end, angle, nearest);
    }
    SortByFraction(out);
    Unbound(out, unbounded);
}

bool First(const QueryHits2D& hits, QueryHit2D& out)
{
    if (hits.empty())
        return false;
    out = hits.front();
    return true;
}

size_t CopyLimited(const QueryHits2D& hits, QueryHit2D* out, size_t capacity)
{
    if (out == nullptr || capacity == 0)
        return 0;
    const size_t count = std::min(hits.size(), capacity);
    std::copy(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(count), out);
    return count;
}
} // namespace Physics2DQueries
