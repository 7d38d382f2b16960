// Where new particles start and in which direction they leave: one sampler
// per analytic shape type, and the direction post-processing every sample
// goes through.
#include <cmath>

#include "Runtime/Particles/Modules/MainModules.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/Modules/ParticleSystemSettings.h"
#include "Runtime/Particles/Modules/ParticleSystemState.h"

namespace
{
constexpr float kDegreesToRadians = 0.01745329252f;

// cos(2π x) by the polynomial of a quarter period.
float Cos2Pi(float x)
{
    // Folds x into s between -0.25 and 0.25, where the odd polynomial approximates sin(2π s). x =
    // 0 gives s = 0.25 and a result near 1; x = 0.5 gives s = -0.25 and a result near -1.
    const float s = 0.25f - std::fabs(x - std::nearbyint(x));
    const float s2 = s * s;
    return s * (6.283185f + s2 * (-41.34166f + s2 * (81.60182f + s2 * (-76.56862f + s2 * 39.657032f))));
}
float Sin2Pi(float x)
{
    // Cosine a quarter period later: x = 0.25 becomes Cos2Pi(0), about 1.
    return Cos2Pi(x - 0.25f);
}

struct Lanes
{
    float v[4];
};

// One sampling pass over a group of four lanes.
struct ShapeSampler
{
    // Held by reference because each draw advances the module's own random stream. The number and
    // order of draws in a sampler therefore decide what later groups receive.
    ShapeModule& shape;
    // Both arrays start at zero, and Box and Edge rely on that by writing only the components that
    // differ from it.
    float position[3][4] = {};
    float direction[3][4] = {};
    // The vertex colour of each lane's mesh sample, when it tints.
    ColorRGBA32 tint[4]{};
    bool tints = false;

    Lanes Draw()
    {
        Lanes r;
        shape.shapeRandom.NextFloat(r.v);
        return r;
    }
    // A unit-circle direction per lane, ψ = 2π (1 − r).
    void CircleDirection(float out[2][4])
    {
        const Lanes r = Draw();
        for (int lane = 0; lane < 4; ++lane)
        {
            out[0][lane] = Cos2Pi(1.0f - r.v[lane]);
            out[1][lane] = Sin2Pi(1.0f - r.v[lane]);
        }
    }
    // A unit-sphere direction per lane.
    void SphereDirection(float out[3][4])
    {
        const Lanes z = Draw(), r = Draw();
        for (int lane = 0; lane < 4; ++lane)
        {
            // Height spread evenly over -1 to 1 gives an even spread over the sphere's surface. A
            // draw of 0.25 gives zz = 0.5 and a ring radius of about 0.866.
            const float zz = 1.0f - 2.0f * z.v[lane];
            // The lower limit keeps a rounding error near the poles from reaching the square root
            // as a negative number.
            const float radial = std::sqrt(std::fmax(0.0f, 1.0f - zz * zz));
            out[0][lane] = Cos2Pi(1.0f - r.v[lane]) * radial;
            out[1][lane] = Sin2Pi(1.0f - r.v[lane]) * radial;
            out[2][lane] = zz;
        }
    }
    // A point of the cone's base disc, unit radius.
    void DiscPoint(float out[2][4])
    {
        CircleDirection(out);
        const Lanes r = Draw();
        for (int lane = 0; lane < 4; ++lane)
        {
            // The square root spreads points evenly over the disc's area. The factor 0.995 keeps
            // them off the centre: a draw of 1 still gives a radius of about 0.071.
            const float scale = std::sqrt(1.0f - 0.995f * r.v[lane]);
            out[0][lane] *= scale;
            out[1][lane] *= scale;
        }
    }
    void SetPositionAsDirection()
    {
        for (int a = 0; a < 3; ++a)
            for (int lane = 0; lane < 4; ++lane)
                direction[a][lane] = position[a][lane];
    }

