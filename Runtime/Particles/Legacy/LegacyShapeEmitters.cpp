// The two shape emitters: start values inside an ellipsoid, or on the
// vertices and triangles of a mesh. Their draw orders are behaviour: each
// class shares one generator, re-seeded after every scene load.
#include <cmath>

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"

namespace
{
// Gives a at r = 0 and b at r = 1, so the order of the arguments decides which end a low draw
// favours.
float Lerp(float a, float b, float r)
{
    return (1.0f - r) * a + r * b;
}

// a / |a| of a planar pair, or zero when the pair is at most 1e-5 long.
Vector3f Tangent(float a, float b, const Vector3f& direction)
{
    const float length = std::sqrt(a * a + b * b);
    return length > 1e-5f ? direction / length : Vector3f(0, 0, 0);
}

// Whether triangle (i-2, i-1, i) of a strip has three different indices.
bool StripTriangleValid(const uint16_t* indices, int i)
{
    // Needs i to be at least 2. Strips repeat an index to join their parts, and such a triangle
    // has no area: 5, 5, 6 is rejected.
    return indices[i - 2] != indices[i - 1] && indices[i - 1] != indices[i] && indices[i - 2] != indices[i];
}
} // namespace

// ---- ellipsoid ----

template <class TransferFunction> void EllipsoidParticleEmitter::Transfer(TransferFunction& transfer)
{
    // The base class's fields are transferred before the ellipsoid's own; swapping the calls would
    // change the order of the serialized data.
    Super::Transfer(transfer);
    EllipsoidEmitterFields::TransferFields(transfer);
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(EllipsoidParticleEmitter)

void EllipsoidParticleEmitter::SetupParticles(LegacyParticleArray& particles, const Vector3f& velocity,
                                              const Matrix3x3f& rotation, int firstIndex)
{
    const float timeOffset = GetLegacyFrameDeltaTime();
    // Only the newly added tail is set up, from firstIndex to the end. The bounds just grow here,
    // and they take in each position after its shape offset is applied.
    for (size_t i = size_t(firstIndex); i < particles.size(); ++i)
    {
        SetupParticle(particles[i], velocity, rotation, timeOffset);
        m_Info.aabb.Encapsulate(particles[i].position);
    }
}

void EllipsoidParticleEmitter::SetupParticle(LegacyParticle& p, const Vector3f& velocity, const Matrix3x3f& rotation,
                                             float timeOffset)
{
    // One generator serves all ellipsoid emitters and is handed through the steps below in a fixed
    // order. Moving a step that draws changes the values of this particle and of those after it.
    XorShift128& random = GetLegacyEllipsoidRandom();
    StartEnergy(p, random, timeOffset);
    StartPosition(p, random, velocity, timeOffset);
    // The point is in the emitter's unrotated space. It is kept that way because the directions
    // below are derived from it and rotated only when they are added to the velocity.
    const Vector3f point = RandomInEllipsoidShell(random, ellipsoid, minEmitterRange);
    p.position += rotation.MultiplyVector3(point);
    // Has to precede the velocity additions below, which build on the velocity it gives the
    // particle.
    StartMotion(p, random, velocity, rotation);
    // A horizontal direction around the emitter's y axis, at right angles to the point: (3, 1, 4)
    // gives (0.8, 0, -0.6). On the axis itself it is zero.
    const Vector3f t1 = Tangent(point.x, point.z, Vector3f(point.z, 0.0f, -point.x));
    const Vector3f t2 = Tangent(point.x, point.y, Vector3f(point.x, 0.0f, -point.y));
    const float length = Magnitude(point);
    // Points outwards from the centre, so tangentVelocity.z acts as a radial speed. A point at the
    // centre has no direction and adds nothing.
    const Vector3f t3 = length > 1e-5f ? point / length : Vector3f(0, 0, 0);
    p.velocity += rotation.MultiplyVector3(t1 * tangentVelocity.x);
    p.velocity += rotation.MultiplyVector3(t2 * tangentVelocity.y);
    p.velocity += rotation.MultiplyVector3(t3 * tangentVelocity.z);
    StartLook(p, random);
}

// ---- mesh ----

// What every placement of one SetupParticles call shares.
struct MeshParticleEmitter::Placement
{
    // Applied to a vertex before rotation, so it carries the transform's scale alone.
    Matrix3x3f vertexMatrix;
    Matrix3x3f normalMatrix;
    Matrix3x3f rotation;
    Vector3f velocity;
    float timeOffset;
    // Stays false for the fallback at the emitter's position, and is set once the mesh is known to
    // be usable.
    bool hasNormals;
};

template <class TransferFunction> void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    MeshEmitterFields::TransferFields(transfer);
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(MeshParticleEmitter)

void MeshParticleEmitter::Reset()
{
    // The base is reset first, then the mesh emitter's own settings: random vertices, with no
    // speed along the normal.
    ParticleEmitter::Reset();
    interpolateTriangles = systematic = false;
    minNormalVelocity = maxNormalVelocity = 0.0f;
}

namespace
{
void OnMeshFilterChangedHandler(Object* receiver, int, MessagePayload&)
{
    // The cast is unchecked. It holds because InitializeClass registers this handler for
    // MeshParticleEmitter.
    static_cast<MeshParticleEmitter*>(receiver)->OnMeshFilterChanged();
}
} // namespace

void MeshParticleEmitter::InitializeClass()
{
    GetMessageDispatchTable().SetMessageHandler(TypeOf<MeshParticleEmitter>(), kOnMeshFilterChanged,
                                                &OnMeshFilterChangedHandler, nullptr);
}

void MeshParticleEmitter::OnMeshFilterChanged()
{
    GameObject* gameObject = GetGameObject();
    MeshFilter* filter = gameObject != nullptr ? gameObject->FindComponent<MeshFilter>() : nullptr;
    // Without a filter the emitter keeps its present mesh, while a filter whose mesh is null
    // clears it. The comparison skips the assignment when nothing changed.
    if (filter != nullptr && filter->GetSharedMesh() != mesh.Resolve())
        mesh = filter->GetSharedMesh();
}

// Steps 3 to 13 for a shape point v with normal n, both in mesh space; the
// energy (and any placement draws) came first.
void MeshParticleEmitter::SetupAt(LegacyParticle& p, const Placement& at, const Vector3f& v, const Vector3f& n)
{
    XorShift128& random = GetLegacyMeshRandom();
    // Receives the plain emitter velocity; the speed along the normal joins only in the base
    // velocity handed to StartMotion.
    StartPosition(p, random, at.velocity, at.timeOffset);
    p.position += at.rotation.MultiplyVector3(at.vertexMatrix.MultiplyVector3(v));
    Vector3f normal(0, 0, 0);
    if (at.hasNormals)
    {
        normal = at.normalMatrix.MultiplyVector3(n);
        const float squared = SqrMagnitude(normal);
        // A zero normal stays zero instead of being divided by its length, and then adds no
        // velocity.
        if (squared != 0.0f)
            normal = normal / std::sqrt(squared);
    }
    // The maximum comes first, so a draw of 0 gives the maximum: with 4 and 2, a draw of 0.25
    // gives 3.5. The draw is made even without normals, which keeps the number of draws here the
    // same for any mesh.
    const Vector3f base = normal * Lerp(maxNormalVelocity, minNormalVelocity, random.NextFloat()) + at.velocity;
    StartMotion(p, random, base, at.rotation);
    StartLook(p, random);
}

void MeshParticleEmitter::SetupParticles(LegacyParticleArray& particles, const Vector3f& velocity,
                                         const Matrix3x3f& rotation, int firstIndex)
{
    Transform* transform = GetTransform();
    Placement at;
    at.vertexMatrix = transform != nullptr ? transform->GetWorldScaleMatrix() : Matrix3x3f().SetIdentity();
    at.normalMatrix = rotation;
    at.normalMatrix *= at.vertexMatrix;
    // The inverse transpose keeps normals perpendicular to the surface under uneven scale: with
    // scale (2, 1, 1) the normal (1, 1, 0) becomes (0.5, 1, 0) before rotation. SetupAt restores
    // the unit length.
    at.normalMatrix.InvertTranspose();
    at.rotation = rotation;
    at.velocity = velocity;
    at.timeOffset = GetLegacyFrameDeltaTime();
    at.hasNormals = false;
    XorShift128& random = GetLegacyMeshRandom();
    const size_t first = size_t(firstIndex);

    Mesh* source = mesh.Resolve();
    const uint16_t* indices = nullptr;
    int indexCount = 0, topology = 0;
    ChannelCursor<Vector3f> positions, normals;
    if (source != nullptr && source->GetSubMeshCount() != 0)
    {
        // Triangles are picked from the first submesh alone, whereas the vertex modes below pick
        // from all vertices of the mesh.
        indices = source->GetSubMeshIndexPointer(0);
        indexCount = int(source->GetSubMesh(0).indexCount);
        topology = source->GetSubMesh(0).topology;
        positions = source->GetPositionCursor();
        normals = source->GetNormalCursor();
    }
    // A strip of degenerate triangles only has nowhere to emit from: the
    // particles start at the emitter as for a missing mesh.
    bool stripUsable = false;
    // The scan stops at the first proper triangle. Finding one is what guarantees that the redraw
    // loop further down ends, and it also rules out strips of fewer than three indices.
    if (interpolateTriangles && !systematic && topology == kPrimitiveTriangleStrip && indices != nullptr)
        for (int i = 2; i < indexCount && !stripUsable; ++i)
            stripUsable = StripTriangleValid(indices, i);
    const bool stripWithoutTriangle =
        interpolateTriangles && !systematic && topology == kPrimitiveTriangleStrip && !stripUsable;
    if (source == nullptr || indices == nullptr || indexCount == 0 || positions.pointer == nullptr ||
        stripWithoutTriangle)
    {
        for (size_t i = first; i < particles.size(); ++i)
        {
            StartEnergy(particles[i], random, at.timeOffset);
            SetupAt(particles[i], at, Vector3f(0, 0, 0), Vector3f(0, 0, 0));
            m_Info.aabb.Encapsulate(particles[i].position);
        }
        return;
    }
    at.hasNormals = normals.pointer != nullptr;
    const int vertexCount = int(source->GetVertexCount());
    auto normalAt = [&](int index) { return at.hasNormals ? normals[size_t(index)] : Vector3f(0, 0, 0); };

    // Systematic emission takes precedence when both options are set.
    if (systematic || !interpolateTriangles)
    {
        if (vertexCount == 0)
            return;
        // The index persists between calls, and the mesh may since have been replaced by a smaller
        // one. With 4 vertices and a stored index of 3, three particles use vertices 3, 0 and 1.
        if (systematic && systematicIndex >= vertexCount)
            systematicIndex = 0;
        for (size_t i = first; i < particles.size(); ++i)
        {
            int vertex;
            if (systematic)
            {
                vertex = systematicIndex;
                if (++systematicIndex >= vertexCount)
                    systematicIndex = 0;
            }
            else
                vertex = XorShift128::RangeInt(random, 0, vertexCount);
            // In random vertex mode the vertex is drawn before the energy; in the triangle modes
            // the energy comes first. Aligning the two would alter the generator's sequence.
            StartEnergy(particles[i], random, at.timeOffset);
            SetupAt(particles[i], at, positions[size_t(vertex)], normalAt(vertex));
            m_Info.aabb.Encapsulate(particles[i].position);
        }
        return;
    }
    if (topology != kPrimitiveTriangles && topology != kPrimitiveTriangleStrip)
        return;
    // Integer division drops an incomplete last triangle: 10 indices give 3 triangles, and index 9
    // is not used.
    const int triangleCount = indexCount / 3;
    if (topology == kPrimitiveTriangles && triangleCount == 0)
        return;
    for (size_t i = first; i < particles.size(); ++i)
    {
        LegacyParticle& p = particles[i];
        StartEnergy(p, random, at.timeOffset);
        int i0, i1, i2;
        if (topology == kPrimitiveTriangles)
        {
            const int t = XorShift128::RangeInt(random, 0, triangleCount);
            i0 = indices[3 * t], i1 = indices[3 * t + 1], i2 = indices[3 * t + 2];
        }
        else
        {
            // A degenerate pick moves on from a new draw to the next whole
            // triangle; past the end it draws again.
            int k = XorShift128::RangeInt(random, 2, indexCount);
            if (!StripTriangleValid(indices, k))
                for (;;)
                {
                    // The degenerate pick is discarded, not advanced from. In the strip 0, 1, 2,
                    // 2, 3, 4 only k = 2 and k = 5 are proper, so a redraw of 3 moves on to 5.
                    k = XorShift128::RangeInt(random, 2, indexCount);
                    while (k < indexCount && !StripTriangleValid(indices, k))
                        ++k;
                    if (k < indexCount)
                        break;
                }
            i0 = indices[k - 2], i1 = indices[k - 1], i2 = indices[k];
        }
        const Vector3f b = RandomBarycentric(random);
        const Vector3f v = positions[size_t(i0)] * b.x + positions[size_t(i1)] * b.y + positions[size_t(i2)] * b.z;
        // The same weights blend the corner normals. The blend is generally shorter than one unit,
        // and SetupAt normalizes it after the transform.
        const Vector3f n = normalAt(i0) * b.x + normalAt(i1) * b.y + normalAt(i2) * b.z;
        SetupAt(p, at, v, n);
        m_Info.aabb.Encapsulate(p.position);
    }
}
