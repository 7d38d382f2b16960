// Cooking and collision meshes of the kit: convex hulls from Bullet's hull
// computer (at most 256 vertices, planes moved out by the skin width when
// inflated), triangle meshes kept as a BVH, both passed through the kit's
// own cooked bytes.

#include <LinearMath/btConvexHull.h>
#include <LinearMath/btConvexHullComputer.h>

#include <cstring>

#include "Runtime/Physics3D/Kit/KitCookedBytes.h"
#include "Runtime/Physics3D/Kit/KitInternal.h"

namespace
{
// Turns described points and triangles into bytes on an output stream, and such bytes back into
// mesh objects. Both cook methods of KitCooking take their points through ReadPoints; the convex
// one then runs HullVertices and, when inflating, InflatedHull on the same hull computer, which
// must already hold the computed hull. On the way back, both KitPhysics create methods go through
// CreateFromCooked, which reads the rest of the stream, has the matching reader check it and only
// then builds a mesh. The parameters are the only state a cooking object keeps between calls.
bool ReadPoints(const PxBoundedData& points, std::vector<PxVec3>& out, const char* call)
{
    if (points.data == nullptr || points.stride < 12 || points.count == 0)
    {
        KIT_INVALID("%s: the points are not valid", call);
        return false;
    }
    out.resize(points.count);
    const uint8_t* at = static_cast<const uint8_t*>(points.data);
    for (PxVec3& p : out)
    {
        float c[3];
        std::memcpy(c, at, 12);
        at += points.stride;
        p = PxVec3(c[0], c[1], c[2]);
        if (!p.isFinite())
        {
            KIT_INVALID("%s: a point is not finite", call);
            return false;
        }
    }
    return true;
}

// Vertices of the hull of the points (none when it is flat or empty).
std::vector<PxVec3> HullVertices(const std::vector<PxVec3>& points, btConvexHullComputer& hull)
{
    std::vector<PxVec3> vertices;
    // Taking the address of the first point needs a non-empty list, which ReadPoints ensures. The
    // two zeros turn off shrinking, so the hull passes through the outermost points themselves.
    hull.compute(&points[0].x, sizeof(PxVec3), int(points.size()), 0, 0);
    // A solid needs at least 4 corners and 4 faces, the tetrahedron being the smallest. Points on
    // one plane or line fall short, and the empty result tells cookConvexMesh to fail.
    if (hull.vertices.size() < 4 || hull.faces.size() < 4)
        return vertices;
    for (int i = 0; i < hull.vertices.size(); ++i)
        vertices.push_back(ToPx(hull.vertices[i]));
    return vertices;
}

// The hull with every face plane moved out by skin, reduced to the limit:
// each vertex moves to where the moved planes of its faces meet (in the
// least-squares sense where more than three faces meet at it).
std::vector<PxVec3> InflatedHull(btConvexHullComputer& hull, float skin, uint32_t limit)
{
    // The mean of the corners lies inside a convex hull, so it serves below to tell which side of
    // a face is outward.
    btVector3 centroid(0, 0, 0);
    for (int i = 0; i < hull.vertices.size(); ++i)
        centroid += hull.vertices[i];
    centroid /= btScalar(hull.vertices.size());
    // Per vertex: the sums of n n^T (three rows) and of n.
    std::vector<btVector3> rows(size_t(hull.vertices.size()) * 3, btVector3(0, 0, 0));
    std::vector<btVector3> sums(size_t(hull.vertices.size()), btVector3(0, 0, 0));
    for (int f = 0; f < hull.faces.size(); ++f)
    {
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const btConvexHullComputer::Edge* e = first;
        btVector3 normal(0, 0, 0), centre(0, 0, 0);
        int n = 0;
        do
        {
            const btVector3& a = hull.vertices[e->getSourceVertex()];
            const btVector3& b = hull.vertices[e->getTargetVertex()];
            // Summing the cross products of successive corners around a closed loop gives a vector
            // along the face normal, twice the area long, wherever the origin lies. It works for
            // faces of any corner count.
            normal += a.cross(b);
            centre += a;
            ++n;
            e = e->getNextEdgeOfFace();
        } while (e != first);
        // A face without area has no direction to normalize, so it adds no plane to its corners.
        if (normal.length2() <= 0)
            continue;
        normal.normalize();
        // The sign depends on which way the edges run round the face. A normal pointing back
        // towards the centroid is turned, so that a positive skin moves the face outward.
        if (normal.dot(centre / btScalar(n) - centroid) < 0)
            normal = -normal;
        // The second walk round the face adds its plane to each corner. Moving every plane by one
        // unit asks for an offset d with n.d = 1 for each normal n; the least-squares form is (sum
        // of n n^T) d = (sum of n).
        do
        {
            const int v = e->getSourceVertex();
            for (int r = 0; r < 3; ++r)
                rows[size_t(v) * 3 + r] += normal * normal[r];
            sums[size_t(v)] += normal;
            e = e->getNextEdgeOfFace();
        } while (e != first);
    }
    btAlignedObjectArray<btVector3> moved;
    for (int v = 0; v < hull.vertices.size(); ++v)
    {
        const btMatrix3x3 m(rows[size_t(v) * 3][0], rows[size_t(v) * 3][1], rows[size_t(v) * 3][2],
                            rows[size_t(v) * 3 + 1][0], rows[size_t(v) * 3 + 1][1], rows[size_t(v) * 3 + 1][2],
                            rows[size_t(v) * 3 + 2][0], rows[size_t(v) * 3 + 2][1], rows[size_t(v) * 3 + 2][2]);
        const btScalar det = m.determinant();
        btVector3 offset = sums[size_t(v)];
        // At a box corner with normals x, y and z the matrix is the identity and the sum is (1, 1,
        // 1), so a skin of 0.1 moves corner (1, 1, 1) to (1.1, 1.1, 1.1). If the x face came as
        // two triangles, the matrix would be diag(2, 1, 1) and the sum (2, 1, 1), giving the same
        // offset.
        if (std::fabs(det) > 1e-9f)
            offset = m.inverse() * offset;
        else if (offset.length2() > 0)
            offset.normalize();
        moved.push_back(hull.vertices[v] + offset * skin);
    }
    std::vector<PxVec3> vertices;
    HullDesc desc(QF_TRIANGLES, unsigned(moved.size()), &moved[0]);
    // The moved corners need not form a hull of their own, so a second hull is built over them,
    // and this is also where the vertex count is brought down to the limit.
    desc.mMaxVertices = limit;
    HullLibrary library;
    HullResult result;
    if (library.CreateConvexHull(desc, result) == QE_OK)
    {
        for (unsigned i = 0; i < result.mNumOutputVertices; ++i)
            vertices.push_back(ToPx(result.m_OutputVertices[int(i)]));
        // The output arrays belong to the library's result, so the vertices are copied out before
        // it is released.
        library.ReleaseResult(result);
    }
    // An empty list is the one failure signal, whether the library failed or its hull came out too
    // large or too small.
    if (vertices.size() > limit || vertices.size() < 4)
        vertices.clear();
    return vertices;
}

// Reads from the current position to the end, so a mesh may follow other data in the stream:
// length 100 at position 20 gives 80 bytes. A position at or past the end gives an empty list
// rather than a wrapped-around size, and the reader of the cooked bytes then judges it. A short
// read returns false.
bool ReadAll(PxInputData& stream, std::vector<uint8_t>& bytes)
{
    const uint32_t length = stream.getLength(), at = stream.tell();
    bytes.resize(length > at ? length - at : 0);
    return bytes.empty() || stream.read(bytes.data(), uint32_t(bytes.size())) == bytes.size();
}

} // namespace

