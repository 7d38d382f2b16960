// Trail ribbons of particles: each particle's recorded points, newest
// first after its current position, widened across the view into a
// camera-facing strip; consecutive particles' strips are joined by doubled
// end vertices into one triangle strip.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/Rendering/ParticleTrailGeometry.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/Values/ParticleRandom.h"

// The trail store is read through these two: the ring's point count and
// its k-th point from the newest. The newest point sits at the ring's head.
int TrailPointCount(const TrailStore& store, size_t particle)
{
    if (store.GetRingSize() <= 0 || particle >= store.GetParticleCount())
        return 0;
    const int count = const_cast<TrailStore&>(store).Count(particle);
    return std::clamp(count, 0, store.GetRingSize());
}

Vector3f TrailPointFromNewest(const TrailStore& store, size_t particle, int k)
{
    TrailStore& ring = const_cast<TrailStore&>(store);
    const int size = ring.GetRingSize();
    const int head = ring.Head(particle);
    const int slot = (((head - k) % size) + size) % size;
    const TrailPoint& p = ring.Point(particle, slot);
    return Vector3f(p.x, p.y, p.z);
}

uint32_t CountParticleTrailVertices(const ParticleBuffer& buffer)
{
    if (!buffer.usesTrails)
        return 0;
    uint32_t total = 0;
    for (size_t i = 0; i < buffer.Count(); ++i)
    {
        const int c = TrailPointCount(buffer.trailStore, i);
        if (c >= 1)
            total += 2 * uint32_t(c + 2);
    }
    return total;
}

namespace
{
float EvaluateCurve(const MinMaxCurve& curve, float t, float random)
{
    const float times[4] = {t, t, t, t}, randoms[4] = {random, random, random, random};
    float out[4];
    curve.Evaluate4(times, randoms, out);
    return out[0];
}

ColorRGBA32 Modulate(ColorRGBA32 a, ColorRGBA32 b)
{
    return ColorRGBA32(uint8_t(((uint32_t(a.r) + 1) * b.r) >> 8), uint8_t(((uint32_t(a.g) + 1) * b.g) >> 8),
                       uint8_t(((uint32_t(a.b) + 1) * b.b) >> 8), uint8_t(((uint32_t(a.a) + 1) * b.a) >> 8));
}

// The side direction across the segment from a to b in the view's x-y plane.
Vector3f SideOf(const Vector3f& a, const Vector3f& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    return length > 0.0f ? Vector3f(-dy / length, dx / length, 0.0f) : Vector3f(0, 0, 0);
}
} // namespace

ParticleTrailVertex* GenerateParticleTrail(ParticleTrailVertex* out, const Matrix4x4f& toView,
                                           const Matrix4x4f& cameraToWorld, const Vector3f* positions, int count,
                                           const ParticleTrailValues& values)
{
    if (count < 2)
        return out;
    std::vector<Vector3f> view(static_cast<size_t>(count));
    std::vector<float> distance(static_cast<size_t>(count), 0.0f);
    for (int j = 0; j < count; ++j)
        view[size_t(j)] = toView.MultiplyPoint3(positions[j]);
    float total = 0.0f;
    for (int j = 1; j < count; ++j)
    {
        distance[size_t(j)] = Magnitude(view[size_t(j)] - view[size_t(j - 1)]);
        total += distance[size_t(j)];
    }
    total = std::max(total, 0.000001f);
    const float uvFactor = values.textureMode == 1 ? total : 1.0f;
    const bool swap = GetGraphicsCaps().needsToSwizzleVertexColors;
    float along = 0.0f;
    auto put = [&](const Vector3f& p, ColorRGBA32 color, float u, float v)
    {
        out->position = cameraToWorld.MultiplyPoint3(p);
        out->color = color;
        out->u = u;
        out->v = v;
        ++out;
    };
    for (int j = 0; j < count; ++j)
    {
        along += distance[size_t(j)];
        const float t = std::clamp(along / total, 0.0f, 1.0f);
        const float width =
            (values.widthOverTrail != nullptr ? EvaluateCurve(*values.widthOverTrail, t, values.r1) : 1.0f) *
            values.width;
        ColorRGBA32 color = values.color;
        if (values.colorOverTrail != nullptr)
            color = Modulate(color, values.colorOverTrail->EvaluateColor32(t, values.r3));
        if (swap)
            std::swap(color.r, color.b);
        Vector3f direction;
        if (j == 0)
            direction = SideOf(view[0], view[1]);
        else if (j == count - 1)
            direction = SideOf(view[size_t(j - 1)], view[size_t(j)]);
        else
        {
            // The joint: the mean of the two sides, lengthened to keep the
            // width across the bend, at most 4 times.
            const Vector3f a = SideOf(view[size_t(j - 1)], view[size_t(j)]);
            const Vector3f b = SideOf(view[size_t(j)], view[size_t(j + 1)]);
            const Vector3f mean = (a + b) * 0.5f;
            const float d = Dot(mean, a);
            direction = d > 0.0625f ? mean / d : (Dot(mean, mean) > 0.0f ? mean * (4.0f / Magnitude(mean)) : a);
        }
        const Vector3f o = direction * (width * 0.5f);
        const Vector3f& p = view[size_t(j)];
        const float u = t * uvFactor;
        if (j == 0)
        {
            put(p + o, color, u, 1.0f);
            put(p + o, color, u, 1.0f);
            put(p - o, color, u, 0.0f);
        }
        else if (j == count - 1)
        {
            put(p + o, color, u, 1.0f);
            put(p - o, color, u, 0.0f);
            put(p - o, color, u, 0.0f);
        }
        else
        {
            put(p - o, color, u, 1.0f);
            put(p + o, color, u, 0.0f);
        }
    }
    return out;
}

