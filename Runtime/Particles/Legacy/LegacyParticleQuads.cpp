// Four world-space vertices per legacy particle, in the shape of the
// renderer's mode: camera-facing, sorted, horizontal, vertical, stretched
// along the screen or along the view.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"

namespace
{
// The per-call terms every mode reads.
struct QuadFrame
{
    // The matrices are column-major: m takes a particle's position to world space, v takes world
    // to view, vinv takes view back to world, and mv is v times m.
    Matrix4x4f m, v, vinv, mv;
    Vector3f right, up, back;
    // Borrowed pointers to the caller's snapshot and tiles, so a frame must not outlive the
    // GenerateParticleQuads call that fills it.
    const LegacyParticleDrawData* data;
    const Rectf* rectangles;
    bool swizzle;

    // Row 2 of the view matrix applied to a world point, giving the signed view z without
    // transforming x and y.
    float Depth(const Vector3f& w) const { return v[2] * w.x + v[6] * w.y + v[10] * w.z + v[14]; }
    // The largest edge a quad may have at view depth z, linear in the signed z, so the sign of
    // maxSizePerDepth has to suit the sign of the view depth.
    float Limit(float z) const { return z * data->maxSizePerDepth + data->maxSizeConstant; }
};

Vector3f Column(const Matrix4x4f& m, int c)
{
    // Four floats per column, and the fourth is dropped. The result keeps the scale held in the
    // matrix, as nothing is normalized here.
    return Vector3f(m[4 * c], m[4 * c + 1], m[4 * c + 2]);
}

Rectf UVRectangle(const QuadFrame& f, const LegacyParticle& p)
{
    // Without tiles the whole texture is used, which also keeps the modulo below from dividing by
    // zero.
    if (f.data->uvTileCount < 1 || f.rectangles == nullptr)
        return Rectf(0, 0, 1, 1);
    float t = p.energy / p.startEnergy;
    t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f; // NaN gives 0
    // The frame advances as energy runs out and wraps over the tiles. With 8 frames, 4 tiles and 1
    // of 4 seconds left, t is 0.25, frames is 6 and tile 2 is used. At t = 0 the frame equals
    // uvFrameCount itself, which the modulo brings back into range.
    const float frames = (1.0f - t) * float(f.data->uvFrameCount);
    const uint32_t frame = frames > 0.0f ? uint32_t(frames) : 0u;
    return f.rectangles[frame % uint32_t(f.data->uvTileCount)];
}

void WriteQuad(const QuadFrame& f, const LegacyParticle& p, const Vector3f (&corners)[4], LegacyParticleVertex* out)
{
    const Rectf r = UVRectangle(f, p);
    // The corners must arrive as upper left, upper right, lower right, lower left, since u and v
    // are paired with them by index.
    const float u[4] = {r.x, r.x + r.width, r.x + r.width, r.x};
    const float v[4] = {r.y + r.height, r.y + r.height, r.y, r.y};
    const ColorRGBA32 color = f.swizzle ? ColorRGBA32(p.color.b, p.color.g, p.color.r, p.color.a) : p.color;
    for (int k = 0; k < 4; ++k)
        out[k] = LegacyParticleVertex{corners[k], f.back, color, {u[k], v[k]}};
}

void Billboards(const QuadFrame& f, const LegacyParticle* particles, int count, LegacyParticleVertex* out)
{
    // Once set, this stays set for the rest of the loop. A later particle with zero rotation then
    // gets cosine 1 and sine 0, which yields the same axes as the short path.
    bool rotated = false;
    for (int i = 0; i < count; ++i)
    {
        const LegacyParticle& p = particles[i];
        rotated = rotated || p.rotation != 0.0f;
        const Vector3f w = f.m.MultiplyPoint3(p.position);
        // Half the edge length, after the particle's size is capped by the limit at the depth of
        // its centre.
        const float h = std::min(p.size, f.Limit(f.Depth(w))) * 0.5f;
        Vector3f r = f.right * h, u = f.up * h;
        if (rotated)
        {
            const float c = std::cos(p.rotation), s = std::sin(p.rotation);
            // Positive angles turn the quad clockwise as the camera sees it: at a quarter turn
            // right becomes -up and up becomes right.
            r = (f.right * c - f.up * s) * h;
            u = (f.up * c + f.right * s) * h;
        }
        const Vector3f corners[4] = {w - r + u, w + r + u, w + r - u, w - r - u};
        WriteQuad(f, p, corners, out + 4 * i);
    }
}

// Quads spanned by two fixed axes instead of the camera's. a1 and a2 are used at the length they
// come in, so any scale in them also scales the quad, after the size cap.
void FlatBillboards(const QuadFrame& f, const Vector3f& a1, const Vector3f& a2, const LegacyParticle* particles,
                    int count, LegacyParticleVertex* out)
{
    bool rotated = false;
    for (int i = 0; i < count; ++i)
    {
        const LegacyParticle& p = particles[i];
        rotated = rotated || p.rotation != 0.0f;
        const Vector3f w = f.m.MultiplyPoint3(p.position);
        // Without rotation the cap is taken at a view z lowered by about 0.707 times the size, so
        // a particle of size 2 is measured some 1.41 units lower. The flag persists, so after the
        // first rotated particle the centre's depth is used for the remaining ones.
        const float depth = rotated ? f.Depth(w) : f.Depth(w) - p.size * 0.70710677f;
        const float h = std::min(p.size, f.Limit(depth)) * 0.5f;
        Vector3f b = a1 * h, a = a2 * h;
        if (rotated)
        {
            const float c = std::cos(p.rotation), s = std::sin(p.rotation);
            // Both axes are copied first because b is overwritten before a is computed from it. A
            // positive angle turns a1 towards a2, the opposite sense to Billboards.
            const Vector3f b0 = b, a0 = a;
            b = b0 * c + a0 * s;
            a = a0 * c - b0 * s;
        }
        const Vector3f corners[4] = {w - b + a, w + b + a, w + b - a, w - b - a};
        WriteQuad(f, p, corners, out + 4 * i);
    }
}

// Returns the factor for vrel that makes the quad's length lengthScale * size + velocityScale *
// speed. With speed 4, size 2, lengthScale 1 and velocityScale 0.5 the factor is 2 / 4 + 0.5 = 1,
// so the length is 4. Almost resting particles get 0, which avoids dividing by a zero speed. vrel
// is set in either case.
float Stretch(const LegacyParticleDrawData& d, const LegacyParticle& p, Vector3f& vrel)
{
    vrel = p.velocity - d.cameraVelocity * d.cameraVelocityScale;
    const float q = SqrMagnitude(vrel);
    return q <= 1e-5f ? 0.0f : d.lengthScale * p.size / std::sqrt(q) + d.velocityScale;
}

// From the view-space ends a and b and the side n (x and y), back to world space.
void StretchedCorners(const QuadFrame& f, const Vector3f& a, const Vector3f& b, float nx, float ny,
                      Vector3f (&corners)[4])
{
    // In this order u runs from end a to end b, and the +n side takes the upper v that WriteQuad
    // gives to corners 0 and 1.
    corners[0] = f.vinv.MultiplyPoint3(Vector3f(a.x + nx, a.y + ny, a.z));
    corners[1] = f.vinv.MultiplyPoint3(Vector3f(b.x + nx, b.y + ny, b.z));
    corners[2] = f.vinv.MultiplyPoint3(Vector3f(b.x - nx, b.y - ny, b.z));
    corners[3] = f.vinv.MultiplyPoint3(Vector3f(a.x - nx, a.y - ny, a.z));
}

void ScreenStretched(const QuadFrame& f, const LegacyParticle* particles, int count, LegacyParticleVertex* out)
{
    for (int i = 0; i < count; ++i)
    {
        const LegacyParticle& p = particles[i];
        Vector3f vrel;
        const float stretch = Stretch(*f.data, p, vrel);
        const Vector3f a = f.mv.MultiplyPoint3(p.position);
        // The second end lies ahead of the particle along vrel, whereas Stretched puts it behind.
        const Vector3f b = f.mv.MultiplyPoint3(p.position + vrel * stretch);
        float dx = b.x - a.x, dy = b.y - a.y;
        // A particle moving along the view, or not at all, has no usable direction on screen. The
        // fixed one keeps the square root below from being zero.
        if (dx * dx + dy * dy < 1e-5f)
            dx = 1.0f, dy = 0.0f;
        const float s = std::min(p.size, f.Limit(b.z));
        // Scales the perpendicular (-dy, dx) to half the width. For dx = 3, dy = 4 and s = 2 the
        // scale is 0.2 and the side is (-0.8, 0.6), one unit long.
        const float scale = s / 2.0f / std::sqrt(dx * dx + dy * dy);
        Vector3f corners[4];
        StretchedCorners(f, a, b, -dy * scale, dx * scale, corners);
        WriteQuad(f, p, corners, out + 4 * i);
    }
}

void Stretched(const QuadFrame& f, const LegacyParticle* particles, int count, LegacyParticleVertex* out)
{
    for (int i = 0; i < count; ++i)
    {
        const LegacyParticle& p = particles[i];
        Vector3f vrel;
        const float stretch = Stretch(*f.data, p, vrel);
        const Vector3f a = f.mv.MultiplyPoint3(p.position);
        const Vector3f b = f.mv.MultiplyPoint3(p.position - vrel * stretch);
        const float s = std::min(p.size, f.Limit(b.z));
        float nx, ny;
        // The side is perpendicular to both the line from the camera to the head and the stretch
        // direction, which turns the quad's broad face to the viewer.
        StretchedQuadSideVector(a, a - b, nx, ny);
        Vector3f corners[4];
        StretchedCorners(f, a, b, nx * (s / 2.0f), ny * (s / 2.0f), corners);
        WriteQuad(f, p, corners, out + 4 * i);
    }
}
} // namespace

