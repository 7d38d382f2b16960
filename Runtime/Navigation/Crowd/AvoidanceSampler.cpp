// Adaptive velocity sampling against circles, swept segments and walls.
#include "Runtime/Navigation/Crowd/AvoidanceSampler.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Navigation/Crowd/AgentCrowd.h"
#include "Runtime/Navigation/Shapes/ObstacleShapes.h"

namespace
{
constexpr float kFloatMax = 3.4028235e38f;
constexpr float kTwoPi = 6.2831854820251465f;

float Dot2(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.x + a.y * b.y;
}

float Length2(const Vector2f& v)
{
    return std::sqrt(Dot2(v, v));
}

// Clamps the projection of p onto the segment to [0, 1], so beyond either end the distance is to
// that end point. The result is squared, and callers compare it with squared limits.
float SegmentDistanceSquared(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const Vector2f d = b - a;
    const float length2 = Dot2(d, d);
    // A segment of no length would divide by zero below, so it is measured as a point.
    if (length2 == 0.0f)
        return Dot2(p - a, p - a);
    const float t = std::min(std::max(Dot2(p - a, d) / length2, 0.0f), 1.0f);
    const Vector2f q = a + d * t - p;
    return Dot2(q, q);
}

// Entry and exit times of the ray t·v from the origin into a circle at c.
bool RayCircle(const Vector2f& v, const Vector2f& c, float radius, float& t0, float& t1)
{
    // Solves |t·v - c| = radius as a quadratic. With v = (1, 0), c = (5, 0) and radius 1: a = 1, b
    // = 5, cc = 24, disc = 1, giving t0 = 4 and t1 = 6. Both times are negative when the circle
    // lies behind.
    const float a = Dot2(v, v);
    if (a < 0.0001f)
        return false;
    const float b = Dot2(v, c);
    const float cc = Dot2(c, c) - radius * radius;
    const float disc = b * b - a * cc;
    if (disc < 0.0f)
        return false;
    const float root = std::sqrt(disc);
    t0 = (b - root) / a;
    t1 = (b + root) / a;
    return true;
}

// Handles a start inside the shape, where entry is in the past and exit ahead. The entry time
// becomes twice the ratio of past to remaining time: (-1, 4) gives 0.5 and (-1, 1) gives 2.
// Velocities that leave sooner thus get a larger time and a lower penalty. Other intervals stay as
// they are.
void OverlapRule(float& t0, float t1)
{
    if (t0 < 0.0f && t1 > 0.0f)
        t0 = (-t0 * 2.0f) / t1;
}
} // namespace

Vector3f AvoidanceSampler::ToLocal(const Vector3f& world) const
{
    return RotateVectorByQuat(m_ToLocal, world - m_Origin);
}

Vector3f AvoidanceSampler::DirectionToLocal(const Vector3f& world) const
{
    return RotateVectorByQuat(m_ToLocal, world);
}

// Must run before the Add methods, since they convert into this frame and add this radius at the
// moment of the call. The conjugate undoes the rotation only if the quaternion has unit length.
void AvoidanceSampler::Begin(const Vector3f& position, const Quaternionf& rotation, float radius, float height)
{
    m_Origin = position;
    m_ToWorld = rotation;
    m_ToLocal = Conjugate(rotation);
    m_Radius = radius;
    m_Height = height;
    m_CircleCount = m_WallCount = m_SweptCount = 0;
}

// The agent's radius is added to the circle's, so scoring can treat the agent as a point at the
// origin. Once the array is full further circles are dropped, so the order of calls decides which
// ones count.
void AvoidanceSampler::AddCircle(const Vector3f& position, float radius, float weight, const Vector3f& velocity)
{
    if (m_CircleCount >= kMaxItems)
        return;
    m_Circles[m_CircleCount++] =
        Circle{Flat(ToLocal(position)), Flat(DirectionToLocal(velocity)), m_Radius + radius, weight};
}

// Takes points and velocity already in the local plane, and a radius that already includes the
// agent's.
void AvoidanceSampler::AddSwept(const Vector2f& start, const Vector2f& end, float radius, float weight,
                                const Vector2f& velocity)
{
    if (m_SweptCount >= kMaxItems)
        return;
    Swept& swept = m_Swept[m_SweptCount++];
    swept = Swept{};
    swept.start = start;
    swept.end = end;
    swept.velocity = velocity;
    swept.radius = radius;
    swept.weight = weight;
}

