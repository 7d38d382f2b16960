/*
 * Thins a traced outline by repeatedly removing the corner with the smallest accumulated area
 * cost, then clips outer contours to their stored box. Reduce restarts from savedCorners, queues
 * every corner in pending, and alternates UpdatePendingCorners, which refreshes normals, convexity
 * and costs, with CollapseOneCorner, which removes one corner and queues the neighbours it
 * touched. Queued indices refer to the current corner array, so a refresh has to follow each
 * removal before the next one. A negative removalCost marks a corner that is passed over. SetSize
 * has to run before Reduce on an outer contour, because clipping uses the box it stores.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Geometry/SpriteOutlineGenerator.h"
#include "Runtime/Foundation/Threads/CompareFloatsULP.h"

namespace
{
struct Point
{
    float x, y;
};

Point Pos(const OutlineVertex& v)
{
    return {v.x, v.y};
}

bool SamePoint(const Point& a, const Point& b)
{
    return a.x == b.x && a.y == b.y;
}

float Cross(float ax, float ay, float bx, float by)
{
    return ax * by - ay * bx;
}

// Doubled signed area of the triangle (a, b, c).
float DoubledArea(const Point& a, const Point& b, const Point& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Zero or a positive value, counting values within 10 units in the last place of 0.
bool NotNegative(float v)
{
    return v > 0.0f || CompareFloatULP(v, 0.0f, 10);
}
} // namespace

namespace
{
// The vector scaled to unit length; zero when it is 0.00001 long or shorter.
void NormalizeOrZero(float& x, float& y)
{
    const float length = std::sqrt(x * x + y * y);
    if (length <= 0.00001f)
    {
        x = y = 0.0f;
        return;
    }
    x /= length;
    y /= length;
}
} // namespace

// Adds the unit normals of the edges p→c and c→q and scales the sum to unit length, so long and
// short edges weigh the same. For p (0,0), c (4,0), q (4,4) the edge normals are (0,−1) and (1,0),
// and the result is about (0.71,−0.71). Edges that double back on each other cancel and give a
// zero normal.
void OutlineSteps::ComputeNormal(const OutlineVertex& p, const OutlineVertex& c, const OutlineVertex& q, float& outX,
                                 float& outY)
{
    float n1x = c.y - p.y, n1y = p.x - c.x;
    NormalizeOrZero(n1x, n1y);
    float n2x = q.y - c.y, n2y = c.x - q.x;
    NormalizeOrZero(n2x, n2y);
    outX = n1x + n2x;
    outY = n1y + n2y;
    NormalizeOrZero(outX, outY);
}

namespace
{
// Steps around the closed contour. C++ remainders can be negative, hence the added m: −2 with n =
// 6 gives 4. n must not be 0.
size_t Wrap(ptrdiff_t index, size_t n)
{
    const ptrdiff_t m = static_cast<ptrdiff_t>(n);
    return static_cast<size_t>(((index % m) + m) % m);
}

// The sign of (q − p) × (c − p): 1 where joining p to q directly adds area, −1 otherwise. For p
// (0,0), c (2,1), q (4,0) E is 4 and the result is 1. When E is exactly 0 the direction from p to
// q decides, so a collinear corner still gets one of the two values.
int Convexity(const Point& p, const Point& c, const Point& q)
{
    const float A = p.y - q.y;
    const float B = q.x - p.x;
    const float E = A * c.x + B * c.y - A * p.x - B * p.y;
    if (E > 0.0f || (E == 0.0f && (A != 0.0f ? A < 0.0f : B < 0.0f)))
        return 1;
    return -1;
}

// The distance t by which p and q move along their normals until the line
// through them passes through c; false when there is none worth taking.
bool OutwardMoveDistance(const OutlineVertex& p, const OutlineVertex& c, const OutlineVertex& q, float& outT)
{
    // Normals at a right angle or wider, practically parallel normals and zero normals are all
    // refused here.
    const float dot = p.normalX * q.normalX + p.normalY * q.normalY;
    if (dot < 0.0f || CompareFloatULP(dot, 0.0f, 10) || CompareFloatULP(dot, 1.0f, 10))
        return false;
    const float wx = p.x - q.x, wy = p.y - q.y;
    const float ux = c.x - p.x, uy = c.y - p.y;
    const float dnx = q.normalX - p.normalX, dny = q.normalY - p.normalY;
    // The moving points must satisfy (p(t) − q(t)) × (c − p(t)) = 0, which expands to a·t² + b·t +
    // c0 = 0. With a close to 0 the equation is treated as linear, which avoids dividing by it.
    const float a = Cross(q.normalX, q.normalY, p.normalX, p.normalY);
    const float b = Cross(p.normalX, p.normalY, wx, wy) - Cross(dnx, dny, ux, uy);
    const float c0 = Cross(wx, wy, ux, uy);
    float r1 = -1.0f, r2 = -1.0f; // a missing root counts as −1
    if (std::fabs(a) < 0.00001f)
    {
        if (std::fabs(b) > 0.00001f)
            r1 = -c0 / b;
    }
    else
    {
        const float discriminant = b * b - 4.0f * a * c0;
        if (discriminant >= 0.0f)
        {
            const float root = std::sqrt(discriminant);
            r1 = (root - b) / (2.0f * a);
            r2 = (-root - b) / (2.0f * a);
        }
    }
    // Of two positive roots the nearer one wins; otherwise the larger is taken, so −2 and 3 give
    // 3. Two missing roots give −1, which the next test rejects.
    const float t = (r1 > 0.0f && r2 > 0.0f) ? std::min(r1, r2) : std::max(r1, r2);
    if (!NotNegative(t))
        return false;
    outT = t;
    return true;
}

Point Moved(const OutlineVertex& v, float t)
{
    return {v.x + t * v.normalX, v.y + t * v.normalY};
}

// Both branches yield doubled areas, so their costs can be compared directly. The normals of both
// neighbours and the convexity of the corner itself must already be current.
void ComputeRemovalCost(OutlineCorners& corners, size_t i)
{
    const size_t n = corners.Size();
    OutlineVertex& c = corners[i];
    const OutlineVertex& p = corners[Wrap(ptrdiff_t(i) - 1, n)];
    const OutlineVertex& q = corners[Wrap(ptrdiff_t(i) + 1, n)];
    c.moveDistance = 0.0f;
    if (c.convexity == 1)
    {
        // (q − p) × (c − p): positive when cutting across from p to q adds area.
        const float added = (q.x - p.x) * (c.y - p.y) - (q.y - p.y) * (c.x - p.x);
        c.removalCost = NotNegative(added) ? added : -1.0f;
        return;
    }
    float t;
    // Moving p and q also reshapes the edges to the corners two steps away, so five distinct
    // corners are needed.
    if (n < 5 || !OutwardMoveDistance(p, c, q, t))
    {
        c.removalCost = -1.0f;
        return;
    }
    const Point pp = Pos(corners[Wrap(ptrdiff_t(i) - 2, n)]);
    const Point qq = Pos(corners[Wrap(ptrdiff_t(i) + 2, n)]);
    const Point p2 = Moved(p, t), q2 = Moved(q, t);
    // The four triangles span the strip between the old chain pp, p, c, q, qq and the new chain
    // pp, p2, q2, qq, where c lies on the line through p2 and q2. The sum is signed, and
    // CollapseOneCorner passes over a corner whose sum is negative.
    c.removalCost = DoubledArea(pp, p2, Pos(p)) + DoubledArea(p2, Pos(c), Pos(p)) + DoubledArea(Pos(c), q2, Pos(q)) +
                    DoubledArea(q2, qq, Pos(q));
    c.moveDistance = t;
}

// Solves for the position of the meeting point along the segment and along each edge. Both ranges
// include 0 and 1, so merely touching counts as crossing.
bool SegmentCrossesContour(const OutlineCorners& corners, const Point& s0, const Point& s1)
{
    const size_t n = corners.Size();
    const float sx = s1.x - s0.x, sy = s1.y - s0.y;
    for (size_t i = 0; i < n; ++i)
    {
        const Point e0 = Pos(corners[i]);
        const Point e1 = Pos(corners[(i + 1) % n]);
        // An edge that shares an end with the segment would report that common point as a
        // crossing. The comparison is exact, which suits coordinates copied from the corners.
        if (SamePoint(s0, e0) || SamePoint(s0, e1) || SamePoint(s1, e0) || SamePoint(s1, e1))
            continue;
        const float ex = e1.x - e0.x, ey = e1.y - e0.y;
        const float den = Cross(sx, sy, ex, ey);
        if (std::fabs(den) < 0.00001f)
            continue;
        const float along = Cross(ex, ey, s0.x - e0.x, s0.y - e0.y) / den;
        const float across = Cross(sx, sy, s0.x - e0.x, s0.y - e0.y) / den;
        if (along >= 0.0f && along <= 1.0f && across >= 0.0f && across <= 1.0f)
            return true;
    }
    return false;
}
} // namespace

// Records the box of the corners as they are at this call, clamped to the given size. Reduce does
// not recompute it, so later clipping refers to the outline measured here.
void OutlineContour::SetSize(int inWidth, int inHeight)
{
    width = inWidth;
    height = inHeight;
    if (corners.Empty())
    {
        minX = minY = maxX = maxY = 0.0f;
        return;
    }
    minX = maxX = corners[0].x;
    minY = maxY = corners[0].y;
    for (const OutlineVertex& v : corners)
    {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    auto clamp = [](float v, float hi) { return std::min(std::max(v, 0.0f), hi); };
    minX = clamp(minX, float(width));
    maxX = clamp(maxX, float(width));
    minY = clamp(minY, float(height));
    maxY = clamp(maxY, float(height));
}

// Normals and convexity depend on one neighbour to each side, costs on up to two. The queue must
// hold valid indices into the present corners and is empty afterwards.
void OutlineContour::UpdatePendingCorners()
{
    const size_t n = corners.Size();
    for (int index : pending)
    {
        const size_t i = size_t(index);
        OutlineVertex& c = corners[i];
        const OutlineVertex& p = corners[Wrap(ptrdiff_t(i) - 1, n)];
        const OutlineVertex& q = corners[Wrap(ptrdiff_t(i) + 1, n)];
        OutlineSteps::ComputeNormal(p, c, q, c.normalX, c.normalY);
        c.convexity = Convexity(Pos(p), Pos(c), Pos(q));
    }
    // Costs read the neighbours' normals, so they follow once every normal is current.
    for (int index : pending)
        ComputeRemovalCost(corners, size_t(index));
    pending.Clear();
}

// Returns true after removing exactly one corner, and false with fewer than five corners or when
// no candidate is left. Costs must be current.
bool OutlineContour::CollapseOneCorner()
{
    const size_t n = corners.Size();
    if (n < 5)
        return false;
    // Each rejected attempt sets one cost to −1, so after at most n rejections the search finds no
    // candidate. The rejection lasts until that corner is queued and costed again.
    for (size_t attempt = 0; attempt <= n; ++attempt)
    {
        size_t best = n;
        float bestValue = 0.0f;
        for (size_t i = 0; i < n; ++i)
        {
            if (corners[i].removalCost < 0.0f)
                continue;
            // addedArea carries the cost of earlier removals next to this corner, so repeated
            // growth in one place becomes less attractive. Equal values keep the lowest index.
            const float value = corners[i].addedArea + corners[i].removalCost;
            if (best == n || value < bestValue)
            {
                best = i;
                bestValue = value;
            }
        }
        if (best == n)
            return false;

        OutlineVertex& c = corners[best];
        const ptrdiff_t i = ptrdiff_t(best);
        OutlineVertex& p = corners[Wrap(i - 1, n)];
        OutlineVertex& q = corners[Wrap(i + 1, n)];
        int touched[4];
        int touchedCount = 0;
        if (c.convexity == -1)
        {
            const Point pp = Pos(corners[Wrap(i - 2, n)]);
            const Point qq = Pos(corners[Wrap(i + 2, n)]);
            const Point p2 = Moved(p, c.moveDistance), q2 = Moved(q, c.moveDistance);
            // The three new edges are tested before p and q are written, so a rejection leaves the
            // coordinates as they were.
            if (SegmentCrossesContour(corners, pp, p2) || SegmentCrossesContour(corners, p2, q2) ||
                SegmentCrossesContour(corners, q2, qq))
            {
                c.removalCost = -1.0f;
                continue;
            }
            p.x = p2.x;
            p.y = p2.y;
            q.x = q2.x;
            q.y = q2.y;
            // Moving p and q changes their own normals and those of the corners beyond them. In
            // the other branch nothing moves, so only the normals of p and q change.
            for (ptrdiff_t k : {-2, -1, 1, 2})
                touched[touchedCount++] = int(Wrap(i + k, n));
        }
        else
        {
            if (SegmentCrossesContour(corners, Pos(p), Pos(q)))
            {
                c.removalCost = -1.0f;
                continue;
            }
            for (ptrdiff_t k : {-1, 1})
                touched[touchedCount++] = int(Wrap(i + k, n));
        }
        // c, p and q refer into the array, so the cost is handed on before Erase shifts the
        // elements.
        p.addedArea += c.removalCost;
        q.addedArea += c.removalCost;
        corners.Erase(best);
        // Indices behind the removed corner drop by one: removing 2 out of 6 turns 0, 1, 3, 4 into
        // 0, 1, 2, 3.
        for (int k = 0; k < touchedCount; ++k)
            pending.PushBack(touched[k] > int(best) ? touched[k] - 1 : touched[k]);
        return true;
    }
    return false;
}

namespace
{
// Sutherland–Hodgman against one axis-aligned line: the coordinate axis (0 x,
// 1 y) kept at or above (keepAbove) or at or below the value.
void ClipByLine(OutlineCorners& corners, int axis, float value, bool keepAbove)
{
    const size_t n = corners.Size();
    if (n == 0)
        return;
    auto coordinate = [axis](const OutlineVertex& v) { return axis == 0 ? v.x : v.y; };
    auto inside = [&](const OutlineVertex& v) { return keepAbove ? coordinate(v) >= value : coordinate(v) <= value; };
    OutlineCorners out(kMemSprites);
    out.Reserve(n + 4);
    const OutlineVertex* previous = &corners[n - 1];
    for (size_t i = 0; i < n; ++i)
    {
        const OutlineVertex& current = corners[i];
        const bool currentInside = inside(current);
        if (currentInside != inside(*previous))
        {
            // The crossing lies on the clip line, found through the edge's slope.
            OutlineVertex crossing;
            // The two ends lie on opposite sides of the line, so their difference along the clip
            // axis is not 0 and the division is defined. Clipping (0,0)→(4,2) at x = 1 gives y = 1
            // · 2/4 = 0.5.
            const float dx = current.x - previous->x, dy = current.y - previous->y;
            if (axis == 0)
            {
                crossing.x = value;
                crossing.y = previous->y + (value - previous->x) * (dy / dx);
            }
            else
            {
                crossing.x = dx == 0.0f ? previous->x : previous->x + (value - previous->y) * (dx / dy);
                crossing.y = value;
            }
            out.PushBack(crossing);
        }
        if (currentInside)
            out.PushBack(current);
        previous = &current;
    }
    // previous and current refer into corners, so the result replaces it only after the loop.
    corners = out;
}
} // namespace

// Outward moves can push corners past the stored box. Each pass works on the result of the one
// before.
void OutlineContour::ClipToBounds()
{
    ClipByLine(corners, 0, minX, true);
    ClipByLine(corners, 0, maxX, false);
    ClipByLine(corners, 1, minY, true);
    ClipByLine(corners, 1, maxY, false);
}

// Starting from savedCorners keeps calls independent: a smaller reduction after a larger one
// brings corners back. NaN counts as 0.
void OutlineContour::Reduce(float reduction, int mode)
{
    corners = savedCorners;
    pending.Clear();
    const size_t n = corners.Size();
    if (n < 5)
        return;
    const float r = std::isnan(reduction) ? 0.0f : std::min(std::max(reduction, 0.0f), 1.0f);
    // Only the edge-collapse reduction (mode 1) is defined; other modes keep the corners.
    if (mode != 1)
        return;
    // With 20 corners and r = 0.5 the target is 10; the last round starts with 10 corners and
    // leaves 9 if one can be removed.
    const size_t target = std::max<size_t>(static_cast<size_t>((1.0f - r) * float(n)), 5);
    for (size_t i = 0; i < n; ++i)
        pending.PushBack(int(i));
    for (;;)
    {
        const size_t startCount = corners.Size();
        UpdatePendingCorners();
        if (!CollapseOneCorner())
            break;
        // The round that reaches the target still removes its corner.
        if (startCount <= target)
            break;
    }
    pending.Clear();
    if (kind == kOuter)
        ClipToBounds();
}

// Measures the distance to the segment, not to its infinite line, so spikes stay: (5,0) between
// (0,0) and (2,0) has t = 2.5, clamped to 1, and lies 3 away.
void OutlineSteps::RemoveCollinearCorners(OutlineCorners& corners)
{
    auto nearSegment = [](const OutlineVertex& v, const OutlineVertex& a, const OutlineVertex& b)
    {
        const double abx = double(b.x) - a.x, aby = double(b.y) - a.y;
        const double avx = double(v.x) - a.x, avy = double(v.y) - a.y;
        const double lengthSqr = abx * abx + aby * aby;
        double t = lengthSqr > 0.0 ? (avx * abx + avy * aby) / lengthSqr : 0.0;
        t = std::min(std::max(t, 0.0), 1.0);
        const double dx = avx - t * abx, dy = avy - t * aby;
        return std::sqrt(dx * dx + dy * dy) <= 0.0001;
    };
    size_t i = 1;
    while (i + 1 < corners.Size())
    {
        // After an erase i stays put, so the following corner is tested against the same
        // predecessor.
        if (nearSegment(corners[i], corners[i - 1], corners[i + 1]))
            corners.Erase(i);
        else
            ++i;
    }
    // The loop leaves out the first and last corners; they are tested across the closing edge
    // while at least three corners remain.
    if (corners.Size() >= 3 && nearSegment(corners[0], corners[corners.Size() - 1], corners[1]))
        corners.Erase(0);
    if (corners.Size() >= 3 && nearSegment(corners.Back(), corners[corners.Size() - 2], corners[0]))
        corners.Erase(corners.Size() - 1);
}