void StretchedQuadSideVector(const Vector3f& head, const Vector3f& d, float& outX, float& outY)
{
    Vector3f a = head;
    // Moves each component at least 0.01 away from zero, keeping its sign, so that a head on the
    // view axis still yields a side. For head (0, 0, -5) and d (0, 0, 1) the cross product starts
    // as (0.01, -0.01) instead of zero.
    for (float* c : {&a.x, &a.y, &a.z})
        *c = std::copysign(std::max(std::fabs(*c), 0.01f), *c);
    const float cx = a.y * d.z - d.y * a.z;
    const float cy = a.z * d.x - d.z * a.x;
    const float q = cx * cx + cy * cy;
    // Reached for a zero d, as when Stretch returned 0; the caller's quad then collapses to a
    // point.
    if (q == 0.0f)
    {
        outX = outY = 0.0f;
        return;
    }
    const float e = std::min(0.9999998f / std::sqrt(q), FLT_MAX);
    // One Newton step refines the estimate e of 1 / sqrt(q): for q = 4, e is about 0.5 and stays
    // there. Multiplying as e * q * e matters, because e * e could overflow for a tiny q.
    const float refine = (3.0000002f - e * q * e) * 0.5f * e;
    outX = cx * refine;
    outY = cy * refine;
}

int ParticleRenderer::GenerateParticleQuads(LegacyParticleVertex* vertices, const LegacyParticleDrawData& snapshot,
                                            const LegacyParticle* particles, const Rectf* rectangles)
{
    const int count = snapshot.particleCount;
    // The range test relies on the render modes being contiguous. Past it, vertices must have room
    // for four entries per particle.
    if (count <= 0 || snapshot.renderMode < kLegacyBillboard || snapshot.renderMode > kLegacyVerticalBillboard)
        return 0;
    QuadFrame f;
    f.data = &snapshot;
    f.rectangles = rectangles;
    f.swizzle = GetGraphicsCaps().needsToSwizzleVertexColors;
    if (snapshot.useWorldSpace)
        f.m.SetIdentity();
    else
        f.m = snapshot.localToWorld;
    f.v = snapshot.worldToCamera;
    // A view matrix without an inverse falls back to identity, so the camera axes become the world
    // axes.
    if (!InvertMatrix4x4Full(f.v, f.vinv))
        f.vinv.SetIdentity();
    f.right = Column(f.vinv, 0);
    f.up = Column(f.vinv, 1);
    f.back = Column(f.vinv, 2);
    MultiplyMatrices4x4(f.v, f.m, f.mv);

    switch (snapshot.renderMode)
    {
    case kLegacyBillboard:
        Billboards(f, particles, count, vertices);
        break;
    case kLegacySortedBillboard:
    {
        // Farthest first: ascending view depth without the constant term.
        std::vector<std::pair<float, int>> keys(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            const Vector3f& x = particles[i].position;
            keys[size_t(i)] = {f.mv[2] * x.x + f.mv[6] * x.y + f.mv[10] * x.z, i};
        }
        std::sort(keys.begin(), keys.end(),
                  [](const std::pair<float, int>& a, const std::pair<float, int>& b) { return a.first < b.first; });
        // Sorting works on a copy because the input is const and Billboards reads its particles in
        // drawing order.
        std::vector<LegacyParticle> sorted(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            sorted[size_t(i)] = particles[keys[size_t(i)].second];
        Billboards(f, sorted.data(), count, vertices);
        break;
    }
    case kLegacyHorizontalBillboard:
        FlatBillboards(f, Column(f.m, 0), Column(f.m, 2), particles, count, vertices);
        break;
    case kLegacyVerticalBillboard:
    {
        const Vector3f a2 = Column(f.m, 1);
        Matrix3x3f m3;
        m3.FromMatrix4x4(f.m);
        const Vector3f forward = m3.MultiplyVector3(RotateVectorByQuat(snapshot.cameraRotation, Vector3f(0, 0, 1)));
        const Vector3f side = Cross(a2, forward);
        const float length = Magnitude(side);
        // Looking along the up axis leaves no side direction; the zero vector then gives the quads
        // no width instead of dividing by almost zero.
        FlatBillboards(f, length > 1e-5f ? side / length : Vector3f(0, 0, 0), a2, particles, count, vertices);
        break;
    }
    case kLegacyScreenStretched:
        ScreenStretched(f, particles, count, vertices);
        break;
    case kLegacyStretched:
        Stretched(f, particles, count, vertices);
        break;
    }
    return count * 4;
}