void AvoidanceSampler::AddCapsuleObstacle(const Vector3f& centre, const Vector3f& size, const Vector3f& axis,
                                          const Vector3f& velocity)
{
    const Vector3f localCentre = ToLocal(centre);
    const Vector3f localAxis = DirectionToLocal(axis);
    const Vector2f localVelocity = Flat(DirectionToLocal(velocity));
    Vector2f segment[2];
    float radius = 0.0f;
    // Cuts the capsule to the height span of the agent, from 0 to m_Height. Two points also need
    // the swept shape between them, because the end circles alone would leave a gap. Weight 1
    // makes the agent do all the avoiding.
    const int n = SliceCapsule(segment, radius, localCentre, size, localAxis, 0.0f, m_Height);
    for (int i = 0; i < n && m_CircleCount < kMaxItems; ++i)
        m_Circles[m_CircleCount++] = Circle{segment[i], localVelocity, m_Radius + radius, 1.0f};
    if (n == 2)
        AddSwept(segment[0], segment[1], m_Radius + radius, 1.0f, localVelocity);
}

void AvoidanceSampler::AddBoxObstacle(const Vector3f& centre, const Vector3f& size, const Vector3f& axisX,
                                      const Vector3f& axisY, const Vector3f& axisZ, const Vector3f& velocity)
{
    Vector3f corners[8];
    BoxCorners(corners, ToLocal(centre), size, DirectionToLocal(axisX), DirectionToLocal(axisY),
               DirectionToLocal(axisZ));
    const Vector2f localVelocity = Flat(DirectionToLocal(velocity));
    WallSegment2D walls[13];
    Vector2f outline[13];
    const int n = BoxWallSegments(walls, outline, corners, 0.0f, m_Height, m_Radius);
    if (n < 3)
        return;
    // Edge k runs from outline[k - 1] to outline[k]; its offset wall is walls[k - 1].
    bool marked[13] = {};
    for (int k = 0; k < n; ++k)
    {
        const Vector2f& a = outline[(k + n - 1) % n];
        const Vector2f& b = outline[k];
        const WallSegment2D& wall = walls[(k + n - 1) % n];
        // Tests which side of the edge the agent is on. The edge (1, 2) to (-1, 2) gives -4 and is
        // marked; the same edge reversed gives 4 and is not.
        const bool outside = (b.y - a.y) * (-a.x) - (-a.y) * (b.x - a.x) <= 0.0f;
        const bool touching = SegmentDistanceSquared(Vector2f(), Vector2f(wall.startX, wall.startZ),
                                                     Vector2f(wall.endX, wall.endZ)) < 0.0025f;
        marked[k] = outside || touching;
        if (marked[k])
            AddSwept(a, b, m_Radius, 1.0f, localVelocity);
    }
    // Corner k joins edges k and k + 1, so this needs every mark set first. The circles round off
    // the corners, since a swept shape is scored as a rectangle with flat ends.
    for (int k = 0; k < n; ++k)
        if ((marked[k] || marked[(k + 1) % n]) && m_CircleCount < kMaxItems)
            m_Circles[m_CircleCount++] = Circle{outline[k], localVelocity, m_Radius, 1.0f};
}

void AvoidanceSampler::AddWallSegment(const Vector3f& start, const Vector3f& end)
{
    if (m_WallCount >= kMaxItems)
        return;
    Vector2f a = Flat(ToLocal(start)), b = Flat(ToLocal(end));
    const Vector2f d = b - a;
    if (SegmentDistanceSquared(Vector2f(), a, b) < 0.0025f)
    {
        const float length = Length2(d);
        const Vector2f n = length > 1e-5f ? Vector2f(-d.y, d.x) * (1.0f / length) : Vector2f();
        // A wall closer than 0.05 is pushed along its normal until it lies 0.025 away. For (-1,
        // 0.01) to (1, 0.01) the normal is (0, 1) and the shift 0.015. A wall running through the
        // origin would otherwise give hit time 0 for nearly every direction, even those leading
        // away.
        const float shift = 0.025f - Dot2(n, b);
        if (shift > 0.0f)
        {
            a = a + n * shift;
            b = b + n * shift;
        }
    }
    else if (d.x * a.y - d.y * a.x < 0.0f)
        return;
    m_Walls[m_WallCount++] = Wall{a, b, 0.5f};
}