    void Sphere(bool volume, bool hemisphere)
    {
        SphereDirection(position);
        const Lanes r = volume ? Draw() : Lanes{{1.0f, 1.0f, 1.0f, 1.0f}};
        for (int lane = 0; lane < 4; ++lane)
        {
            // Mirrors the lower half upwards, so a hemisphere needs no rejected samples or extra
            // draws.
            if (hemisphere)
                position[2][lane] = std::fabs(position[2][lane]);
            // The cube root spreads points evenly through the volume, and 0.995 again keeps them
            // off the centre, at no less than about 0.171 of the radius. Shells stay at the full
            // radius.
            const float scale = shape.radius * (volume ? std::cbrt(1.0f - 0.995f * r.v[lane]) : 1.0f);
            for (int a = 0; a < 3; ++a)
                position[a][lane] *= scale;
        }
        // Particles leave straight away from the centre. The length does not matter here, as
        // ApplySample normalises it.
        SetPositionAsDirection();
    }
    // Cones: base disc or rim, optionally moved along the base direction.
    // Answers whether the random-direction blend was applied here.
    bool Cone(bool rim, bool volume)
    {
        float d[2][4];
        if (rim)
        {
            CircleDirection(d);
            for (int lane = 0; lane < 4; ++lane)
            {
                // The polynomial sine and cosine are approximate, so the rim direction is brought
                // back to unit length to lie exactly on the radius.
                const float length = std::sqrt(d[0][lane] * d[0][lane] + d[1][lane] * d[1][lane]);
                if (length > 0.0f)
                    d[0][lane] /= length, d[1][lane] /= length;
            }
        }
        else
        {
            DiscPoint(d);
        }
        float blended[2][4];
        // Base and rim cones mix the direction with a second disc point, which keeps it within the
        // cone's opening. Volume cones leave the blend to ApplySample, which mixes with a whole
        // sphere.
        const bool blend = !volume && shape.randomDirectionAmount > 0.0f;
        if (blend)
        {
            float other[2][4];
            DiscPoint(other);
            for (int a = 0; a < 2; ++a)
                for (int lane = 0; lane < 4; ++lane)
                    blended[a][lane] = d[a][lane] + (other[a][lane] - d[a][lane]) * shape.randomDirectionAmount;
        }
        const float theta = shape.angle * kDegreesToRadians;
        const float sine = std::sin(theta), cosine = std::cos(theta);
        for (int lane = 0; lane < 4; ++lane)
        {
            // Only the direction uses the blended point; the position stays at the point first
            // drawn.
            const float dx = blend ? blended[0][lane] : d[0][lane];
            const float dy = blend ? blended[1][lane] : d[1][lane];
            position[0][lane] = d[0][lane] * shape.radius;
            position[1][lane] = d[1][lane] * shape.radius;
            position[2][lane] = 0.0f;
            // The further a point lies from the axis, the more its direction leans outwards. On
            // the rim at 30 degrees it is 0.5 outwards and about 0.866 along z.
            direction[0][lane] = dx * sine;
            direction[1][lane] = dy * sine;
            direction[2][lane] = cosine;
        }
        if (volume)
        {
            const Lanes r = Draw();
            for (int lane = 0; lane < 4; ++lane)
            {
                const float length =
                    std::sqrt(direction[0][lane] * direction[0][lane] + direction[1][lane] * direction[1][lane] +
                              direction[2][lane] * direction[2][lane]);
                // Dividing by the direction's length makes the shift a true distance, since inner
                // disc points have directions shorter than 1. Length 5 and a draw of 0.4 move the
                // point by 2.
                const float along = length > 0.0f ? shape.length * r.v[lane] / length : 0.0f;
                for (int a = 0; a < 3; ++a)
                    position[a][lane] += direction[a][lane] * along;
            }
        }
        return blend;
    }
    // Box volume, then the chosen axes pushed to the faces: surface pushes
    // one axis, edges the two others.
    void Box(int pushed)
    {
        const float half[3] = {shape.boxX * 0.5f, shape.boxY * 0.5f, shape.boxZ * 0.5f};
        // Axes are drawn z, y, x; another order would give different particles for the same seed.
        for (int a = 2; a >= 0; --a)
        {
            const Lanes r = Draw();
            for (int lane = 0; lane < 4; ++lane)
                position[a][lane] = (r.v[lane] * 2.0f - 1.0f) * half[a];
        }
        if (pushed != 0)
        {
            uint32_t k[4];
            shape.shapeRandom.Next(k);
            for (int lane = 0; lane < 4; ++lane)
            {
                // Each axis is picked equally often, whatever the sizes of the faces, so a long
                // thin box does not get more particles on its long sides.
                const int axis = int(k[lane] % 3u);
                for (int a = 0; a < 3; ++a)
                {
                    const bool push = pushed == 1 ? a == axis : a != axis;
                    // Keeps the side the point was already on: with a half size of 0.5, x = -0.2
                    // moves to -0.5.
                    if (push)
                        position[a][lane] = std::copysign(half[a], position[a][lane]);
                }
            }
        }
        for (int lane = 0; lane < 4; ++lane)
            direction[2][lane] = 1.0f;
    }
    void Circle(bool edge)
    {
        const float arc = shape.arc * kDegreesToRadians;
        const Lanes psi = Draw();
        // The edge variant takes one draw fewer, so the two circle types advance the random stream
        // differently.
        const Lanes r = edge ? Lanes{{0.0f, 0.0f, 0.0f, 0.0f}} : Draw();
        for (int lane = 0; lane < 4; ++lane)
        {
            const float angle = arc * (1.0f - psi.v[lane]);
            // Runs linearly from the full radius to 0.005, so points are denser towards the
            // centre. The 0.005 keeps the position usable as a direction: its square, 0.000025, is
            // still above the 0.00001 limit in ApplySample.
            const float rho = edge ? shape.radius : shape.radius * (1.0f - r.v[lane]) + 0.005f * r.v[lane];
            position[0][lane] = rho * std::cos(angle);
            position[1][lane] = rho * std::sin(angle);
        }
        SetPositionAsDirection();
    }
    void Edge()
    {
        const Lanes r = Draw();
        for (int lane = 0; lane < 4; ++lane)
        {
            // Runs from +radius down to -radius: radius 2 and a draw of 0.25 give 1.5 - 0.5 = 1.
            // Every particle leaves along +y.
            position[0][lane] = shape.radius * (1.0f - r.v[lane]) - shape.radius * r.v[lane];
            direction[1][lane] = 1.0f;
        }
    }