void ParticleTrailJob(void* jobData, GeometryJobDescriptor* entry)
{
    const ParticleTrailJobData& record = *static_cast<const ParticleTrailJobData*>(jobData);
    if (entry->vertexDestination == nullptr || record.particleBuffer == nullptr)
        return;
    const ParticleBuffer& buffer = *record.particleBuffer;
    const ParticleSystemModules& modules = *record.modules;
    const TrailModule& trails = modules.TrailModule_;
    const TrailStore& store = buffer.trailStore;
    const Vector3f& s = record.emitterScale;
    const float scale = std::pow(std::fabs(s.x * s.y * s.z), 0.33333334f);
    ParticleTrailVertex* out = static_cast<ParticleTrailVertex*>(entry->vertexDestination);
    ParticleTrailVertex* const end = out + entry->vertexCount;
    std::vector<Vector3f> positions(size_t(std::max(store.GetRingSize(), 0)) + 1);
    for (size_t i = 0; i < buffer.Count(); ++i)
    {
        const int c = TrailPointCount(store, i);
        if (c < 1 || out + 2 * (c + 2) > end)
            continue;
        for (int k = 0; k < c; ++k)
            positions[size_t(k + 1)] = TrailPointFromNewest(store, i, k);
        const Vector3f current(buffer.position[0][i], buffer.position[1][i], buffer.position[2][i]);
        positions[0] = record.worldSpaceTrails ? record.localToWorld.MultiplyPoint3(current) : current;
        if (record.worldSpaceTrails && buffer.agePercent[i] > 100.0f)
            positions[0] = positions[1];
        Particle particle;
        buffer.ReadParticles(&particle, 1, i);
        float width = 1.0f;
        if (record.sizeAffectsWidth)
        {
            float size[3] = {particle.startSize.x, particle.startSize.y, particle.startSize.z};
            if (modules.SizeModule_.enabled)
                modules.SizeModule_.ComputeParticleSize(particle, buffer.usesSize3D, size);
            if (modules.SizeBySpeedModule_.enabled)
                modules.SizeBySpeedModule_.EvaluateParticle(particle, buffer.usesSize3D, size);
            width = !buffer.usesSize3D ? size[0]
                    : record.meshMode  ? std::cbrt(size[0] * size[1] * size[2])
                                       : std::sqrt(size[0] * size[1]);
        }
        ParticleTrailValues values;
        values.width = width * scale;
        values.r1 = ParticleRandom01(particle.randomSeed, uint32_t(-19123109));
        const float r2 = ParticleRandom01(particle.randomSeed, 0x591BC05Cu);
        values.r3 = ParticleRandom01(particle.randomSeed, 0x6CF2AC20u);
        values.textureMode = trails.textureMode;
        values.widthOverTrail = &trails.widthOverTrail;
        values.colorOverTrail = &trails.colorOverTrail;
        ColorRGBA32 color(255, 255, 255, 255);
        if (record.inheritParticleColor)
        {
            color = particle.startColor;
            if (modules.ColorModule_.enabled)
                modules.ColorModule_.ApplyToParticle(particle, color);
            if (modules.ColorBySpeedModule_.enabled)
                modules.ColorBySpeedModule_.ApplyToParticle(particle, color);
        }
        const float age = particle.startLifetime != 0.0f
                              ? (particle.startLifetime - particle.remainingLifetime) / particle.startLifetime
                              : 0.0f;
        values.color = Modulate(trails.colorOverLifetime.EvaluateColor32(age, r2), color);
        out = GenerateParticleTrail(out, record.toView, record.cameraToWorld, positions.data(), c + 1, values);
    }
}
