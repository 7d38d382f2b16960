/*
 * Moves a mesh between memory and serialized data through one templated list of fields, so
 * reading, writing and type tree building share the same names and order. Mesh::Transfer is the
 * entry point: it makes the data the mesh's own, undoes a red-blue colour swap, runs the field
 * list and, after a read, checks the result against itself. The field list carries index, skin and
 * vertex data either raw or, for a compressed mesh, inside a CompressedMesh with empty arrays in
 * the raw places. Type tree reads of version 5 and older rebuild the vertex data from one array
 * per channel.
 */
#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Rendering/Mesh/CompressedMesh.h"
#include "Runtime/Rendering/Mesh/Mesh.h"

namespace
{
// Tells whether data that was transferred as plain bytes still has to be swapped by the caller.
// The swapped binary reader answers this at compile time, a type tree read only at run time
// through its option, and the other transfers answer no.
template <class TransferFunction> bool IsByteSwapped(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, SwappedBinaryReadTransfer>)
        return true;
    else if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        return transfer.HasOption(kTransferOptionSwapEndian);
    else
        return false;
}

// "ColorRGBA" as meshes of version 5 and older stored it: one 32-bit word of bytes.
struct StoredColor32
{
    uint32_t rgba = 0;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(rgba, "rgba");
    }
};
} // namespace

template <class TransferFunction> void SubMesh::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(firstByte, "firstByte");
    transfer.Transfer(indexCount, "indexCount");
    transfer.Transfer(topology, "topology");
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(localAABB, "localAABB");
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
    {
        // Version 1 had only a strip flag. It is read after the other fields and overwrites
        // topology: 0 gives a triangle list, anything else a triangle strip.
        if (transfer.IsVersionAtMost(1))
        {
            uint32_t isTriStrip = 0;
            transfer.Transfer(isTriStrip, "isTriStrip");
            topology = isTriStrip != 0 ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
        }
    }
}

// Sprite render data stores submeshes of the same layout.
template void SubMesh::Transfer<TypeTreeReadTransfer>(TypeTreeReadTransfer&);
template void SubMesh::Transfer<SwappedBinaryReadTransfer>(SwappedBinaryReadTransfer&);
template void SubMesh::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void SubMesh::Transfer<RemapTransfer>(RemapTransfer&);
template void SubMesh::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void SubMesh::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);

// Reads the six separate arrays into temporary memory, derives the channel mask from those that
// are not empty, sizes the vertex data to match and then copies each array into its channel. The
// position array alone decides the vertex count.
template <class TransferFunction> void Mesh::TransferOldVertexArrays(TransferFunction& transfer)
{
    DynamicArray<Vector3f> vertices(kMemTempAlloc), normals(kMemTempAlloc);
    DynamicArray<Vector2f> uv(kMemTempAlloc), uv1(kMemTempAlloc);
    DynamicArray<Vector4f> tangents(kMemTempAlloc);
    DynamicArray<StoredColor32> colors(kMemTempAlloc);
    transfer.Transfer(vertices, "m_Vertices");
    transfer.Transfer(uv, "m_UV");
    transfer.Transfer(uv1, "m_UV1");
    transfer.Transfer(tangents, "m_Tangents");
    transfer.Transfer(normals, "m_Normals");
    transfer.Transfer(colors, "m_Colors");
    uint32_t mask = 0;
    mask |= vertices.Empty() ? 0 : 1u << kShaderChannelPosition;
    mask |= tangents.Empty() ? 0 : 1u << kShaderChannelTangent;
    mask |= normals.Empty() ? 0 : 1u << kShaderChannelNormal;
    mask |= uv.Empty() ? 0 : 1u << kShaderChannelTexCoord0;
    mask |= uv1.Empty() ? 0 : 1u << kShaderChannelTexCoord1;
    mask |= colors.Empty() ? 0 : 1u << kShaderChannelColor;
    // Too many vertices give a count of 0 rather than a cut-off mesh. The copies below then do
    // nothing, because they are limited to the vertex count.
    const uint32_t count = vertices.Size() > kMaxMeshVertexCount ? 0 : static_cast<uint32_t>(vertices.Size());
    VertexData& data = m_Shared->vertexData;
    // Vertex data that already has this count and these channels is kept with its present formats.
    // These need not be the default ones, which is why copy checks the format before it writes.
    if (count != data.GetVertexCount() || mask != data.GetChannelMask())
    {
        uint32_t streams[kMaxVertexStreams];
        GetStreamsLayout(streams);
        ResizeVertices(count, mask, 0, GetDefaultChannelFormats(), streams);
    }
    auto copy = [&](int channel, const void* source, size_t elementCount, size_t elementSize, int format, int dimension)
    {
        uint8_t* out = data.GetChannelPointer(channel);
        const ChannelInfo& info = data.GetChannel(channel);
        // The copy is a raw memcpy, so the channel must exist, have the same component format and
        // have room for at least as many components as the source element.
        if (out == nullptr || info.format != format || info.dimension < dimension)
            return;
        const uint32_t stride = data.GetChannelStride(channel);
        // An array may be longer or shorter than the vertex count. With 100 vertices, 80 normals
        // fill the first 80 vertices, and of 120 normals the last 20 are dropped.
        const size_t n = std::min<size_t>(elementCount, data.GetVertexCount());
        for (size_t v = 0; v < n; ++v)
            memcpy(out + v * stride, static_cast<const uint8_t*>(source) + v * elementSize, elementSize);
    };
    copy(kShaderChannelPosition, vertices.Data(), vertices.Size(), 12, kChannelFormatFloat, 3);
    copy(kShaderChannelNormal, normals.Data(), normals.Size(), 12, kChannelFormatFloat, 3);
    copy(kShaderChannelTexCoord0, uv.Data(), uv.Size(), 8, kChannelFormatFloat, 2);
    copy(kShaderChannelTexCoord1, uv1.Data(), uv1.Size(), 8, kChannelFormatFloat, 2);
    copy(kShaderChannelTangent, tangents.Data(), tangents.Size(), 16, kChannelFormatFloat, 4);
    // Colours must have exactly four components here; copy on its own would also accept more.
    if (data.GetChannel(kShaderChannelColor).dimension == 4)
        copy(kShaderChannelColor, colors.Data(), colors.Size(), 4, kChannelFormatColor, 4);
}