// Starts from the first vertex, so the list must not be empty.
PxBounds3 VertexBounds(const std::vector<PxVec3>& vertices)
{
    PxBounds3 b{vertices[0], vertices[0]};
    for (const PxVec3& v : vertices)
    {
        b.minimum = PxVec3(std::min(b.minimum.x, v.x), std::min(b.minimum.y, v.y), std::min(b.minimum.z, v.z));
        b.maximum = PxVec3(std::max(b.maximum.x, v.x), std::max(b.maximum.y, v.y), std::max(b.maximum.z, v.z));
    }
    return b;
}

namespace
{
// A mesh made from checked cooked bytes, or null with one report.
template <class Cooked, class Made>
Made* CreateFromCooked(PxInputData& stream, bool (*readBytes)(const uint8_t*, size_t, Cooked&, std::string&),
                       Made* (*make)(Cooked&), const char* call)
{
    std::vector<uint8_t> bytes;
    Cooked mesh;
    // This text stands when the stream itself fails; the reader is handed the same string for its
    // own reason.
    std::string error = "the bytes cannot be read";
    if (!ReadAll(stream, bytes) || !readBytes(bytes.data(), bytes.size(), mesh, error))
    {
        KIT_INVALID("%s: %s", call, error.c_str());
        return nullptr;
    }
    return make(mesh);
}

// Allocated through the foundation's allocator, so release() must run while the foundation still
// lives.
class KitCooking final : public PxCooking, public KitAllocated
{
public:
    explicit KitCooking(const PxCookingParams& params) : m_Params(params) {}
    void release() override { delete this; }
    // Checks everything before storing, so refused parameters leave the earlier ones in force.
    bool setParams(const PxCookingParams& params) override
    {
        if (!IsFinite(params.skinWidth) || params.skinWidth < 0 || params.targetPlatform < PxPlatform::ePC ||
            params.targetPlatform > PxPlatform::eARM)
        {
            KIT_INVALID("PxCooking::setParams: the parameters are not valid");
            return false;
        }
        m_Params = params;
        return true;
    }
    const PxCookingParams& getParams() override { return m_Params; }

    bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) override
    {
        CookedConvex mesh;
        std::vector<PxVec3> points;
        if (!(desc.flags & PxConvexFlag::eCOMPUTE_CONVEX))
        {
            KIT_INVALID("PxCooking::cookConvexMesh: only hulls computed from points are cooked");
            return false;
        }
        if (!ReadPoints(desc.points, points, "PxCooking::cookConvexMesh"))
            return false;
        // The limit is held between 4 and 256: a request of 0 becomes 4, 64 stays 64 and 1000
        // becomes 256.
        const uint32_t limit = std::min<uint32_t>(std::max<uint32_t>(desc.vertexLimit, 4), kCookedConvexVertexLimit);
        btConvexHullComputer hull;
        mesh.vertices = HullVertices(points, hull);
        if (mesh.vertices.empty())
            return false;
        // Only the inflating path can reduce a hull to the limit. Without inflation a hull with
        // too many vertices is refused, and cooking returns false.
        if (desc.flags & PxConvexFlag::eINFLATE_CONVEX)
            mesh.vertices = InflatedHull(hull, m_Params.skinWidth, limit);
        else if (mesh.vertices.size() > limit)
            mesh.vertices.clear();
        if (mesh.vertices.empty())
            return false;
        std::vector<uint8_t> bytes;
        WriteCookedConvex(mesh, bytes);
        return stream.write(bytes.data(), uint32_t(bytes.size())) == bytes.size();
    }

    bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) override
    {
        CookedTriangles mesh;
        if (!ReadPoints(desc.points, mesh.vertices, "PxCooking::cookTriangleMesh"))
            return false;
        const bool small = desc.flags & PxMeshFlag::e16_BIT_INDICES;
        // Three indices must fit in one stride: at least 6 bytes for 16-bit indices and 12 for
        // 32-bit ones. A larger stride skips whatever lies between triangles.
        const uint32_t indexSize = small ? 2 : 4;
        if (desc.triangles.data == nullptr || desc.triangles.count == 0 || desc.triangles.stride < 3 * indexSize)
        {
            KIT_INVALID("PxCooking::cookTriangleMesh: the triangles are not valid");
            return false;
        }
        const uint8_t* at = static_cast<const uint8_t*>(desc.triangles.data);
        mesh.indices.resize(size_t(desc.triangles.count) * 3);
        for (uint32_t t = 0; t < desc.triangles.count; ++t, at += desc.triangles.stride)
        {
            uint32_t index[3];
            for (int k = 0; k < 3; ++k)
            {
                uint16_t i16;
                if (small)
                    std::memcpy(&i16, at + 2 * k, 2), index[k] = i16;
                else
                    std::memcpy(&index[k], at + 4 * k, 4);
                // Checked per index as it is read, so nothing reaches the stream unless every
                // triangle names existing points.
                if (index[k] >= desc.points.count)
                {
                    KIT_INVALID("PxCooking::cookTriangleMesh: triangle %u names a point beyond the points", t);
                    return false;
                }
            }
            // Swapping two corners reverses the winding, so (0, 1, 2) becomes (0, 2, 1) and the
            // normal points the other way.
            if (desc.flags & PxMeshFlag::eFLIPNORMALS)
                std::swap(index[1], index[2]);
            std::memcpy(&mesh.indices[size_t(t) * 3], index, sizeof index);
        }
        // The stored indices are already reversed; the flag just records that. createTriangleMesh
        // builds from vertices and indices alone, so nothing is turned twice.
        mesh.flags = desc.flags & PxMeshFlag::eFLIPNORMALS;
        std::vector<uint8_t> bytes;
        WriteCookedTriangles(mesh, bytes);
        return stream.write(bytes.data(), uint32_t(bytes.size())) == bytes.size();
    }

private:
    PxCookingParams m_Params;
};
} // namespace

// ---------------------------------------------------------------------------
// Meshes.

KitTriangleMesh::KitTriangleMesh(std::vector<PxVec3> vertices, std::vector<uint32_t> indices)
    : m_Vertices(std::move(vertices)), m_Indices(std::move(indices))
{
    // Bullet keeps pointers into the two member vectors and copies neither, so they must not be
    // resized or replaced while the shape exists.
    btIndexedMesh part;
    part.m_numTriangles = int(m_Indices.size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m_Indices.data());
    part.m_triangleIndexStride = 3 * sizeof(uint32_t);
    part.m_numVertices = int(m_Vertices.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(m_Vertices.data());
    part.m_vertexStride = sizeof(PxVec3);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    m_Array.addIndexedMesh(part, PHY_INTEGER);
    // The BVH is built inside this constructor from the array, so the part has to be added first.
    // The flags ask for quantized bounds and for building the tree at once.
    m_Bvh = std::make_unique<btBvhTriangleMeshShape>(&m_Array, true, true);
}

KitTriangleMesh::~KitTriangleMesh() = default;

PxCooking* PxCreateCooking(uint32_t version, PxFoundation&, const PxCookingParams& params)
{
    if (version != PX_PHYSICS_VERSION)
    {
        KIT_INVALID("PxCreateCooking: the version does not match this kit");
        return nullptr;
    }
    KitCooking* cooking = new KitCooking(params);
    // The constructor stores the parameters unchecked; passing them through setParams applies the
    // same rules as a later change, and a refusal frees the new object.
    if (!cooking->setParams(params))
    {
        cooking->release();
        return nullptr;
    }
    return cooking;
}

PxConvexMesh* KitPhysics::createConvexMesh(PxInputData& stream)
{
    // The builder is passed as a plain function pointer, so the lambda cannot capture anything. It
    // runs only after the reader accepted the bytes, and moves the vertices instead of copying
    // them.
    return CreateFromCooked<CookedConvex, PxConvexMesh>(
        stream, &ReadCookedConvex,
        [](CookedConvex& mesh) -> PxConvexMesh* { return new KitConvexMesh(std::move(mesh.vertices)); },
        "PxPhysics::createConvexMesh");
}

PxTriangleMesh* KitPhysics::createTriangleMesh(PxInputData& stream)
{
    return CreateFromCooked<CookedTriangles, PxTriangleMesh>(
        stream, &ReadCookedTriangles,
        [](CookedTriangles& mesh) -> PxTriangleMesh*
        { return new KitTriangleMesh(std::move(mesh.vertices), std::move(mesh.indices)); },
        "PxPhysics::createTriangleMesh");
}
