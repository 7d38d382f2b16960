/*
 * Edits a mesh's vertex, index and submesh data and reads it back in plain formats. The state
 * lives in m_Shared, so writers call UnshareData first and fetch references to the data
 * afterwards. Channel setters pass through SetChannel, which reformats through ResizeVertices when
 * the stored layout differs; SetVertices sets the vertex count the other channels must match.
 * Changes are published through dirty flags in m_MeshFlags, the collision data, the bone bounds
 * and NotifyUsers. Byte colours may be held with red and blue exchanged, and kMeshColorsSwizzled
 * records that, so bytes and flag must change together.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshIndexUtility.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"

namespace
{
// Indexed by channel number, so the order must follow the shader channel constants. The names end
// up in the size mismatch message of SetChannel.
const char* const kChannelNames[kShaderChannelCount] = {"vertices", "normals", "colors", "uv",
                                                        "uv2",      "uv3",     "uv4",    "tangents"};
const char* ChannelName(int channel)
{
    return kChannelNames[channel];
}

// The mesh's formats with one channel replaced.
void FormatsWith(const VertexData& data, int channel, VertexFormatPair pair, VertexFormatPair* out)
{
    // Channels the mesh lacks still get an entry, from the defaults, so out needs room for
    // kShaderChannelCount pairs and is filled completely. The replacement is written last to
    // override whatever the loop stored.
    const VertexFormatPair* defaults = GetDefaultChannelFormats();
    for (int c = 0; c < kShaderChannelCount; ++c)
        out[c] = data.HasChannel(c) ? VertexFormatPair{data.GetChannel(c).format, data.GetChannel(c).dimension}
                                    : defaults[c];
    out[channel] = pair;
}

// Exchanges bytes 0 and 2 of each colour and leaves green and alpha alone: (10, 20, 30, 255)
// becomes (30, 20, 10, 255). A second call restores the first order, so the same routine serves
// both directions. The stride lets it walk colours interleaved with other channels.
void SwapRedBlue(uint8_t* colors, uint32_t stride, uint32_t count)
{
    for (uint32_t v = 0; v < count; ++v)
        std::swap(colors[size_t(v) * stride], colors[size_t(v) * stride + 2]);
}

// Copies through memcpy because a channel pointer is a plain byte address with no alignment
// promise for Vector3f. At least 12 readable bytes are needed at p.
Vector3f ReadVector3(const uint8_t* p)
{
    Vector3f v;
    memcpy(&v, p, sizeof(v));
    return v;
}

void WriteVector3(uint8_t* p, const Vector3f& v)
{
    memcpy(p, &v, sizeof(v));
}

// Vectors of length 0.00001 or less become zero instead of being divided by a tiny length, which
// could give infinities or NaN.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = std::sqrt(SqrMagnitude(v));
    return length > 0.00001f ? v / length : Vector3f();
}
} // namespace

// Brings the vertex data to exactly the given count and channel set. The difference of the masks
// decides the work: with current 0b0011 and channels 0b0101, remove is 0b0010 and add is 0b0100.
// Channels in reformatChannels count as added even if present, which is how a format change is
// requested. formats must describe the added channels. Asking for what is already there returns
// true without unsharing or marking anything dirty.
bool Mesh::ResizeVertices(uint32_t vertexCount, uint32_t channels, uint32_t reformatChannels,
                          const VertexFormatPair* formats, const uint32_t* streamMasks)
{
    VertexData& data = m_Shared->vertexData;
    const uint32_t current = data.GetChannelMask();
    const uint32_t remove = current & ~channels;
    const uint32_t add = (channels & ~current) | reformatChannels;
    if (vertexCount == data.GetVertexCount() && add == 0 && remove == 0)
        return true;
    UnshareData();
    // Taken again from m_Shared, since UnshareData may have put another state there; data above
    // must not be used from here on.
    VertexData& target = m_Shared->vertexData;
    if ((m_MeshFlags & kMeshColorsSwizzled) && target.HasChannel(kShaderChannelColor) &&
        target.GetChannel(kShaderChannelColor).format == kChannelFormatColor && (add & (1u << kShaderChannelColor)) &&
        formats[kShaderChannelColor].format != kChannelFormatColor)
    {
        // Byte colours about to be converted to another format are put back into red, green, blue
        // order first. The flag applies to byte colours only, so after the conversion nothing
        // would tell a reader that red and blue were exchanged.
        SwapColorsRedBlue();
        m_MeshFlags &= ~kMeshColorsSwizzled;
    }
    const bool resized = target.Resize(vertexCount, add, remove, streamMasks, formats);
    // A mesh with skin data keeps one skin entry per vertex, so the skin follows the vertex count
    // actually reached, read from target and not from the argument.
    if (!m_Shared->skin.Empty())
        m_Shared->skin.Resize(target.GetVertexCount());
    m_MeshFlags |= kMeshVertexDataDirty;
    return resized;
}

// Does nothing for an absent channel, so the mesh is not unshared needlessly. Dropping the colours
// also drops the swizzle flag, which would otherwise be applied to colours set later.
void Mesh::RemoveChannel(int channel)
{
    if (!GetVertexData().HasChannel(channel))
        return;
    UnshareData();
    uint32_t streams[kMaxVertexStreams];
    GetStreamsLayout(streams);
    VertexData& data = m_Shared->vertexData;
    data.Resize(data.GetVertexCount(), 0, 1u << channel, streams, GetDefaultChannelFormats());
    if (channel == kShaderChannelColor)
        m_MeshFlags &= ~kMeshColorsSwizzled;
}

// Exchanges the bytes without touching kMeshColorsSwizzled; the callers update the flag
// themselves. Colours that are absent or not in byte format are left alone.
void Mesh::SwapColorsRedBlue()
{
    VertexData& data = m_Shared->vertexData;
    if (uint8_t* colors = data.GetChannelPointer(kShaderChannelColor))
        if (data.GetChannel(kShaderChannelColor).format == kChannelFormatColor)
            SwapRedBlue(colors, data.GetChannelStride(kShaderChannelColor), data.GetVertexCount());
}

// Replaces the positions and makes count the new vertex count. Refusals for too many vertices, a
// null pointer with a nonzero count, or indices that would dangle come before UnshareData and
// leave the mesh as it was. Growing keeps the other channels and gives the new vertices default
// values. m_LocalAABB is recomputed here only when the count changes, not when positions are
// overwritten in place.
bool Mesh::SetVertices(const Vector3f* positions, size_t count)
{
    if (count > kMaxMeshVertexCount)
    {
        ErrorStringObject("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", this);
        return false;
    }
    if (positions == nullptr && count != 0)
        return false;
    const uint32_t oldCount = GetVertexCount();
    if (count < oldCount)
    {
        // Shrinking is checked against the whole index buffer, not submesh by submesh. With count
        // 3, an index of 3 is refused because the last remaining vertex is 2.
        const uint16_t* indices = reinterpret_cast<const uint16_t*>(m_Shared->indexBuffer.Data());
        const size_t indexCount = m_Shared->indexBuffer.Size() / 2;
        for (size_t i = 0; i < indexCount; ++i)
            if (indices[i] >= count)
            {
                ErrorStringObject("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                                  "referenced by the triangles array.",
                                  this);
                return false;
            }
    }
    UnshareData();
    uint32_t streams[kMaxVertexStreams];
    GetStreamsLayout(streams);
    VertexFormatPair formats[kShaderChannelCount];
    // Positions are stored as three floats. If they already are and the count is equal, the resize
    // below is skipped and the values are overwritten in place.
    FormatsWith(GetVertexData(), kShaderChannelPosition, {kChannelFormatFloat, 3}, formats);
    const VertexData& before = GetVertexData();
    const bool positionOk = before.HasChannel(kShaderChannelPosition) &&
                            before.GetChannel(kShaderChannelPosition).format == kChannelFormatFloat &&
                            before.GetChannel(kShaderChannelPosition).dimension == 3;
    // Bit 0 is the position channel, so a mesh that had no channels gains positions here while the
    // existing channels are kept.
    const uint32_t channels = before.GetChannelMask() | 1u;
    if (count != oldCount || !positionOk)
    {
        if (!ResizeVertices(static_cast<uint32_t>(count), channels, positionOk ? 0u : 1u, formats, streams))
            return false;
        VertexData& data = m_Shared->vertexData;
        if (count > oldCount && oldCount != 0)
        {
            // Only vertices past the old count need defaults: growing from 4 to 6 fills vertices 4
            // and 5. Positions are masked out because they are written from the caller's array
            // below. Colours not in byte format are masked out too and filled separately.
            const uint32_t others = data.GetChannelMask() & ~1u;
            const bool floatColors = data.HasChannel(kShaderChannelColor) &&
                                     data.GetChannel(kShaderChannelColor).format != kChannelFormatColor;
            FillDefaultVertexValues(oldCount, static_cast<uint32_t>(count) - oldCount,
                                    floatColors ? others & ~(1u << kShaderChannelColor) : others, data);
            if (floatColors)
            {
                // Float colours of new vertices are opaque white too.
                static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
                uint8_t* base = data.GetChannelPointer(kShaderChannelColor);
                const uint32_t stride = data.GetChannelStride(kShaderChannelColor);
                const ChannelInfo& info = data.GetChannel(kShaderChannelColor);
                uint8_t* first = base + size_t(oldCount) * stride;
                const uint32_t added = static_cast<uint32_t>(count) - oldCount;
                // kWhite holds a single colour, so each pass copies the same values, cut to the
                // channel's dimension. The conversion for other formats gets a source stride of 0
                // for the same reason.
                if (info.format == kChannelFormatFloat)
                    for (uint32_t v = 0; v < added; ++v)
                        memcpy(first + size_t(v) * stride, kWhite, 4 * info.dimension);
                else
                    ConvertChannel(kChannelFormatFloat, info.format, added, reinterpret_cast<const uint8_t*>(kWhite), 0,
                                   4, first, stride, info.dimension, 1.0f);
            }
        }
    }
    // Fetched after the resize, which may have moved the storage. The loop is bounded by the
    // smaller of count and the actual vertex count.
    VertexData& data = m_Shared->vertexData;
    if (uint8_t* out = data.GetChannelPointer(kShaderChannelPosition))
    {
        const uint32_t stride = data.GetChannelStride(kShaderChannelPosition);
        const size_t n = std::min<size_t>(count, data.GetVertexCount());
        for (size_t v = 0; v < n; ++v)
            WriteVector3(out + v * stride, positions[v]);
    }
    // Data derived from the old positions is invalidated before users are notified, so a user
    // reacting to the message does not meet stale collision data or bone bounds.
    m_MeshFlags |= kMeshVertexDataDirty;
    m_CollisionData.MarkDirty();
    m_BonesBounds.ClearDealloc();
    NotifyUsers(kOnDidModifyMesh);
    if (count != oldCount)
        RecalculateBounds();
    return true;
}

namespace
{
// One channel's worth of caller data together with the format it is to be stored in. The public
// setters fill it and SetChannel does the work.
struct ChannelSource
{
    const void* data;
    size_t count;
    int channel;
    VertexFormatPair format;
    // Bytes per vertex in the source, which is tightly packed. It must equal the size of format,
    // because SetChannel copies elements raw: three floats are 12 bytes, a byte colour is 4.
    uint32_t elementSize;
    // Set for byte colours, the one case where the device may want red and blue exchanged.
    bool swizzleColors;
};
} // namespace

// Shared path of the normal, tangent, texture coordinate and colour setters. Null or empty data
// removes the channel and counts as success; otherwise the array must have exactly one element per
// vertex, so positions have to be set first. A channel already stored in the requested format is
// overwritten in place, and any other is added or reformatted before the copy.
static bool SetChannel(Mesh& mesh, const ChannelSource& source)
{
    if (source.data == nullptr || source.count == 0)
    {
        mesh.RemoveChannel(source.channel);
        return true;
    }
    if (source.count != mesh.GetVertexCount())
    {
        ErrorStringObject(FormatString("Mesh.%s is out of bounds. The supplied array needs to be the same size as the "
                                       "Mesh.vertices array.",
                                       ChannelName(source.channel)),
                          &mesh);
        return false;
    }
    const VertexData& current = mesh.GetVertexData();
    const ChannelInfo& info = current.GetChannel(source.channel);
    const bool matches = current.HasChannel(source.channel) && info.format == source.format.format &&
                         info.dimension == source.format.dimension;
    if (!matches)
    {
        uint32_t streams[kMaxVertexStreams];
        mesh.GetStreamsLayout(streams);
        VertexFormatPair formats[kShaderChannelCount];
        FormatsWith(current, source.channel, source.format, formats);
        // The channel's bit goes into the reformat mask as well, so a channel present in another
        // format is rebuilt. If this fails the new values are not written.
        if (!mesh.ResizeVertices(current.GetVertexCount(), current.GetChannelMask() | (1u << source.channel),
                                 1u << source.channel, formats, streams))
            return false;
    }
    // The writable data is requested only now, since the resize above may have replaced both the
    // shared state and the channel layout.
    VertexData& data = mesh.GetVertexDataForWriting();
    uint8_t* out = data.GetChannelPointer(source.channel);
    if (out == nullptr)
        return false;
    const uint32_t stride = data.GetChannelStride(source.channel);
    const uint8_t* in = static_cast<const uint8_t*>(source.data);
    for (size_t v = 0; v < source.count; ++v)
        memcpy(out + v * stride, in + v * source.elementSize, source.elementSize);
    uint32_t flags = mesh.GetMeshFlags() | kMeshVertexDataDirty;
    if (source.channel == kShaderChannelColor)
    {
        // The copy has just overwritten the colours in plain order, so an earlier swizzle no
        // longer applies. The flag returns only if the new bytes are exchanged below.
        flags &= ~kMeshColorsSwizzled;
        if (source.swizzleColors && GetGraphicsCaps().needsToSwizzleVertexColors)
        {
            SwapRedBlue(out, stride, static_cast<uint32_t>(source.count));
            flags |= kMeshColorsSwizzled;
        }
    }
    mesh.SetMeshFlags(flags);
    mesh.GetCollisionData().MarkDirty();
    mesh.NotifyUsers(kOnDidModifyMesh);
    return true;
}

bool Mesh::SetNormals(const Vector3f* normals, size_t count)
{
    return SetChannel(*this, {normals, count, kShaderChannelNormal, {kChannelFormatFloat, 3}, 12, false});
}

bool Mesh::SetTangents(const Vector4f* tangents, size_t count)
{
    return SetChannel(*this, {tangents, count, kShaderChannelTangent, {kChannelFormatFloat, 4}, 16, false});
}

// Accepts texture coordinate sets 0 to 3 with 1 to 4 floats per vertex; anything else returns
// false and leaves the mesh untouched. The element size follows the dimension, so two components
// are read as 8 bytes per vertex.
bool Mesh::SetUV(int uvIndex, const float* data, int dimension, size_t count)
{
    if (uvIndex < 0 || uvIndex > 3 || dimension < 1 || dimension > 4)
        return false;
    return SetChannel(*this, {data,
                              count,
                              kShaderChannelTexCoord0 + uvIndex,
                              {kChannelFormatFloat, static_cast<uint8_t>(dimension)},
                              static_cast<uint32_t>(4 * dimension),
                              false});
}

// Stored as four floats, so device swizzling does not apply; that concerns byte colours only.
bool Mesh::SetColors(const ColorRGBA* colors, size_t count)
{
    return SetChannel(*this, {colors, count, kShaderChannelColor, {kChannelFormatFloat, 4}, 16, false});
}

bool Mesh::SetColors32(const ColorRGBA32* colors, size_t count)
{
    return SetChannel(*this, {colors, count, kShaderChannelColor, {kChannelFormatColor, 4}, 4, true});
}

// Changes the number of submeshes and cuts the index buffer to fit. Zero drops all submeshes and
// indices. Added submeshes have no indices until SetIndicesData fills them.
bool Mesh::SetSubMeshCount(size_t count, bool recalculateBounds)
{
    UnshareData();
    MeshSharedState& shared = *m_Shared;
    if (count == 0)
    {
        shared.indexBuffer.Clear();
        shared.subMeshes.Clear();
        return true;
    }
    if (count < shared.subMeshes.Size())
    {
        // The cut is made where the first removed submesh begins, which relies on submeshes lying
        // in the buffer in order. With starts at 0, 12 and 24 bytes, a count of 1 leaves 12 bytes.
        shared.indexBuffer.Resize(std::min<size_t>(shared.subMeshes[count].firstByte, shared.indexBuffer.Size()));
        shared.subMeshes.Resize(count);
        return true;
    }
    // One allocation for the whole count: a count that cannot be allocated
    // is refused and the mesh stays as it was.
    const size_t old = shared.subMeshes.Size();
    if (!shared.subMeshes.TryResize(count))
        return false;
    // New submeshes start at the end of the buffer, so the first indices given to one are inserted
    // behind the existing ones.
    for (size_t i = old; i < count; ++i)
        shared.subMeshes[i].firstByte = static_cast<uint32_t>(shared.indexBuffer.Size());
    if (recalculateBounds)
        RecalculateBounds();
    return true;
}

// Gives one submesh count indices and moves the index data behind it to make room or close the
// gap. An unknown submesh or a failed allocation returns false. The vertex range, bounds and dirty
// flags are not updated here, so they need their own calls afterwards.
bool Mesh::SetIndicesData(size_t submesh, size_t count, const void* source, int topology, uint32_t flags)
{
    UnshareData();
    MeshSharedState& shared = *m_Shared;
    if (submesh >= shared.subMeshes.Size())
        return false;
    SubMesh& target = shared.subMeshes[submesh];
    const size_t oldBytes = size_t(target.indexCount) * 2;
    const size_t newBytes = count * 2;
    // Start and end are clamped to the buffer, so the subtraction and the tail move below stay in
    // range even if the submesh record reaches past the end.
    const size_t start = std::min<size_t>(target.firstByte, shared.indexBuffer.Size());
    const size_t oldEnd = std::min(start + oldBytes, shared.indexBuffer.Size());
    if (newBytes > oldEnd - start)
    {
        // Example: a submesh with 6 indices gets 9, so 12 bytes become 18 and grow is 6. The tail
        // moves up by 6 bytes and the gap is zeroed. memmove is required because the old and new
        // tail can overlap, and the pointer is taken after Resize because the buffer may have
        // moved.
        const size_t grow = newBytes - (oldEnd - start);
        if (!shared.indexBuffer.Resize(shared.indexBuffer.Size() + grow))
            return false;
        uint8_t* bytes = shared.indexBuffer.Data();
        memmove(bytes + oldEnd + grow, bytes + oldEnd, shared.indexBuffer.Size() - grow - oldEnd);
        memset(bytes + oldEnd, 0, grow);
    }
    else
    {
        // Bytes are removed from the front of the old range. That makes no difference when new
        // indices are copied over it, but with kSetIndicesOnlyResize the last of the old indices
        // are the ones that remain.
        shared.indexBuffer.Erase(start, (oldEnd - start) - newBytes);
    }
    target.firstByte = static_cast<uint32_t>(start);
    target.indexCount = static_cast<uint32_t>(count);
    target.topology = topology;
    // Later submeshes are chained to the end of the one before, at 2 bytes per index, which keeps
    // the index data contiguous and in submesh order.
    for (size_t s = submesh + 1; s < shared.subMeshes.Size(); ++s)
        shared.subMeshes[s].firstByte = shared.subMeshes[s - 1].firstByte + 2 * shared.subMeshes[s - 1].indexCount;
    // source is read as 16-bit values with kSetIndices16Bit and as 32-bit values otherwise. The
    // latter are cut to 16 bits, so 65537 would be stored as 1; callers must pass indices below
    // 65536.
    if ((flags & kSetIndicesOnlyResize) == 0 && count != 0)
    {
        uint16_t* out = reinterpret_cast<uint16_t*>(shared.indexBuffer.Data() + start);
        if (flags & kSetIndices16Bit)
            memcpy(out, source, newBytes);
        else
            for (size_t i = 0; i < count; ++i)
                out[i] = static_cast<uint16_t>(static_cast<const uint32_t*>(source)[i]);
    }
    return true;
}

// Derives the span of vertices the indices refer to: indices 4, 7 and 5 give firstVertex 4 and
// vertexCount 4, including the unused vertex 6. The submesh must exist, as it is accessed before
// any check. Without readable indices the range becomes empty.
void Mesh::RecalculateSubMeshVertexRange(size_t submesh)
{
    UnshareData();
    SubMesh& target = m_Shared->subMeshes[submesh];
    const uint16_t* indices = GetSubMeshIndexPointer(submesh);
    if (indices == nullptr || target.indexCount == 0)
    {
        target.firstVertex = 0;
        target.vertexCount = 0;
        return;
    }
    // Starts from the largest 16-bit value, so the first index always replaces or equals it.
    uint32_t lowest = 0xFFFF, highest = 0;
    for (uint32_t i = 0; i < target.indexCount; ++i)
    {
        lowest = std::min<uint32_t>(lowest, indices[i]);
        highest = std::max<uint32_t>(highest, indices[i]);
    }
    target.firstVertex = lowest;
    target.vertexCount = highest - lowest + 1;
}

// Returns null for an empty buffer, an unknown submesh or a range that leaves the buffer. A
// submesh without indices can still get a non-null pointer, so callers must go by indexCount too.
// The pointer stops being valid once the index buffer is resized.
const uint16_t* Mesh::GetSubMeshIndexPointer(size_t submesh) const
{
    const MeshSharedState& shared = *m_Shared;
    if (shared.indexBuffer.Empty() || submesh >= shared.subMeshes.Size())
        return nullptr;
    const SubMesh& s = shared.subMeshes[submesh];
    // The sum is formed in size_t so that a large indexCount does not wrap in 32 bits and slip
    // through.
    if (s.firstByte > shared.indexBuffer.Size() ||
        size_t(s.firstByte) + 2 * size_t(s.indexCount) > shared.indexBuffer.Size())
        return nullptr;
    return reinterpret_cast<const uint16_t*>(shared.indexBuffer.Data() + s.firstByte);
}

// Picks the index range to draw. Quads without tessellation and strips with tessellation are
// replaced by the submesh's triangle list, whose triangleList fields must already be filled. The
// vertex range is kept, since the list refers to the same vertices.
Mesh::SubMeshRange Mesh::RangeOf(const SubMesh& s, bool tessellationActive)
{
    SubMeshRange range{s.topology, s.firstByte, s.indexCount, s.firstVertex, s.vertexCount};
    if ((!tessellationActive && s.topology == kPrimitiveQuads) ||
        (tessellationActive && s.topology == kPrimitiveTriangleStrip))
    {
        range.topology = kPrimitiveTriangles;
        range.firstByte = s.triangleListFirstByte;
        range.indexCount = s.triangleListIndexCount;
    }
    return range;
}

// Appends to output without clearing it, which GetAllTriangles relies on to join the submeshes.
// Strips and quads come out as triangle lists. A submesh without readable indices adds nothing and
// still succeeds.
bool Mesh::GetTriangles(DynamicArray<uint32_t>& output, size_t submesh) const
{
    if (submesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.", this);
        return false;
    }
    const SubMesh& s = GetSubMesh(submesh);
    if (s.topology != kPrimitiveTriangles && s.topology != kPrimitiveTriangleStrip && s.topology != kPrimitiveQuads)
    {
        ErrorStringObject("Failed getting triangles. Submesh topology is lines or points.", this);
        return false;
    }
    const uint16_t* indices = GetSubMeshIndexPointer(submesh);
    if (indices != nullptr)
        AppendTriangleList(indices, s.indexCount, s.topology, output);
    return true;
}

// Unlike GetTriangles this clears output first and returns the indices as stored, whatever the
// topology, so strips and quads are not expanded.
bool Mesh::GetIndices(DynamicArray<uint32_t>& output, size_t submesh) const
{
    output.Clear();
    if (submesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed getting indices. Submesh index is out of bounds.", this);
        return false;
    }
    const uint16_t* indices = GetSubMeshIndexPointer(submesh);
    if (indices == nullptr)
        return true;
    const uint32_t count = GetSubMesh(submesh).indexCount;
    output.Reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        output.PushBack(indices[i]);
    return true;
}

// Submeshes of lines or points add nothing and report an error, but the loop goes on with the next
// one.
void Mesh::GetAllTriangles(DynamicArray<uint32_t>& output) const
{
    output.Clear();
    for (size_t s = 0; s < GetSubMeshCount(); ++s)
        GetTriangles(output, s);
}

void Mesh::GetSubMeshTriangles(DynamicArray<uint32_t>& output, size_t submesh) const
{
    output.Clear();
    GetTriangles(output, submesh);
}

// Counts triangles across all submeshes in order. Triangle 2 uses entries 6 to 8, so at least 9
// must exist. The complete list is built on each call, which makes this costly in a loop; fetch
// GetAllTriangles once instead.
bool Mesh::GetTriangle(uint32_t triangleIndex, uint32_t out[3]) const
{
    DynamicArray<uint32_t> all(kMemTempAlloc);
    GetAllTriangles(all);
    if (all.Size() < size_t(triangleIndex) * 3 + 3)
        return false;
    for (int k = 0; k < 3; ++k)
        out[k] = all[size_t(triangleIndex) * 3 + k];
    return true;
}

uint32_t Mesh::GetTotalPrimitiveCount() const
{
    uint32_t total = 0;
    for (const SubMesh& s : m_Shared->subMeshes)
        total += GetPrimitiveCount(s.topology, s.indexCount);
    return total;
}

// Encloses the vertices the submesh's indices refer to and skips indices past the vertex count. It
// writes into shared data without unsharing, so callers must do that first.
void Mesh::ComputeSubMeshBounds(SubMesh& subMesh) const
{
    const VertexData& data = GetVertexData();
    const uint8_t* positions = data.GetChannelPointer(kShaderChannelPosition);
    const bool floatPositions = positions != nullptr &&
                                data.GetChannel(kShaderChannelPosition).format == kChannelFormatFloat &&
                                data.GetChannel(kShaderChannelPosition).dimension >= 3;
    // The index comes from the element's address, so subMesh must be an element of
    // m_Shared->subMeshes and not a copy.
    const size_t submeshIndex = static_cast<size_t>(&subMesh - m_Shared->subMeshes.Data());
    const uint16_t* indices = GetSubMeshIndexPointer(submeshIndex);
    MinMaxAABB box;
    bool any = false;
    if (floatPositions && indices != nullptr)
    {
        const uint32_t stride = data.GetChannelStride(kShaderChannelPosition);
        for (uint32_t i = 0; i < subMesh.indexCount; ++i)
        {
            if (indices[i] >= data.GetVertexCount())
                continue;
            box.Encapsulate(ReadVector3(positions + size_t(indices[i]) * stride));
            any = true;
        }
    }
    // A box that received no point has no meaningful limits, so the default AABB is stored
    // instead.
    subMesh.localAABB = any ? box.ToAABB() : AABB();
}

void Mesh::RecalculateSubMeshBounds(size_t submesh)
{
    if (submesh >= GetSubMeshCount())
        return;
    UnshareData();
    ComputeSubMeshBounds(m_Shared->subMeshes[submesh]);
}

// Recomputes the mesh box from all vertices, whether indexed or not, and then each submesh box
// from its indices. Positions that are not floats with at least three components give a default
// box.
void Mesh::RecalculateBounds()
{
    UnshareData();
    const VertexData& data = GetVertexData();
    const uint8_t* positions = data.GetChannelPointer(kShaderChannelPosition);
    MinMaxAABB box;
    bool any = false;
    if (positions != nullptr && data.GetChannel(kShaderChannelPosition).format == kChannelFormatFloat &&
        data.GetChannel(kShaderChannelPosition).dimension >= 3)
    {
        const uint32_t stride = data.GetChannelStride(kShaderChannelPosition);
        for (uint32_t v = 0; v < data.GetVertexCount(); ++v)
        {
            box.Encapsulate(ReadVector3(positions + size_t(v) * stride));
            any = true;
        }
        // Shape offsets are relative to the base vertex, so each is added to its position. The
        // mesh box thus covers every shape vertex at full offset; the submesh boxes are built from
        // base positions alone.
        for (const BlendShapeVertex& offset : m_Shapes.vertices)
            if (offset.index < data.GetVertexCount())
                box.Encapsulate(ReadVector3(positions + size_t(offset.index) * stride) + offset.vertex);
    }
    // Stored as centre and half size: limits of -1 and 3 on an axis give centre 1 and extent 2.
    m_LocalAABB = any ? AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f) : AABB();
    for (SubMesh& s : m_Shared->subMeshes)
        ComputeSubMeshBounds(s);
    NotifyBoundsChanged();
}

// Replaces the mesh box only; the submesh boxes keep their values. A later RecalculateBounds
// overwrites what is set here.
void Mesh::SetBounds(const AABB& bounds)
{
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

void Mesh::GetColors32(DynamicArray<ColorRGBA32>& output) const
{
    output.Clear();
    const VertexData& data = GetVertexData();
    if (data.GetChannelPointer(kShaderChannelColor) == nullptr || !output.Resize(data.GetVertexCount()))
        return;
    // The view lays a vertex channel over output's own memory, so CopyChannels converts straight
    // into it. output must not be resized while the view is in use.
    VertexData view;
    view.AttachExternal(output.Data(), data.GetVertexCount(), kShaderChannelColor, {kChannelFormatColor, 4});
    CopyChannels(data.GetVertexCount(), 1u << kShaderChannelColor, data, view);
    // Bytes stored in device order are turned back in the copy, so callers get red first and the
    // mesh itself is unchanged.
    if ((m_MeshFlags & kMeshColorsSwizzled) && data.GetChannel(kShaderChannelColor).format == kChannelFormatColor)
        SwapRedBlue(reinterpret_cast<uint8_t*>(output.Data()), 4, data.GetVertexCount());
}

void Mesh::GetColors(DynamicArray<ColorRGBA>& output) const
{
    output.Clear();
    const VertexData& data = GetVertexData();
    if (data.GetChannelPointer(kShaderChannelColor) == nullptr)
        return;
    if (data.GetChannel(kShaderChannelColor).format == kChannelFormatColor)
    {
        // Byte colours go through GetColors32 so that a swizzle is undone before scaling. Dividing
        // by 255 maps 51 to 0.2 and 255 to 1.
        DynamicArray<ColorRGBA32> bytes(kMemTempAlloc);
        GetColors32(bytes);
        output.Resize(bytes.Size());
        for (size_t i = 0; i < bytes.Size(); ++i)
            output[i] = ColorRGBA(bytes[i].r / 255.0f, bytes[i].g / 255.0f, bytes[i].b / 255.0f, bytes[i].a / 255.0f);
        return;
    }
    if (!output.Resize(data.GetVertexCount()))
        return;
    VertexData view;
    view.AttachExternal(output.Data(), data.GetVertexCount(), kShaderChannelColor, {kChannelFormatFloat, 4});
    CopyChannels(data.GetVertexCount(), 1u << kShaderChannelColor, data, view);
}

// Gives positions as three floats whatever their stored format. output is left empty when the mesh
// has no positions or the allocation fails.
void Mesh::ExtractPositions(DynamicArray<Vector3f>& output) const
{
    output.Clear();
    const VertexData& data = GetVertexData();
    if (data.GetChannelPointer(kShaderChannelPosition) == nullptr || !output.Resize(data.GetVertexCount()))
        return;
    VertexData view;
    view.AttachExternal(output.Data(), data.GetVertexCount(), kShaderChannelPosition, {kChannelFormatFloat, 3});
    CopyChannels(data.GetVertexCount(), 1u, data, view);
}

// Takes over the source's geometry with positions, normals and tangents put through matrix.
// Indices, submeshes and skin are copied as they are.
void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    UnshareData();
    MeshSharedState& shared = *m_Shared;
    // The copy is complete before the swap, and the old vertex data is released with copy at the
    // end of the function.
    VertexData copy(source.GetVertexData());
    shared.vertexData.Swap(copy);
    VertexData& data = shared.vertexData;
    const uint32_t count = data.GetVertexCount();
    // Rewrites the first three components in place, so a fourth one, such as the w of a tangent,
    // keeps its value.
    auto eachVector = [&](int channel, auto&& change)
    {
        uint8_t* p = data.GetChannelPointer(channel);
        if (p == nullptr || data.GetChannel(channel).format != kChannelFormatFloat ||
            data.GetChannel(channel).dimension < 3)
            return;
        const uint32_t stride = data.GetChannelStride(channel);
        for (uint32_t v = 0; v < count; ++v)
            WriteVector3(p + size_t(v) * stride, change(ReadVector3(p + size_t(v) * stride)));
    };
    eachVector(kShaderChannelPosition, [&](const Vector3f& p) { return matrix.MultiplyPoint3(p); });
    Matrix3x3f normalMatrix;
    normalMatrix.FromMatrix4x4(matrix);
    // Normals need the inverse transpose to stay perpendicular under uneven scale. Scaling x by 2
    // turns the normal (0.707, 0.707, 0) into (0.354, 0.707, 0), normalized to (0.447, 0.894, 0).
    // Tangents lie along the surface and therefore use the matrix itself.
    normalMatrix.InvertTranspose();
    eachVector(kShaderChannelNormal,
               [&](const Vector3f& n) { return NormalizeOrZero(normalMatrix.MultiplyVector3(n)); });
    eachVector(kShaderChannelTangent, [&](const Vector3f& t) { return NormalizeOrZero(matrix.MultiplyVector3(t)); });
    shared.indexBuffer = source.GetSharedState().indexBuffer;
    shared.subMeshes = source.GetSharedState().subMeshes;
    shared.skin = source.GetSharedState().skin;
    // The colour bytes were copied raw, so the swizzle flag must come from the source with them;
    // this mesh's other flags stay.
    m_MeshFlags = (m_MeshFlags & ~kMeshColorsSwizzled) | (source.m_MeshFlags & kMeshColorsSwizzled);
    m_LocalAABB = source.m_LocalAABB;
    m_CollisionData.MarkDirty();
    if (data.GetChannelMask() != 0)
        m_MeshFlags |= kMeshVertexDataDirty;
    m_MeshFlags |= kMeshIndexDataDirty;
    m_BonesBounds.ClearDealloc();
    NotifyUsers(kOnDidModifyMesh);
    ClearSkinCaches();
}

// Rebuilds the vertex data when the device lacks a stored format or the stream layout has changed,
// then brings colours into device order. Swizzling comes last so that it works on the final colour
// format.
void Mesh::FormatVerticesForDevice()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const VertexData& current = GetVertexData();
    VertexFormatPair formats[kShaderChannelCount];
    current.GetChannelFormats(formats);
    uint32_t reformat = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!current.HasChannel(c))
            continue;
        // Half floats and byte components become full floats where the device cannot read them.
        // Byte colours have a format of their own and are not touched by this test.
        const bool convert = (formats[c].format == kChannelFormatFloat16 && !caps.has16BitFloatVertex) ||
                             (formats[c].format == kChannelFormatByte && !caps.has8BitVertex);
        if (!convert)
            continue;
        formats[c].format = kChannelFormatFloat;
        // Normals are reduced to three components, so a converted normal takes 12 bytes and not
        // 16.
        if (c == kShaderChannelNormal)
            formats[c].dimension = 3;
        reformat |= 1u << c;
    }
    uint32_t streams[kMaxVertexStreams];
    GetStreamsLayout(streams);
    uint32_t currentStreams[kMaxVertexStreams];
    current.GetStreamMasks(currentStreams);
    const bool sameStreams = memcmp(streams, currentStreams, sizeof(streams)) == 0;
    // Formats may be fine while the channels are spread over streams differently from what
    // GetStreamsLayout asks for, so either difference triggers the rebuild. Without vertices there
    // is nothing to rebuild.
    if (current.GetVertexCount() != 0 && (reformat != 0 || !sameStreams))
    {
        UnshareData();
        m_Shared->vertexData.Resize(current.GetVertexCount(), reformat, 0, streams, formats);
        m_MeshFlags |= kMeshVertexDataDirty;
    }
    SwizzleColorsForDevice(true);
}

// Brings kMeshColorsSwizzled in line with what the device wants. With swizzle true the bytes are
// exchanged as well; with false only the flag changes, so the bytes must already be in the
// matching order. A repeated call finds flag and wish equal and does nothing, which prevents a
// double exchange.
void Mesh::SwizzleColorsForDevice(bool swizzle)
{
    const VertexData& data = GetVertexData();
    if (!data.HasChannel(kShaderChannelColor) || data.GetChannel(kShaderChannelColor).format != kChannelFormatColor)
    {
        m_MeshFlags &= ~kMeshColorsSwizzled;
        return;
    }
    const bool wanted = GetGraphicsCaps().needsToSwizzleVertexColors;
    if (wanted == ((m_MeshFlags & kMeshColorsSwizzled) != 0))
        return;
    if (swizzle)
    {
        UnshareData();
        SwapColorsRedBlue();
    }
    m_MeshFlags = wanted ? (m_MeshFlags | kMeshColorsSwizzled) : (m_MeshFlags & ~kMeshColorsSwizzled);
}

// For callers that changed the data directly. Collision data and bone bounds are reset and users
// notified even if both arguments are false.
void Mesh::SetChannelsDirty(bool vertices, bool indices)
{
    if (vertices)
        m_MeshFlags |= kMeshVertexDataDirty;
    if (indices)
        m_MeshFlags |= kMeshIndexDataDirty;
    m_CollisionData.MarkDirty();
    m_BonesBounds.ClearDealloc();
    NotifyUsers(kOnDidModifyMesh);
}

// A second call returns early, so users are notified once. The vertex flag is set only if the mesh
// has channels, while the index flag is set in any case.
void Mesh::MarkDynamic()
{
    if (m_MeshFlags & kMeshDynamic)
        return;
    m_MeshFlags |= kMeshDynamic | kMeshIndexDataDirty;
    if (GetChannelMask() != 0)
        m_MeshFlags |= kMeshVertexDataDirty;
    m_CollisionData.MarkDirty();
    m_BonesBounds.ClearDealloc();
    NotifyUsers(kOnDidModifyMesh);
}