    // The triangle whose running sum of areas (largest first) reaches the target.
    size_t TriangleAt(float target) const
    {
        // With areas 5, 3, 2 and target 6 the sums are 5 and then 8, so triangle 1 is chosen.
        float sum = 0.0f;
        for (size_t t = 0; t < shape.triangleTable.Size(); ++t)
        {
            sum += shape.triangleTable[t].area;
            if (sum >= target)
                return t;
        }
        // Reached when rounding leaves the sum just below the target. The table must not be empty,
        // which Mesh checks before calling.
        return shape.triangleTable.Size() - 1;
    }
    Vector3f Blend(const DynamicArray<Vector3f>& values, const MeshTriangle& t, const float w[3]) const
    {
        return values[t.index[0]] * w[0] + values[t.index[1]] * w[1] + values[t.index[2]] * w[2];
    }
    ColorRGBA32 BlendColor(const MeshTriangle& t, const float w[3]) const
    {
        // Vertex colours count only when there is one for each vertex; otherwise the whole
        // triangle takes its submesh's material colour, or white without a slot.
        if (shape.meshColors.Size() != shape.meshPositions.Size())
            return t.submesh < shape.submeshColors.Size() ? shape.submeshColors[t.submesh]
                                                          : ColorRGBA32(255, 255, 255, 255);
        float c[4] = {0, 0, 0, 0};
        for (int k = 0; k < 3; ++k)
        {
            const ColorRGBA32& v = shape.meshColors[t.index[k]];
            c[0] += v.r * w[k], c[1] += v.g * w[k], c[2] += v.b * w[k], c[3] += v.a * w[k];
        }
        return ColorRGBA32(uint8_t(c[0] + 0.5f), uint8_t(c[1] + 0.5f), uint8_t(c[2] + 0.5f), uint8_t(c[3] + 0.5f));
    }
    // A point on the mesh by placement: a corner, a point of a perimeter or
    // of a face, the triangle chosen by area for the last two.
    bool Mesh()
    {
        const DynamicArray<MeshTriangle>& table = shape.triangleTable;
        // False here makes Sample answer -1, and SampleParticles then stops.
        if (shape.shapeMesh == nullptr || table.Empty() || shape.SamplePositions().Empty())
            return false;
        float weights[4][3];
        size_t chosen[4];
        if (shape.placementMode == 0)
        {
            uint32_t triangle[4], corner[4];
            shape.shapeRandom.Next(triangle);
            shape.shapeRandom.Next(corner);
            for (int lane = 0; lane < 4; ++lane)
            {
                // Corner placement picks triangles evenly and ignores their area, so finely
                // divided regions receive more particles.
                chosen[lane] = triangle[lane] % table.Size();
                for (int k = 0; k < 3; ++k)
                    weights[lane][k] = int(corner[lane] % 3u) == k ? 1.0f : 0.0f;
            }
        }
        else
        {
            const Lanes r = Draw(), a = Draw();
            // Only face placement needs a second coordinate, so perimeter placement draws one
            // group less.
            const Lanes b = shape.placementMode == 2 ? Draw() : Lanes{};
            for (int lane = 0; lane < 4; ++lane)
            {
                chosen[lane] = TriangleAt((1.0f - r.v[lane]) * shape.totalArea);
                float* w = weights[lane];
                if (shape.placementMode == 1)
                {
                    // t walks the perimeter from corner 0 to 1 to 2 and back, each side taking a
                    // third of the range whatever its length. t = 1.25 gives weights 0, 0.75,
                    // 0.25, a quarter of the way from corner 1 to corner 2.
                    const float t = 3.0f * (1.0f - a.v[lane]);
                    const auto c = [](float x) { return std::fmin(1.0f, std::fmax(0.0f, x)); };
                    w[0] = c(1.0f - t) + c(t - 2.0f);
                    w[1] = c(t) - c(t - 1.0f);
                    w[2] = c(t - 1.0f) - c(t - 2.0f);
                }
                else
                {
                    float u = a.v[lane], v = b.v[lane];
                    // Folds the far half of the unit square back into the triangle, which keeps
                    // the spread even and the third weight from going negative. (0.8, 0.6) becomes
                    // (0.2, 0.4) with a third weight of 0.4.
                    if (u + v > 1.0f)
                        u = 1.0f - u, v = 1.0f - v;
                    w[0] = u, w[1] = v, w[2] = 1.0f - u - v;
                }
            }
        }
        const DynamicArray<Vector3f>& positions = shape.SamplePositions();
        const DynamicArray<Vector3f>& normalValues = shape.SampleNormals();
        const bool normals = normalValues.Size() == positions.Size();
        tints = shape.m_UseMeshColors;
        for (int lane = 0; lane < 4; ++lane)
        {
            const MeshTriangle& t = table[chosen[lane]];
            // The table was checked against the mesh's vertices when it was built; this checks the
            // array actually sampled. One bad triangle gives up the whole group.
            if (t.index[0] >= positions.Size() || t.index[1] >= positions.Size() || t.index[2] >= positions.Size())
                return false;
            const Vector3f n = normals ? Blend(normalValues, t, weights[lane]) : Vector3f(0.0f, 0.0f, 1.0f);
            // The mesh scale applies to the surface point only, so the normal offset is added in
            // unscaled units.
            const Vector3f p = Blend(positions, t, weights[lane]) * shape.m_MeshScale + n * shape.m_MeshNormalOffset;
            for (int a = 0; a < 3; ++a)
                position[a][lane] = p[a], direction[a][lane] = n[a];
            if (tints)
                tint[lane] = BlendColor(t, weights[lane]);
        }
        return true;
    }

