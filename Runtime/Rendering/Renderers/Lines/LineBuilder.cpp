/*
 * Turns a list of points into the vertex pairs of a flat strip facing the view, with optional
 * rounded corners and end caps. BuildLine moves the points to alignment space, derives a side
 * vector per segment, joins neighbouring sides into mitre offsets, then walks the points again and
 * writes the pairs through a VertexWriter, which takes them to world space. The output buffer is
 * the caller's and must hold LineVertexCount vertices for the same points, corners and caps.
 */
#include "Runtime/Rendering/Renderers/Lines/LineBuilder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Rendering/Sprites/SpriteVertex.h"
#include "Runtime/Rendering/Renderers/Lines/LineParameters.h"

namespace
{
struct Vec2
{
    float x, y;
};

Vec2 operator+(Vec2 a, Vec2 b)
{
    return {a.x + b.x, a.y + b.y};
}
Vec2 operator-(Vec2 a, Vec2 b)
{
    return {a.x - b.x, a.y - b.y};
}
Vec2 operator*(Vec2 a, float s)
{
    return {a.x * s, a.y * s};
}
float Dot(Vec2 a, Vec2 b)
{
    return a.x * b.x + a.y * b.y;
}

Vec2 Normalized(Vec2 v)
{
    const float length = std::sqrt(Dot(v, v));
    return length > 0.0f ? v * (1.0f / length) : Vec2{0.0f, 0.0f};
}

Vec2 Rotated(Vec2 v, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Perpendicular, in the alignment x-y plane, to the view ray to p and the
// direction d.
Vec2 SideVector(Vector3f p, const Vector3f& d)
{
    // Keeps a point at the eye or on an axis from giving a zero side. Point (0, 0, -5) with
    // direction (1, 0, 0) gives (0, -1), but (0, 1) at z = 5: the side flips with the sign of z.
    for (int k = 0; k < 3; ++k)
        p[k] = std::copysign(std::max(std::fabs(p[k]), 0.01f), p[k]);
    return Normalized({p.y * d.z - p.z * d.y, p.z * d.x - p.x * d.z});
}

// Slope of the line through v at right angles to it; the clamp keeps a vertical one finite.
float ClampedSlope(Vec2 v)
{
    const float slope = v.y != 0.0f ? -v.x / v.y : (v.x > 0.0f ? -1e30f : 1e30f);
    return std::clamp(slope, -100000.0f, 100000.0f);
}

// Where the tangent lines of two unit vectors meet, falling back to a when
// they are nearly equal or nearly opposite.
Vec2 MiterPoint(Vec2 a, Vec2 b)
{
    const float m1 = ClampedSlope(a), m2 = ClampedSlope(b);
    if (std::fabs(m1 - m2) < 1e-5f)
        return a;
    const float x = (m1 * a.x - m2 * b.x + b.y - a.y) / (m1 - m2);
    const Vec2 meet{x, m1 * (x - a.x) + a.y};
    const Vec2 sum = a + b, difference = a - b;
    // The result slides back to a once the squared length of the sum or difference is below 0.02,
    // as nearly opposite vectors would meet far away. (1, 0) and (0, 1) keep their full meeting
    // point, about (1, 1).
    const float s = std::min(std::clamp(50.0f * Dot(sum, sum), 0.0f, 1.0f),
                             std::clamp(50.0f * Dot(difference, difference), 0.0f, 1.0f));
    return a + (meet - a) * s;
}

class VertexWriter
{
public:
    VertexWriter(SpriteVertex* out, const Matrix4x4f& toWorld) : m_Out(out), m_ToWorld(toWorld) {}
    void Emit(Vec2 xy, float z, ColorRGBA32 color, float u, float v)
    {
        const Vector3f world = m_ToWorld.MultiplyPoint3(Vector3f(xy.x, xy.y, z));
        *m_Out++ = SpriteVertex{world.x, world.y, world.z, color, u, v};
    }

private:
    SpriteVertex* m_Out;
    const Matrix4x4f& m_ToWorld;
};

// Half a circle of K + 2 pairs around p, starting at side s.
void EmitCap(VertexWriter& writer, Vec2 p, float z, Vec2 s, float h, int32_t k, bool positive, ColorRGBA32 color,
             float u)
{
    // The k + 1 steps lead from s to -s: k = 3 gives five pairs 45 degrees apart. Direction and
    // pair order switch together, since changing one alone would flip the strip's winding.
    const float step = float(M_PI) / float(k + 1) * (positive ? 1.0f : -1.0f);
    for (int32_t i = 0; i <= k + 1; ++i)
    {
        const Vec2 rim = p + Rotated(s, float(i) * step) * h;
        const float v = float(i) / float(k + 1);
        if (positive)
        {
            writer.Emit(rim, z, color, u, v);
            writer.Emit(p, z, color, u, 0.5f);
        }
        else
        {
            writer.Emit(p, z, color, u, 0.5f);
            writer.Emit(rim, z, color, u, v);
        }
    }
}
} // namespace

// Must match what BuildLine writes for two or more points: 5 points with 2 corner and 3 cap
// vertices give 10 + 12 + 20 = 42.
int32_t LineVertexCount(int32_t pointCount, int32_t cornerVertices, int32_t capVertices)
{
    int32_t count = 2 * pointCount + 2 * (pointCount - 2) * std::max(cornerVertices, 0);
    if (capVertices > 0)
        count += 4 * capVertices + 8;
    return count;
}

void BuildLine(const LineBuildInput& input, SpriteVertex* out)
{
    const int32_t n = input.pointCount;
    if (n < 2 || out == nullptr || input.parameters == nullptr)
        return;
    const LineParameters& parameters = *input.parameters;
    const int32_t corners = parameters.numCornerVertices, caps = parameters.numCapVertices;
    std::vector<Vector3f> p(static_cast<size_t>(n));
    std::vector<float> lengths(static_cast<size_t>(n), 0.0f);
    std::vector<Vec2> sides(static_cast<size_t>(n));
    std::vector<Vec2> offsets(static_cast<size_t>(std::max(n - 2, 0)));
    for (int32_t i = 0; i < n; ++i)
        p[size_t(i)] = input.pointToAlignment.MultiplyPoint3(input.points[i]);

    float total = 0.0f;
    for (int32_t i = 0; i < n; ++i)
    {
        // sides[i] belongs to the segment ending at point i; sides[0] uses the first segment's
        // direction and serves only as a fallback.
        const int32_t k = i == 0 ? 1 : i;
        Vector3f d = p[size_t(k - 1)] - p[size_t(k)];
        const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
        if (i >= 1)
        {
            lengths[size_t(i)] = std::sqrt(squared);
            total += lengths[size_t(i)];
        }
        // A segment shorter than 0.001 has no usable direction, so it borrows the next one's or,
        // as the last segment, the previous side. A line of two coincident points falls back to
        // the x axis.
        if (squared < 1e-6f)
        {
            if (k != n - 1)
                d = p[size_t(k)] - p[size_t(k + 1)];
            else if (i >= 1)
            {
                sides[size_t(i)] = sides[size_t(i - 1)];
                continue;
            }
            else
                d = Vector3f(1.0f, 0.0f, 0.0f);
        }
        sides[size_t(i)] = SideVector(p[size_t(i)], d);
    }
    for (int32_t j = 1; j <= n - 2; ++j)
    {
        // Negated because a pair's first vertex lies at minus the side. Offsets count in half
        // widths, and the limit of 4 cuts the spike of a sharp bend.
        Vec2 o = MiterPoint(sides[size_t(j)] * -1.0f, sides[size_t(j + 1)] * -1.0f);
        const float squared = Dot(o, o);
        if (squared > 16.0f)
            o = o * (4.0f / std::sqrt(squared));
        offsets[size_t(j - 1)] = o;
    }
    // Avoids 0 / 0 when all points coincide.
    total = std::max(total, 1e-6f);
    const float textureScale = parameters.textureMode == 1 ? total : 1.0f;

    VertexWriter writer(out, input.alignmentToWorld);
    AnimationCurve::Cache curveCache;
    float distance = 0.0f;
    for (int32_t i = 0; i < n; ++i)
    {
        distance += lengths[size_t(i)];
        const float t = std::clamp(distance / total, 0.0f, 1.0f);
        // The evaluators take four times at once; only the first result is used.
        const float times[4] = {t, t, t, t};
        ColorRGBA colors[4];
        if (parameters.colorGradient.GetMode() == Gradient::kModeFixed)
            Gradient::Evaluate4Fixed(parameters.colorGradient, times, colors);
        else
            Gradient::Evaluate4Blend(parameters.colorGradient, times, colors);
        ColorRGBA32 color(LineColorByte(colors[0].r), LineColorByte(colors[0].g), LineColorByte(colors[0].b),
                          LineColorByte(colors[0].a));
        if (input.swapRedBlue)
            std::swap(color.r, color.b);
        const float h = parameters.widthCurve.Evaluate(t, &curveCache) * parameters.widthMultiplier * 0.5f;
        const float u = t * textureScale;
        const Vec2 xy{p[size_t(i)].x, p[size_t(i)].y};
        const float z = p[size_t(i)].z;

        if (i > 0 && i < n - 1)
        {
            const Vec2 o = offsets[size_t(i - 1)];
            if (corners >= 1)
            {
                const Vec2 s1 = sides[size_t(i)], s2 = sides[size_t(i + 1)];
                // Wrapped to the shorter way round: from 170 to -170 degrees is -340, which
                // becomes 20.
                float turn = std::atan2(s2.y, s2.x) - std::atan2(s1.y, s1.x);
                if (turn < -float(M_PI))
                    turn += 2.0f * float(M_PI);
                else if (turn > float(M_PI))
                    turn -= 2.0f * float(M_PI);
                float g = turn < 0.0f ? -1.0f : 1.0f;
                if (!(z > 0.0f))
                    g = -g;
                // This pivot stays put while the outer vertex swings from s1 to s2 in corners + 1
                // pairs.
                const Vec2 inner = xy + o * (h * g);
                for (int32_t k = 0; k <= corners; ++k)
                {
                    const Vec2 outer = inner + Rotated(s1, float(k) * turn / float(corners)) * (2.0f * h * g);
                    // Keeps v = 1 on the minus-side edge whichever way the line bends, matching
                    // the end pairs.
                    if (2.0f * h * g >= 0.0f)
                    {
                        writer.Emit(inner, z, color, u, 1.0f);
                        writer.Emit(outer, z, color, u, 0.0f);
                    }
                    else
                    {
                        writer.Emit(outer, z, color, u, 1.0f);
                        writer.Emit(inner, z, color, u, 0.0f);
                    }
                }
                continue;
            }
            Vec2 joint = o;
            // A point beside a segment shorter than half the width averages its offset with that
            // of the segment's other end; the index tests leave out the line's end points, which
            // have no offset.
            if (lengths[size_t(i + 1)] < h && i < n - 2)
                joint = (o + offsets[size_t(i)]) * 0.5f;
            else if (lengths[size_t(i)] < h && i > 1)
                joint = (o + offsets[size_t(i - 2)]) * 0.5f;
            writer.Emit(xy + joint * h, z, color, u, 1.0f);
            writer.Emit(xy - joint * h, z, color, u, 0.0f);
            continue;
        }
        const Vec2 s = sides[size_t(std::min(i + 1, n - 1))];
        // The start cap comes before the first pair and the end cap after the last, turning
        // opposite ways, so the strip runs on unbroken.
        if (i == 0 && caps >= 1)
            EmitCap(writer, xy, z, s, h, caps, !(z > 0.0f), color, u);
        writer.Emit(xy - s * h, z, color, u, 1.0f);
        writer.Emit(xy + s * h, z, color, u, 0.0f);
        if (i == n - 1 && caps >= 1)
            EmitCap(writer, xy, z, s, h, caps, z > 0.0f, color, u);
    }
}
