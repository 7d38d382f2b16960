/*
 * Turns a mesh into PhysX collision data. Positions and triangles are extracted, checked and
 * welded, transformed if a scale is to be baked in, and cooked into a memory stream. That stream
 * is then either read back to create a PhysX mesh or copied out as plain bytes. Both routes share
 * CookCollisionMesh and change the parameters of the one cooking object around it, so each holds a
 * scope that restores them on every return.
 */
#include "Runtime/Physics3D/Components/CollisionMeshCooking.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshIndexUtility.h"
#include "Runtime/Shell/Objects/GameObjectQueries.h"
#include "Runtime/Shell/Objects/VertexWelding.h"

namespace
{
// Smallest growth step of an own buffer; a write larger than this grows it by twice the write's
// size instead.
constexpr uint32_t kStreamGrowth = 4096;
constexpr uint16_t kConvexVertexLimit = 256;
constexpr float kConvexEdgeThreshold = 0.001f;

// Appends the mesh's context to the text and passes the mesh along as the object the error belongs
// to.
void ReportMeshError(const Mesh& mesh, const String& text)
{
    ErrorStringObject(text + " " + MeshErrorContext(&mesh), &mesh);
}

// A float with all eight exponent bits set is an infinity or a NaN. For example, 1.0f is
// 0x3F800000 and passes as finite, while infinity is 0x7F800000. Copying the bytes reads the bits
// without breaking the aliasing rules.
bool NonFinite(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return (bits & 0x7F800000u) == 0x7F800000u;
}

// Sets a copy of the kit's cooking parameters and puts the old ones back.
class CookingParamsScope
{
public:
    // Only takes the snapshot; the caller sets its changed copy afterwards. The scope must
    // therefore be built before the first setParams, or it would save the changed values.
    explicit CookingParamsScope(PxCooking& cooking) : m_Cooking(cooking), m_Saved(cooking.getParams()) {}
    ~CookingParamsScope() { m_Cooking.setParams(m_Saved); }
    PxCookingParams Copy() const { return m_Saved; }

private:
    // Held by reference, so the cooking object has to outlive the scope.
    PxCooking& m_Cooking;
    PxCookingParams m_Saved;
};
} // namespace

// ---------------------------------------------------------------------------
// The memory stream.

CookingMemoryStream::CookingMemoryStream(uint8_t* buffer, uint32_t size)
    : m_OwnsBuffer(false), m_Label(kMemDefault), m_Capacity(size), m_Buffer(buffer)
{
}

// A capacity of 0 allocates nothing; the buffer then comes with the first write.
CookingMemoryStream::CookingMemoryStream(uint32_t capacity, MemoryLabel label)
    : m_OwnsBuffer(true), m_Label(label), m_Capacity(capacity), m_Buffer(nullptr)
{
    if (capacity != 0)
        m_Buffer = static_cast<uint8_t*>(LabelAllocAligned(capacity, label, 16, __FILE__, __LINE__));
}

// A caller's buffer is left alone; an own one goes back under the label it was allocated with.
CookingMemoryStream::~CookingMemoryStream()
{
    if (m_OwnsBuffer && m_Buffer != nullptr)
        LabelFree(m_Buffer, m_Label);
}

// Appends all of the bytes or none: the result is either count or 0, and a refused write leaves
// the stream as it was.
uint32_t CookingMemoryStream::write(const void* source, uint32_t count)
{
    // Summed in 64 bits, since two large 32-bit values would wrap and seem to fit.
    if (uint64_t(m_Written) + count >= m_Capacity)
    {
        // A caller's buffer cannot grow: what does not fit is not written.
        if (!m_OwnsBuffer)
            return 0;
        // The step is at least as large as the write, so one growth is enough. From an empty
        // stream, 100 bytes lead to a capacity of 4096 and 5000 bytes to 10000.
        const uint64_t grown = uint64_t(m_Capacity) + (count <= kStreamGrowth ? kStreamGrowth : 2ull * count);
        // Sizes and positions are kept in 32 bits, so a larger buffer could not be described.
        if (grown > UINT32_MAX)
            return 0;
        uint8_t* buffer = static_cast<uint8_t*>(LabelAllocAligned(size_t(grown), m_Label, 16, __FILE__, __LINE__));
        // The old buffer is released only after the new one exists, so a failed allocation loses
        // no data.
        if (buffer == nullptr)
            return 0;
        if (m_Buffer != nullptr)
        {
            std::memcpy(buffer, m_Buffer, m_Written);
            LabelFree(m_Buffer, m_Label);
        }
        m_Buffer = buffer;
        m_Capacity = uint32_t(grown);
    }
    std::memcpy(m_Buffer + m_Written, source, count);
    m_Written += count;
    return count;
}