    // Samples one group by type; answers whether the cone applied the
    // random-direction blend itself, or -1 when the type places nothing.
    int Sample()
    {
        switch (shape.type)
        {
        case kShapeSphere:
            Sphere(true, false);
            return 0;
        case kShapeSphereShell:
            Sphere(false, false);
            return 0;
        case kShapeHemisphere:
            Sphere(true, true);
            return 0;
        case kShapeHemisphereShell:
            Sphere(false, true);
            return 0;
        case kShapeCone:
            return Cone(false, false) ? 1 : 0;
        case kShapeConeShell:
            return Cone(true, false) ? 1 : 0;
        case kShapeConeVolume:
            // The result can be ignored, as Cone never blends the direction for a volume.
            Cone(false, true);
            return 0;
        case kShapeConeVolumeShell:
            Cone(true, true);
            return 0;
        case kShapeBox:
            Box(0);
            return 0;
        case kShapeBoxShell:
            Box(1);
            return 0;
        case kShapeBoxEdge:
            Box(2);
            return 0;
        case kShapeCircle:
            Circle(false);
            return 0;
        case kShapeCircleEdge:
            Circle(true);
            return 0;
        case kShapeSingleSidedEdge:
            Edge();
            return 0;
        case kShapeMesh:
        case kShapeMeshRenderer:
        case kShapeSkinnedMeshRenderer:
            return Mesh() ? 0 : -1;
        default:
            return -1;
        }
    }
};

float LengthSquared(float x, float y, float z)
{
    return x * x + y * y + z * z;
}
} // namespace