// The order of these calls is the order of the serialized fields, so moving, adding or removing
// one changes the format for reading and writing alike. Both branches on compression transfer the
// same three names before m_CompressedMesh.
template <class TransferFunction> void Mesh::TransferMeshFields(TransferFunction& transfer, bool oldVertexArrays)
{
    MeshSharedState& shared = *m_Shared;
    transfer.Transfer(shared.subMeshes, "m_SubMeshes");
    transfer.Transfer(m_Shapes, "m_Shapes");
    transfer.Transfer(shared.bindPoses, "m_BindPose");
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes");
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash");
    transfer.Transfer(m_MeshCompression, "m_MeshCompression");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_KeepVertices, "m_KeepVertices");
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", kTransferMetaAlignBytes);
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // The clamp comes before the value is used, since it decides below which branch is read
        // and which bit counts are looked up.
        if (m_MeshCompression > kMaxMeshCompression)
            m_MeshCompression = kMaxMeshCompression;
    }

    // This can only be decided after m_MeshCompression has been transferred. The skip option
    // forces raw data even when the mesh has a compression level.
    const bool compressed = m_MeshCompression != 0 && !transfer.HasOption(kTransferOptionSkipHierarchyReferences);
    if (!compressed)
    {
        transfer.Transfer(shared.indexBuffer, "m_IndexBuffer", kTransferMetaAlignBytes);
        transfer.Align();
        // Indices are 16-bit values stored in a byte array, so the transfer cannot swap them
        // itself. Each pair is exchanged, for example 12 34 becomes 34 12. The condition i + 1 <
        // Size() leaves an odd last byte alone and copes with an empty buffer.
        if (IsByteSwapped(transfer))
        {
            uint8_t* bytes = shared.indexBuffer.Data();
            for (size_t i = 0; i + 1 < shared.indexBuffer.Size(); i += 2)
                std::swap(bytes[i], bytes[i + 1]);
        }
        transfer.Transfer(shared.skin, "m_Skin");
        if (oldVertexArrays)
            TransferOldVertexArrays(transfer);
        else
        {
            transfer.Transfer(shared.vertexData, "m_VertexData");
            if (IsByteSwapped(transfer))
                shared.vertexData.SwapEndianness();
        }
    }
    else
    {
        DynamicArray<uint8_t> noIndices(kMemTempAlloc);
        DynamicArray<BoneInfluence> noSkin(kMemTempAlloc);
        VertexData noVertices;
        transfer.Transfer(noIndices, "m_IndexBuffer", kTransferMetaAlignBytes);
        transfer.Align();
        transfer.Transfer(noSkin, "m_Skin");
        transfer.Transfer(noVertices, "m_VertexData");
    }
    transfer.Align();
    CompressedMesh compressedMesh;
    if constexpr (TransferFunction::IsWriting())
    {
        // Compress has to fill the object before it is transferred and Decompress can only run
        // after it. An uncompressed mesh still transfers the field, with the object as
        // constructed.
        if (compressed)
            compressedMesh.Compress(*this, GetMeshCompressionBits(m_MeshCompression));
    }
    transfer.Transfer(compressedMesh, "m_CompressedMesh");
    if constexpr (TransferFunction::IsReading())
    {
        if (compressed)
            compressedMesh.Decompress(*this);
    }

    transfer.Transfer(m_LocalAABB, "m_LocalAABB");
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags");
    // Nothing fills these arrays before a write, so they are written empty. After a read their
    // contents are handed to the collision data.
    DynamicArray<uint8_t> bakedConvex(kMemTempAlloc), bakedTriangles(kMemTempAlloc);
    transfer.Transfer(bakedConvex, "m_BakedConvexCollisionMesh");
    transfer.Transfer(bakedTriangles, "m_BakedTriangleCollisionMesh");
    if constexpr (TransferFunction::IsReading())
        m_CollisionData.InstallBaked(bakedConvex, bakedTriangles);
}