// Reading has its own position, apart from the written size, so a freshly written stream can be
// read from its start without a seek. Near the end the count is cut: with 10 bytes written and the
// position at 8, a request for 4 returns 2.
uint32_t CookingMemoryStream::read(void* destination, uint32_t count)
{
    const uint32_t n = std::min(count, m_Written - m_ReadAt);
    if (n != 0)
        std::memcpy(destination, m_Buffer + m_ReadAt, n);
    m_ReadAt += n;
    return n;
}

// ---------------------------------------------------------------------------
// Extraction.

bool ExtractCollisionData(Mesh& mesh, DynamicArray<Vector3f>& vertices, DynamicArray<uint16_t>& indices,
                          DynamicArray<uint16_t>& remap)
{
    const uint32_t vertexCount = mesh.GetVertexCount();
    // A mesh without vertices fails silently; the other failures below report an error.
    if (vertexCount == 0)
        return false;
    if (!mesh.HasVertexData())
    {
        ReportMeshError(mesh, "CollisionMeshData couldn't be created because the mesh has been marked as "
                              "non-accessible.");
        return false;
    }
    mesh.ExtractPositions(vertices);
    // Checked before welding and cooking, so neither has to deal with an infinity or a NaN.
    for (size_t i = 0; i < vertices.Size(); ++i)
    {
        const Vector3f& v = vertices[i];
        if (NonFinite(v.x) || NonFinite(v.y) || NonFinite(v.z))
        {
            ReportMeshError(mesh, FormatString("Failed extracting collision mesh because vertex at index %i contains "
                                               "a non-finite value (%f, %f, %f).",
                                               int(i), v.x, v.y, v.z));
            return false;
        }
    }
    // The submeshes are appended one after another into this single list, so it has to start
    // empty.
    indices.ClearDealloc();
    for (size_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& subMesh = mesh.GetSubMesh(s);
        const uint16_t* source = mesh.GetSubMeshIndexPointer(s);
        if (source == nullptr)
        {
            ReportMeshError(mesh, FormatString("Failed getting triangles. Submesh %u has no indices.", unsigned(s)));
            return false;
        }
        // An index beyond the vertices would have cooking read past them.
        for (uint32_t i = 0; i < subMesh.indexCount; ++i)
            if (source[i] >= vertexCount)
            {
                ReportMeshError(mesh, FormatString("Failed getting triangles. Submesh %u has an index beyond the "
                                                   "vertex count.",
                                                   unsigned(s)));
                return false;
            }
        if (subMesh.topology == kPrimitiveTriangles)
            indices.Append(source, subMesh.indexCount);
        else if (subMesh.topology == kPrimitiveTriangleStrip)
        {
            // Remembers where this strip's triangles begin, behind those of the submeshes before
            // it.
            const size_t at = indices.Size();
            // The conversion writes through a bare pointer with no size, so the list must first
            // grow by three indices for each counted triangle.
            indices.Resize(at + 3 * size_t(CountTrianglesInStrip(source, subMesh.indexCount)));
            ConvertStripToTriangles(source, subMesh.indexCount, indices.Data() + at);
        }
        else
        {
            // One submesh of another topology fails the whole mesh; it is not just skipped.
            String text = FormatString("Failed to extract collision data: Submesh %u uses unsupported primitive type "
                                       "\"%s\". Please use either \"%s\" or \"%s\".",
                                       unsigned(s), PrimitiveTypeName(subMesh.topology), "TriangleStrip", "Triangles");
            if (subMesh.topology == kPrimitiveQuads)
                text += " Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings.";
            ReportMeshError(mesh, text);
            return false;
        }
    }
    // Welding comes last because it needs the complete triangle list, with each index already
    // known to lie within the vertices.
    WeldVertexPositions(vertices, indices, remap);
    return true;
}

// ---------------------------------------------------------------------------
// Cooking.