// Places the particles from first onwards in groups of four. Their velocities must already hold
// the start speed, because ApplySample takes the speed from there.
void ShapeModule::SampleParticles(const ParticleSystemState& state, ParticleBuffer& buffer,
                                  const Matrix4x4f& emissionMatrix, size_t first, bool withAxis)
{
    // Rounded up to whole groups: a count of 5 ends at 8. The buffer therefore needs room for the
    // padding lanes, and first has to be a multiple of four.
    const size_t end = (buffer.Count() + 3) & ~size_t(3);
    for (size_t group = first; group < end; group += 4)
    {
        ShapeSampler sampler{*this};
        const int result = sampler.Sample();
        // The remaining particles keep the position and velocity they came with.
        if (result < 0)
            return;
        ApplySample(state, buffer, emissionMatrix, group, sampler.position, sampler.direction, result == 1, withAxis);
        if (sampler.tints)
            for (int lane = 0; lane < 4; ++lane)
            {
                ColorRGBA32& c = buffer.color[group + lane];
                const ColorRGBA32& m = sampler.tint[lane];
                const auto mul = [](uint8_t a, uint8_t b)
                {
                    const uint32_t p = uint32_t(a) * uint32_t(b) + 128u;
                    // Rounded division by 255 without dividing: 255 times 128 gives p = 32768,
                    // then (32768 + 128) >> 8 = 128, so white leaves a colour unchanged.
                    return uint8_t((p + (p >> 8)) >> 8);
                };
                c = ColorRGBA32(mul(c.r, m.r), mul(c.g, m.g), mul(c.b, m.b), mul(c.a, m.a));
            }
    }
}

// Turns one sampled group into particle data. The velocity is replaced but position and rotation
// are added to, so a second call on the same group would shift it again.
void ShapeModule::ApplySample(const ParticleSystemState& state, ParticleBuffer& buffer,
                              const Matrix4x4f& emissionMatrix, size_t group, float position[3][4],
                              float direction[3][4], bool randomApplied, bool withAxis)
{
    float random[3][4];
    const bool blendRandom = randomDirectionAmount > 0.0f && !randomApplied;
    if (blendRandom)
    {
        // This sampler uses the same module stream, so its draws come after those that placed the
        // group.
        ShapeSampler sampler{*this};
        sampler.SphereDirection(random);
    }
    for (int lane = 0; lane < 4; ++lane)
    {
        const size_t i = group + lane;
        Vector3f d(direction[0][lane], direction[1][lane], direction[2][lane]);
        Vector3f p(position[0][lane], position[1][lane], position[2][lane]);
        const float squared = LengthSquared(d.x, d.y, d.z);
        // Directions too short to normalise fall back to +x rather than dividing by almost zero.
        d = squared > 0.00001f ? d / std::sqrt(squared) : Vector3f(1.0f, 0.0f, 0.0f);
        // The mix is not normalised again, so a partial blend also slows the particle: halfway
        // between (0,0,1) and (1,0,0) the length is about 0.707.
        if (blendRandom)
            d = d + (Vector3f(random[0][lane], random[1][lane], random[2][lane]) - d) * randomDirectionAmount;
        if (sphericalDirectionAmount > 0.0f)
        {
            const float p2 = LengthSquared(p.x, p.y, p.z);
            // Uses the position before the shape scale below, so a stretched shape does not bend
            // the outward direction.
            const Vector3f n = p2 > 0.00001f ? p / std::sqrt(p2) : Vector3f(1.0f, 0.0f, 0.0f);
            d = d + (n - d) * sphericalDirectionAmount;
        }
        p = Vector3f(p.x * state.shapeScale.x, p.y * state.shapeScale.y, p.z * state.shapeScale.z);
        // Only the length of the incoming velocity is used; its direction is replaced.
        const float speed =
            std::sqrt(LengthSquared(buffer.velocity[0][i], buffer.velocity[1][i], buffer.velocity[2][i]));
        const Vector3f velocity = emissionMatrix.MultiplyVector3(d * speed);
        const Vector3f offset = emissionMatrix.MultiplyVector3(p);
        for (int a = 0; a < 3; ++a)
        {
            buffer.velocity[a][i] = velocity[a];
            buffer.position[a][i] += offset[a];
        }
        if (alignToDirection && buffer.usesRotation3D)
        {
            buffer.rotation[0][i] += std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z));
            // A direction straight up or down has no heading, so only the pitch is changed then.
            if (d.x * d.x + d.z * d.z > 0.00001f)
                buffer.rotation[1][i] += std::atan2(d.x, d.z);
        }
        if (buffer.usesAxisOfRotation && withAxis)
        {
            // An axis at right angles to the direction, lying in the xy plane. Close to z the
            // direction gives none, so the position is tried and then +y: direction (0,0,1) at
            // position (1,0,0) gives (0,1,0).
            Vector3f axis(-d.y, d.x, 0.0f);
            if (LengthSquared(axis.x, axis.y, axis.z) <= 0.01f)
                axis = Vector3f(-p.y, p.x, 0.0f);
            const float a2 = LengthSquared(axis.x, axis.y, axis.z);
            axis = a2 <= 0.01f ? Vector3f(0.0f, 1.0f, 0.0f) : axis / std::sqrt(a2);
            const Vector3f turned = emissionMatrix.MultiplyVector3(axis);
            for (int a = 0; a < 3; ++a)
                buffer.axisOfRotation[a][i] = turned[a];
        }
    }
}