template <class TransferFunction> void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    const bool oldVertexArrays = IsTypeTreeReadTransfer<TransferFunction>() && transfer.IsVersionAtMost(5);
    if constexpr (TransferFunction::IsTypeTreeBuild())
    {
        // Building a type tree only describes the fields, so it always asks for the current vertex
        // layout and leaves the mesh's flags and shared data as they are.
        TransferMeshFields(transfer, false);
        return;
    }
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // No persistent pointers.
        return;
    }
    else
    {
        // Both the colour swap and a read change the data in place, so the mesh needs its own copy
        // before either starts; other holders of the shared state would otherwise see the change.
        UnshareData();
        const bool swizzled = (m_MeshFlags & kMeshColorsSwizzled) != 0;
        if (swizzled)
        {
            SwapColorsRedBlue();
            m_MeshFlags &= ~kMeshColorsSwizzled;
        }
        TransferMeshFields(transfer, oldVertexArrays);
        if constexpr (TransferFunction::IsReading())
        {
            // These checks need the index, vertex and shape data complete, so they run after all
            // fields, including the decompression, are done.
            ValidateSubMeshes();
            m_Shapes.Validate(GetVertexCount());
            // The skin is either empty or has exactly one entry per vertex. Other code sizes
            // buffers from the vertex count and relies on this, so a skin of another size is
            // removed while the rest of the mesh is kept.
            if (m_Shared->skin.Size() != 0 && m_Shared->skin.Size() != GetVertexCount())
            {
                ErrorStringObject("Mesh bone weights do not match its vertex count and were removed", this);
                m_Shared->skin.ClearDealloc();
            }
            // The caches were derived from the previous skin. The dirty flags make the next upload
            // rebuild the vertex and index buffers.
            ClearSkinCaches();
            m_MeshFlags |= kMeshVertexDataDirty | kMeshIndexDataDirty;
        }
        // Restores the swapped order, after a read on the newly read colours, so that data and
        // flag agree again. Testing the flag first avoids a second swap if it was set in the
        // meantime.
        if (swizzled && !(m_MeshFlags & kMeshColorsSwizzled))
        {
            SwapColorsRedBlue();
            m_MeshFlags |= kMeshColorsSwizzled;
        }
    }
}

// Checks each submesh's byte range and then every index in it. One that fails is reset but stays
// in the list, so the numbers of the submeshes after it do not shift.
void Mesh::ValidateSubMeshes()
{
    const size_t indexBytes = m_Shared->indexBuffer.Size();
    const uint32_t vertexCount = GetVertexCount();
    for (size_t s = 0; s < m_Shared->subMeshes.Size(); ++s)
    {
        SubMesh& subMesh = m_Shared->subMeshes[s];
        // The start must be even for 16-bit indices and lie within the buffer before it is
        // subtracted, or the unsigned difference would wrap. The count is doubled in 64 bits
        // because 0x80000000 would become 0 in 32. With 12 bytes and a start at 6, 3 indices fit
        // (6 <= 6) and 4 do not (8 > 6).
        bool ok = subMesh.firstByte % 2 == 0 && subMesh.firstByte <= indexBytes &&
                  2 * uint64_t(subMesh.indexCount) <= indexBytes - subMesh.firstByte;
        if (ok)
        {
            const uint16_t* indices =
                reinterpret_cast<const uint16_t*>(m_Shared->indexBuffer.Data() + subMesh.firstByte);
            for (uint32_t i = 0; ok && i < subMesh.indexCount; ++i)
                ok = indices[i] < vertexCount;
        }
        if (ok)
            continue;
        ErrorStringObject("Mesh submesh refers to indices or vertices it does not have and was emptied", this);
        const uint32_t firstByte = subMesh.firstByte;
        subMesh = SubMesh();
        // The old start is kept when it is valid by itself and becomes 0 otherwise.
        subMesh.firstByte = firstByte % 2 == 0 && firstByte <= indexBytes ? firstByte : 0;
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Mesh)
