/*
 * Replaces the index list of a submesh and rebuilds vertex normals from the mesh's triangles.
 * SetIndices checks its arguments before it writes, then refreshes the submesh's range and bounds,
 * marks the index data dirty and notifies users. RecalculateNormals prepares a float normal
 * channel and leaves the arithmetic to ComputeVertexNormals, which works on raw strided memory.
 * Both call UnshareData before they touch m_Shared.
 */
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshIndexUtility.h"
#include "Runtime/Rendering/Mesh/MeshNormals.h"

// Stops at the first bad index. The test is unsigned, so a signed -1 in a 32-bit list reads as
// 4294967295 and fails; with 4 vertices, 3 is the highest index that passes. An empty list passes
// without reading the pointer.
bool Mesh::IndicesInRange(const void* indices, size_t count, bool sixteenBit) const
{
    const uint32_t vertexCount = GetVertexCount();
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t index =
            sixteenBit ? static_cast<const uint16_t*>(indices)[i] : static_cast<const uint32_t*>(indices)[i];
        if (index >= vertexCount)
        {
            ErrorStringObject(FormatString("Failed setting triangles. Some indices are referencing out of bounds "
                                           "vertices. IndexCount: %d, VertexCount: %d",
                                           static_cast<int>(count), static_cast<int>(vertexCount)),
                              this);
            return false;
        }
    }
    return true;
}

bool Mesh::SetIndices(const void* indices, size_t count, int submesh, int topology, uint32_t flags)
{
    UnshareData();
    // A resize-only call carries no values to check, so it may pass null with a nonzero count and
    // skips the range test.
    const bool onlyResize = (flags & kSetIndicesOnlyResize) != 0;
    if (indices == nullptr && count != 0 && !onlyResize)
    {
        ErrorStringObject("failed setting triangles. triangles is NULL", this);
        return false;
    }
    if (submesh < 0 || static_cast<size_t>(submesh) >= GetSubMeshCount())
    {
        ErrorStringObject("Failed setting triangles. Submesh index is out of bounds.", this);
        return false;
    }
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        ErrorStringObject("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.",
                          this);
        return false;
    }
    if (!onlyResize && !IndicesInRange(indices, count, (flags & kSetIndices16Bit) != 0))
        return false;
    if (!SetIndicesData(static_cast<size_t>(submesh), count, indices, topology, flags))
        return false;
    SubMesh& target = m_Shared->subMeshes[static_cast<size_t>(submesh)];
    // The caller asks for the whole vertex range here: a mesh of 100 vertices gives first vertex
    // 0, count 100 and the mesh's own box, instead of recalculating either.
    if (flags & kSetIndicesSpanAllVertices)
    {
        target.firstVertex = 0;
        target.vertexCount = GetVertexCount();
        target.localAABB = m_LocalAABB;
    }
    else
    {
        RecalculateSubMeshVertexRange(static_cast<size_t>(submesh));
        // kSetIndicesNoBounds skips only the box; the vertex range is refreshed regardless, since
        // it follows from the new indices.
        if ((flags & kSetIndicesNoBounds) == 0)
            RecalculateSubMeshBounds(static_cast<size_t>(submesh));
    }
    m_MeshFlags |= kMeshIndexDataDirty;
    m_CollisionData.MarkDirty();
    m_BonesBounds.ClearDealloc();
    NotifyUsers(kOnDidModifyMesh);
    return true;
}

bool Mesh::SetTrianglesImpl(const uint32_t* indices, size_t count, int submesh, bool calculateBounds)
{
    return SetIndicesImpl(indices, count, submesh, kPrimitiveTriangles, calculateBounds);
}

bool Mesh::SetIndicesImpl(const uint32_t* indices, size_t count, int submesh, int topology, bool calculateBounds)
{
    // Submesh -1 stands for the whole mesh: the submesh count becomes 1 and the list goes to
    // submesh 0.
    if (submesh == -1)
    {
        SetSubMeshCount(1, true);
        submesh = 0;
    }
    return SetIndices32(indices, count, submesh, topology, calculateBounds);
}

void ComputeVertexNormals(const uint8_t* positions, uint32_t positionStride, const uint32_t* triangles,
                          uint32_t vertexCount, size_t triangleCount, uint8_t* normals, uint32_t normalStride)
{
    auto read = [](const uint8_t* p)
    {
        // Copied through memcpy because a position inside a strided vertex need not be aligned for
        // Vector3f.
        Vector3f v;
        memcpy(&v, p, sizeof(v));
        return v;
    };
    const Vector3f zero;
    for (uint32_t v = 0; v < vertexCount; ++v)
        memcpy(normals + size_t(v) * normalStride, &zero, sizeof(zero));
    for (size_t t = 0; t < triangleCount; ++t)
    {
        const uint32_t a = triangles[3 * t], b = triangles[3 * t + 1], c = triangles[3 * t + 2];
        // A triangle with one bad index is left out whole, so its indices are never used as
        // offsets.
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
            continue;
        const Vector3f pa = read(positions + size_t(a) * positionStride);
        // For corners (0,0,0), (2,0,0) and (0,2,0) the cross product is (0,0,4), twice the area of
        // 2, which is what gives larger triangles more weight.
        const Vector3f n =
            Cross(read(positions + size_t(b) * positionStride) - pa, read(positions + size_t(c) * positionStride) - pa);
        for (uint32_t index : {a, b, c})
        {
            uint8_t* out = normals + size_t(index) * normalStride;
            const Vector3f sum = read(out) + n;
            memcpy(out, &sum, sizeof(sum));
        }
    }
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        uint8_t* out = normals + size_t(v) * normalStride;
        const Vector3f n = read(out);
        const float length = std::sqrt(SqrMagnitude(n));
        // A vertex that no triangle uses keeps its zero sum, as dividing by a length of 0 would
        // give NaN.
        if (length > 0.0f)
        {
            const Vector3f unit = n / length;
            memcpy(out, &unit, sizeof(unit));
        }
    }
}

void Mesh::RecalculateNormals()
{
    UnshareData();
    if (GetVertexCount() != 0)
    {
        VertexData& data = m_Shared->vertexData;
        uint32_t streams[kMaxVertexStreams];
        GetStreamsLayout(streams);
        VertexFormatPair formats[kShaderChannelCount];
        // The present formats are read first so that the other channels keep theirs; only position
        // and normal are forced to three floats.
        data.GetChannelFormats(formats);
        formats[kShaderChannelPosition] = {kChannelFormatFloat, 3};
        formats[kShaderChannelNormal] = {kChannelFormatFloat, 3};
        data.Resize(data.GetVertexCount(), 3, 0, streams, formats);
        DynamicArray<uint32_t> triangles(kMemTempAlloc);
        GetAllTriangles(triangles);
        // Pointers and strides are asked for after Resize, because they depend on the layout it
        // sets.
        uint8_t* positions = data.GetChannelPointer(kShaderChannelPosition);
        uint8_t* normals = data.GetChannelPointer(kShaderChannelNormal);
        if (positions != nullptr && normals != nullptr)
            ComputeVertexNormals(positions, data.GetChannelStride(kShaderChannelPosition), triangles.Data(),
                                 data.GetVertexCount(), triangles.Size() / 3, normals,
                                 data.GetChannelStride(kShaderChannelNormal));
    }
    m_MeshFlags |= kMeshVertexDataDirty;
    NotifyUsers(kOnDidModifyMesh);
}