bool CookCollisionMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, int scaleKind,
                       PxOutputStream& stream)
{
    PxCooking* cooking = GetPhysXCooking();
    DynamicArray<Vector3f> vertices;
    DynamicArray<uint16_t> indices, remap;
    // Cooking is tested first, so without it no extraction runs and no mesh error is reported.
    if (cooking == nullptr || !ExtractCollisionData(mesh, vertices, indices, remap))
        return false;
    // With scale kind 0 the matrix is ignored. Otherwise the extracted positions are moved, after
    // welding.
    if (scaleKind != 0)
        for (Vector3f& v : vertices)
            v = matrix.MultiplyPoint3(v);
    PxBoundedData points;
    // The descriptor only points at the array, so the vertices must stay alive and unresized until
    // cooking returns.
    points.count = uint32_t(vertices.Size());
    points.stride = sizeof(Vector3f);
    points.data = vertices.Data();
    if (convex)
    {
        // The hull is computed from the points alone; the extracted triangles are not used here.
        PxConvexMeshDesc desc;
        desc.points = points;
        desc.flags = PxConvexFlag::eCOMPUTE_CONVEX | (inflate ? PxConvexFlag::eINFLATE_CONVEX : 0);
        desc.vertexLimit = kConvexVertexLimit;
        if (cooking->cookConvexMesh(desc, stream))
            return true;
        ErrorStringObject(FormatString("Failed to create Convex Mesh from source mesh \"%s\". Source mesh is likely "
                                       "have too many smooth surface regions. Please reduce the surface smoothness "
                                       "of the source mesh. Alternatively turn on Inflate Mesh and increase the Skin "
                                       "Width sufficiently for this mesh.",
                                       mesh.GetName()),
                          &mesh);
        return false;
    }
    PxTriangleMeshDesc desc;
    desc.points = points;
    // Counted in triangles, not indices: 36 indices make 12 triangles, each 6 bytes apart.
    desc.triangles.count = uint32_t(indices.Size() / 3);
    desc.triangles.stride = 3 * sizeof(uint16_t);
    desc.triangles.data = indices.Data();
    // Mirroring an odd number of axes reverses the winding, so the normals are flipped to face
    // outward again. A scale kind of 6 (non-uniform 2 plus odd-negative 4) sets the flag, a kind
    // of 2 does not.
    desc.flags = PxMeshFlag::e16_BIT_INDICES | ((scaleKind & kScaleKindOddNegative) ? PxMeshFlag::eFLIPNORMALS : 0);
    desc.convexEdgeThreshold = kConvexEdgeThreshold;
    return cooking->cookTriangleMesh(desc, stream);
}

// The untyped result is a convex mesh or a triangle mesh depending on the convex argument, so the
// caller must cast it by that same value.
void* CreatePhysXMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, int scaleKind, float skinWidth)
{
    PxCooking* cooking = GetPhysXCooking();
    PxPhysics* physics = GetPhysicsObject();
    if (cooking == nullptr || physics == nullptr)
        return nullptr;
    CookingMemoryStream stream(0, MemoryLabel(1));
    CookingParamsScope scope(*cooking);
    PxCookingParams params = scope.Copy();
    params.skinWidth = skinWidth;
    cooking->setParams(params);
    if (!CookCollisionMesh(mesh, convex, inflate, matrix, scaleKind, stream))
        return nullptr;
    // Creation reads the stream that cooking has just filled; its read position is still 0.
    if (convex)
        return physics->createConvexMesh(stream);
    return physics->createTriangleMesh(stream);
}

// Unlike CreatePhysXMesh this sets no skin width, so the value already in the cooking parameters
// applies.
void CookCollisionMeshToBytes(Mesh& mesh, bool convex, bool inflate, bool platformFlag, DynamicArray<uint8_t>& out)
{
    PxCooking* cooking = GetPhysXCooking();
    if (cooking == nullptr)
    {
        out.ClearDealloc();
        return;
    }
    CookingMemoryStream stream(0, MemoryLabel(1));
    CookingParamsScope scope(*cooking);
    PxCookingParams params = scope.Copy();
    params.targetPlatform = platformFlag ? PxPlatform::ePLAYSTATION3 : PxPlatform::ePC;
    cooking->setParams(params);
    // Only fills the parameter; scale kind 0 keeps the matrix from being applied.
    Matrix4x4f identity;
    identity.SetIdentity();
    if (!CookCollisionMesh(mesh, convex, inflate, identity, 0, stream))
    {
        out.ClearDealloc();
        return;
    }
    // Copied out because the stream frees its buffer on return.
    out.Resize(stream.GetWrittenSize());
    std::memcpy(out.Data(), stream.GetData(), stream.GetWrittenSize());
}

// ---------------------------------------------------------------------------
// Message context.

String MeshAssetPathText(const Mesh* mesh)
{
    // The player knows no asset paths.
    return mesh != nullptr ? String("Mesh asset path \"\"") : String();
}

// Accepts a null mesh, which gives an empty path and an empty name.
String MeshErrorContext(const Mesh* mesh)
{
    String hierarchy;
    if (mesh != nullptr && mesh->GetInstanceOwner() != 0)
        hierarchy = GetSceneHierarchyPathText(Object::FindByInstanceID(mesh->GetInstanceOwner()));
    return hierarchy + ", " + MeshAssetPathText(mesh) + " " +
           FormatString("Mesh name \"%s\"", mesh != nullptr ? mesh->GetName() : "");
}

const char* PrimitiveTypeName(int topology)
{
    // Indexed by the topology value, so the names must keep the order of those values, and the
    // bound below must match their number.
    static const char* const kNames[] = {"Triangles", "TriangleStrip", "Quads", "Lines", "LineStrip", "Points"};
    return topology >= 0 && topology < 6 ? kNames[topology] : "Unknown type";
}