// Must run after the last shape is added and before scoring, which reads these derived values. A
// half length of 0 tells ScoreSample to treat the shape as a circle.
void AvoidanceSampler::Prepare()
{
    for (int i = 0; i < m_SweptCount; ++i)
    {
        Swept& swept = m_Swept[i];
        swept.midpoint = (swept.start + swept.end) * 0.5f;
        const Vector2f direction = swept.end - swept.start;
        const float length = Length2(direction);
        if (length < 1e-6f)
        {
            swept.direction = Vector2f();
            swept.halfLength = 0.0f;
        }
        else
        {
            swept.direction = direction * (1.0f / length);
            swept.halfLength = length * 0.5f;
        }
    }
}

// Lower is better. The penalty adds the distance from the desired velocity, the distance from the
// current one, and a term that grows as the earliest hit gets nearer. Hits beyond the horizon do
// not count.
float AvoidanceSampler::ScoreSample(const Vector2f& vc, const Vector2f& cv, const Vector2f& dv) const
{
    float tmin = m_Horizon;
    for (int i = 0; i < m_CircleCount; ++i)
    {
        const Circle& circle = m_Circles[i];
        // The weight sets how much of the other's motion is subtracted; the agent's current
        // velocity fills the rest. At weight 1 this is the plain relative velocity. At 0.5, with
        // cv = (2, 0) and a circle moving at (-2, 0), the two cancel and vab equals vc.
        const Vector2f vab = vc - (cv * (1.0f - circle.weight) + circle.velocity * circle.weight);
        float t0, t1;
        if (!RayCircle(vab, circle.position, circle.radius, t0, t1))
            continue;
        // Has to come before the sign test, which would otherwise discard a circle the agent
        // already overlaps.
        OverlapRule(t0, t1);
        if (t0 >= 0.0f && t0 < tmin)
            tmin = t0;
    }
    for (int i = 0; i < m_SweptCount; ++i)
    {
        const Swept& swept = m_Swept[i];
        const Vector2f vab = vc - (cv * (1.0f - swept.weight) + swept.velocity * swept.weight);
        float t0, t1;
        if (swept.halfLength < 1e-6f)
        {
            if (!RayCircle(vab, swept.midpoint, swept.radius, t0, t1))
                continue;
        }
        else
        {
            // The rectangle around the midpoint: half length along, radius across.
            t0 = -kFloatMax;
            // Starts unbounded and is narrowed by each axis to the time spent within both extents
            // of the rectangle.
            t1 = kFloatMax;
            bool anySlab = false;
            const Vector2f axes[2] = {swept.direction, Vector2f(-swept.direction.y, swept.direction.x)};
            const float halves[2] = {swept.halfLength, swept.radius};
            for (int s = 0; s < 2; ++s)
            {
                const float denominator = Dot2(vab, axes[s]);
                if (std::fabs(denominator) <= 1e-6f)
                    continue;
                anySlab = true;
                const float centre = Dot2(swept.midpoint, axes[s]);
                float enter = (centre - halves[s]) / denominator, leave = (centre + halves[s]) / denominator;
                // Moving against the axis makes the denominator negative, which reverses the two
                // times.
                if (enter > leave)
                    std::swap(enter, leave);
                t0 = std::max(t0, enter);
                t1 = std::min(t1, leave);
            }
            if (!anySlab || t0 > t1)
                continue;
        }
        OverlapRule(t0, t1);
        const Vector2f along = swept.end - swept.start;
        const float length2 = Dot2(along, along);
        const float u =
            length2 > 0.0f ? std::min(std::max(Dot2(vab * t0 - swept.start, along) / length2, 0.0f), 1.0f) : 0.0f;
        // Scales the time by where along the segment the hit falls: 1 at either end, 0.5 in the
        // middle. A hit at the middle therefore counts as twice as near, which favours going round
        // an end.
        const float t = t0 * (0.5f * (1.0f - 2.0f * u) * (1.0f - 2.0f * u) + 0.5f);
        if (t >= 0.0f && t < tmin)
            tmin = t;
    }
    for (int i = 0; i < m_WallCount; ++i)
    {
        const Wall& wall = m_Walls[i];
        const Vector2f e = wall.end - wall.start;
        const float den = vc.x * e.y - vc.y * e.x;
        if (std::fabs(den) < 1e-6f)
            continue;
        // start + e·s = vc·t
        const float t = (wall.start.x * e.y - wall.start.y * e.x) / den;
        // For the wall (-1, 2) to (1, 2) and vc = (0, 1), den is -2, t is 2 and s is 0.5: a hit
        // halfway along the wall after 2 seconds. Walls do not move, so vc is used directly.
        const float s = (wall.start.x * vc.y - wall.start.y * vc.x) / den;
        if (t < 0.0f || s < 0.0f || s > 1.0f)
            continue;
        // The scale of 0.5 doubles the time, making walls less pressing than other shapes. With a
        // horizon of 2, only a wall hit within 1 second changes tmin.
        tmin = std::min(tmin, t / wall.timeScale);
    }
    // The 0.1 keeps the last term finite. With an impact weight of 2 it runs from about 1.82 for
    // no hit to 20 for an immediate one.
    return m_DesiredWeight * Length2(vc - dv) * m_InverseMaxSpeed +
           m_CurrentWeight * Length2(vc - cv) * m_InverseMaxSpeed + m_ImpactWeight / (tmin * m_InverseHorizon + 0.1f);
}