// Builds a box around the start points and a range of directions for the type, then stretches the
// box by the shortest and longest travel.
MinMaxAABB ShapeModule::GetBounds(const Vector3f& scale, float minimumTravel, float maximumTravel) const
{
    const float r = radius, theta = angle * kDegreesToRadians;
    const Vector3f half(boxX * 0.5f, boxY * 0.5f, boxZ * 0.5f);
    MinMaxAABB box(Vector3f(-r, -r, -r), Vector3f(r, r, r));
    Vector3f lowDirection(-1.0f, -1.0f, -1.0f), highDirection(1.0f, 1.0f, 1.0f);
    const float sine = std::sin(theta);
    switch (type)
    {
    case kShapeHemisphere:
    case kShapeHemisphereShell:
        box.m_Min.z = 0.0f;
        lowDirection.z = 0.0f;
        break;
    case kShapeCone:
    case kShapeConeShell:
        box.m_Min.z = box.m_Max.z = 0.0f;
        lowDirection = Vector3f(-sine, -sine, 0.0f), highDirection = Vector3f(sine, sine, 1.0f);
        break;
    case kShapeConeVolume:
    case kShapeConeVolumeShell:
    {
        // The far end of a volume cone is wider than its base: radius 1, length 5 and 30 degrees
        // reach 1 + 2.5 = 3.5 sideways and about 4.33 along z.
        const float reach = r + length * sine;
        box = MinMaxAABB(Vector3f(-reach, -reach, 0.0f), Vector3f(reach, reach, length * std::cos(theta)));
        lowDirection = Vector3f(-sine, -sine, 0.0f), highDirection = Vector3f(sine, sine, 1.0f);
        break;
    }
    case kShapeCircle:
    case kShapeCircleEdge:
        // A flat shape gets a little thickness so that its box is not empty along z.
        box.m_Min.z = -0.1f, box.m_Max.z = 0.1f;
        break;
    case kShapeSingleSidedEdge:
        box = MinMaxAABB(Vector3f(-r, -0.1f, -0.1f), Vector3f(r, 0.1f, 0.1f));
        lowDirection = Vector3f(0.0f, 0.0f, 0.0f), highDirection = Vector3f(0.0f, 1.0f, 0.0f);
        break;
    case kShapeBox:
    case kShapeBoxShell:
    case kShapeBoxEdge:
        box = MinMaxAABB(-half, half);
        lowDirection = Vector3f(0.0f, 0.0f, 0.0f), highDirection = Vector3f(0.0f, 0.0f, 1.0f);
        break;
    default:
        break;
    }
    // These two cones blend directions within their own disc, so their range still holds. Volume
    // cones go through the sphere blend and need the full range.
    const bool cone = type == kShapeCone || type == kShapeConeShell;
    if (randomDirectionAmount > 0.0f && !cone)
        lowDirection = Vector3f(-1.0f, -1.0f, -1.0f), highDirection = Vector3f(1.0f, 1.0f, 1.0f);
    // Scaled before the travel is added, so the shape scale does not stretch the distance
    // travelled.
    for (int a = 0; a < 3; ++a)
    {
        box.m_Min[a] *= scale[a];
        box.m_Max[a] *= scale[a];
    }
    MinMaxAABB out;
    // Pairing the extremes is enough because each axis is bounded on its own. A box of half size
    // 0.5 with travel 0 to 10 covers z from -0.5 to 10.5.
    for (const float travel : {minimumTravel, maximumTravel})
        for (const Vector3f& corner : {box.m_Min, box.m_Max})
            for (const Vector3f& d : {lowDirection, highDirection})
                out.Encapsulate(corner + d * travel);
    return out;
}