int AvoidanceSampler::SampleVelocity(Vector3f& out, const Vector3f& velocity, const Vector3f& desired, float maxSpeed,
                                     float predictionTime, const AvoidanceSettings& settings)
{
    // Swept shapes need no test here, because the obstacle methods add circles along with them.
    // The desired velocity comes back unchanged, and a return of 0 says nothing was scored.
    if (predictionTime < 1e-5f || (m_CircleCount == 0 && m_WallCount == 0))
    {
        out = desired;
        return 0;
    }
    out = Vector3f();
    if (maxSpeed < 1e-5f)
        return 0;
    m_DesiredWeight = settings.desiredVelocityWeight;
    m_CurrentWeight = settings.currentVelocityWeight;
    m_ImpactWeight = settings.impactTimeWeight;
    m_Horizon = predictionTime;
    m_InverseHorizon = 1.0f / predictionTime;
    m_InverseMaxSpeed = 1.0f / maxSpeed;
    Prepare();
    const Vector2f cv = Flat(DirectionToLocal(velocity));
    const Vector2f dv = Flat(DirectionToLocal(desired));

    // The upper limits here and for the rings match the size of pattern, which would overflow
    // without them.
    const int divisions = std::min(std::max(int(settings.adaptiveDivisions), 1), 7);
    const int rings = std::min(std::max(int(settings.adaptiveRings), 1), 3);
    const int depth = settings.adaptiveDepth;
    const float step = kTwoPi / float(divisions);
    const float base = std::atan2(dv.y, dv.x);
    Vector2f pattern[1 + 7 * 3];
    int points = 1;
    for (int ring = 0; ring < rings; ++ring)
    {
        // Three rings get radii 1, 2/3 and 1/3, and the middle one is turned by half a step so its
        // points fall between those of its neighbours. Slot 0 stays the centre itself.
        const float r = float(rings - ring) / float(rings);
        float angle = base + float(ring & 1) * 0.5f * step;
        for (int j = 0; j < divisions; ++j, angle += step)
            pattern[points++] = Vector2f(std::cos(angle) * r, std::sin(angle) * r);
    }
    const float bias = settings.velocityBias;
    // With bias 0.7, maxSpeed 3.5 and dv = (0, 3.5), the search starts at (0.14, 2.45) with spread
    // 1.05. The small sideways part keeps left and right choices from mirroring each other
    // exactly.
    Vector2f centre = dv * bias + Vector2f(dv.y, -dv.x) * 0.04f;
    float spread = maxSpeed * (1.0f - bias);
    // The slack of 0.001 stops rounding from rejecting a candidate at exactly full speed.
    const float limit = (maxSpeed + 0.001f) * (maxSpeed + 0.001f);
    int scored = 0;
    for (int iteration = 0; iteration < depth; ++iteration)
    {
        float bestPenalty = kFloatMax;
        Vector2f best;
        for (int j = 0; j < points; ++j)
        {
            // The very first sample is the desired velocity itself, which the pattern around the
            // biased centre might miss.
            const Vector2f candidate = iteration == 0 && j == 0 ? dv : centre + pattern[j] * spread;
            if (Dot2(candidate, candidate) > limit)
                continue;
            const float penalty = ScoreSample(candidate, cv, dv);
            ++scored;
            if (penalty < bestPenalty)
            {
                bestPenalty = penalty;
                best = candidate;
            }
        }
        // The next round searches around this winner at half the spread. Its slot 0 scores the
        // winner again, so refining does not end on a worse velocity.
        centre = best;
        spread *= 0.5f;
    }
    out = RotateVectorByQuat(m_ToWorld, Vector3f(centre.x, 0.0f, centre.y));
    return scored;
}
