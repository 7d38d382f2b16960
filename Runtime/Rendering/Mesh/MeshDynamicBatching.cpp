// The mesh side of dynamic batching: the vertex copy the device layer calls
// for each batched mesh, and the batches the mesh renderers draw through the
// device's BeginDynamicBatching, DynamicBatchMesh and EndDynamicBatching.
#include "Runtime/Rendering/Mesh/MeshDynamicBatching.h"

#include <bit>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceBatching.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/MeshNodeBatch.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/TransformVertices.h"

namespace
{
constexpr uint32_t kMaxBatchVertices = 300;
// Limits channels times vertices, so wide vertices lower the allowed count: 3 channels permit 300
// vertices, 5 permit 180.
constexpr uint32_t kMaxBatchChannelVertices = 900;
// Bit n stands for channel n, the same number that indexes source.channels; position is bit 0 and
// is written as 1u.
constexpr uint32_t kNormalBit = 1u << 1, kColorBit = 1u << 2, kTexCoord0Bit = 1u << 3, kTangentBit = 1u << 7;

// Fill flags of the vertex copy.
constexpr uint32_t kFillNormal = 1, kFillColor = 2, kFillTexCoord0 = 4, kFillTangent = 8, kInverseTranspose = 0x10;

bool HasFloatChannel(const DynamicBatchVertexSource& source, int channel, int dimension)
{
    // Format 0 is what the copy reads as floats. The stream test keeps the later lookup within the
    // four streams.
    const MeshChannel& c = source.channels[channel];
    return c.format == 0 && c.dimension >= dimension && c.stream < 4;
}

const uint8_t* ChannelAt(const DynamicBatchVertexSource& source, int channel, int32_t vertex)
{
    const MeshChannel& c = source.channels[channel];
    const DynamicBatchVertexSource::Stream& stream = source.streams[c.stream];
    // With stream offset 64, channel offset 12 and stride 32, vertex 2 starts at byte 64 + 12 + 2
    // * 32 = 140.
    return source.data + stream.offset + c.offset + size_t(vertex) * stream.stride;
}

uint32_t ChannelBytes(const MeshChannel& c)
{
    return uint32_t(GetMeshChannelFormatSize(c.format)) * c.dimension;
}

// Whether every byte the copy reads of count vertices from first lies in the data.
bool ReadsInside(const DynamicBatchVertexSource& source, uint32_t channels, int32_t first, int32_t count)
{
    for (int c = 0; c < 8; ++c)
    {
        const MeshChannel& channel = source.channels[c];
        if ((channels & (1u << c)) == 0 || channel.dimension == 0)
            continue;
        const DynamicBatchVertexSource::Stream& stream = source.streams[channel.stream];
        // Addresses rise with the vertex number, so checking the end of the last vertex covers the
        // ones before it. For channel offset 12, stride 32, 12 bytes, first 10 and count 5, the
        // end is 12 + 14 * 32 + 12 = 472. The caller rules out a negative first and a count below
        // 1 beforehand.
        const uint64_t end = uint64_t(stream.offset) + channel.offset + uint64_t(first + count - 1) * stream.stride +
                             ChannelBytes(channel);
        if (end > source.dataSize)
            return false;
    }
    return true;
}

// The vertex data as the vertex copy reads it.
DynamicBatchVertexSource SourceOf(const VertexData& data)
{
    DynamicBatchVertexSource source{};
    static_assert(sizeof(ChannelInfo) == sizeof(MeshChannel), "channel records are read as they are");
    memcpy(source.channels, data.GetChannels(), sizeof(source.channels));
    for (int s = 0; s < 4; ++s)
        source.streams[s] = {data.GetStream(s).channelMask, data.GetStream(s).offset, data.GetStream(s).stride};
    // Only the pointer is taken, so the source stays usable only while the mesh keeps this vertex
    // data in place.
    source.data = data.GetDataPtr();
    source.vertexCount = data.GetVertexCount();
    source.dataSize = data.GetDataSize();
    return source;
}

// Where the copy puts each channel: position, normal, the filled colour and
// texture coordinate 0, the stored colour and texture coordinates, tangent.
int32_t ComputeOutputLayout(const DynamicBatchVertexSource& source, uint32_t channels, uint32_t flags,
                            DynamicVertexLayout& layout)
{
    memset(&layout, 0, sizeof(layout));
    int32_t offset = 0;
    // Each call puts its channel at the current end of the vertex, so the order of the calls is
    // the byte order of the output. It has to match the order in which the copy writes.
    const auto place = [&](int channel, uint8_t format, uint8_t dimension, int32_t bytes)
    {
        layout.channels[channel][1] = uint8_t(offset);
        layout.channels[channel][2] = format;
        layout.channels[channel][3] = dimension;
        offset += bytes;
    };
    place(0, 0, 3, 12);
    if ((channels & kNormalBit) != 0 && (HasFloatChannel(source, 1, 3) || (flags & kFillNormal) != 0))
        place(1, 0, 3, 12);
    if ((flags & kFillColor) != 0)
        place(2, 2, 4, 4);
    if ((flags & kFillTexCoord0) != 0)
        place(3, 0, 2, 8);
    // Stored channels keep their own format and size. With a stored float normal, a filled colour,
    // two-float texture coordinates and a tangent, the offsets are 0, 12, 24, 28 and 36, and the
    // stride is 52.
    for (int c = 2; c <= 6; ++c)
        if ((channels & (1u << c)) != 0 && source.channels[c].dimension != 0)
            place(c, source.channels[c].format, source.channels[c].dimension,
                  int32_t(ChannelBytes(source.channels[c])));
    if ((channels & kTangentBit) != 0 && (HasFloatChannel(source, 7, 4) || (flags & kFillTangent) != 0))
        place(7, 0, 4, 16);
    layout.stride = offset;
    return offset;
}

// The filled channels a device needs for a pass that reads channelMask.
uint32_t FillFlags(uint32_t channelMask, uint32_t meshChannels)
{
    // A channel is filled only if the device requires it, the pass reads it and the mesh lacks it.
    // If the device requires normal and colour, the pass reads colour, and the mesh has position
    // only, just colour is filled.
    const uint32_t fill = GetGraphicsCaps().requiredVertexChannels & channelMask & ~meshChannels;
    return ((fill & kNormalBit) ? kFillNormal : 0u) | ((fill & kColorBit) ? kFillColor : 0u) |
           ((fill & kTexCoord0Bit) ? kFillTexCoord0 : 0u) | ((fill & kTangentBit) ? kFillTangent : 0u);
}

// The vertex source of the mesh a thread's open batch added last: a batch
// mostly repeats one mesh, and its source is read once.
struct LastSource
{
    // The cache is keyed by address alone, so it would not notice a mesh whose data changed or a
    // new one at the same address. Begin and End therefore reset it.
    const MeshSharedState* mesh = nullptr;
    DynamicBatchVertexSource source{};
};
thread_local LastSource t_LastSource;

const SubMesh& ClampedSubMesh(const MeshSharedState& mesh, int32_t subMesh)
{
    // Out-of-range numbers are clamped: with three submeshes, -1 gives 0 and 7 gives 2. The mesh
    // must have at least one submesh, which CanBatch checks before it calls this.
    const int32_t last = int32_t(mesh.subMeshes.Size()) - 1;
    return mesh.subMeshes[size_t(subMesh < 0 ? 0 : (subMesh > last ? last : subMesh))];
}
} // namespace

// Writes the transformed vertices to destination and returns their count, or returns 0 before
// writing anything if the request cannot be met. Sources with a suitable layout are read directly;
// others are first gathered into scratch with a fixed layout. Both ways end in the same
// TransformVerticesForBatching call.
int32_t CopyVerticesForDynamicBatch(const DynamicBatchVertexSource* source, uint32_t channelMask, uint8_t* destination,
                                    const Matrix4x4f& matrix, int32_t firstVertex, int32_t vertexCount, uint32_t flags,
                                    int32_t color)
{
    // The order matters: ReadsInside works from a non-negative first vertex and a positive count.
    // Position is added to the mask because it is read even when the caller did not ask for it.
    if (source == nullptr || source->data == nullptr || destination == nullptr || vertexCount <= 0 || firstVertex < 0 ||
        uint32_t(firstVertex) + uint32_t(vertexCount) > source->vertexCount || !HasFloatChannel(*source, 0, 3) ||
        !ReadsInside(*source, channelMask | 1u, firstVertex, vertexCount))
        return 0;
    // A normal or tangent stored in another format is treated as absent, and -1 is then passed for
    // its offset.
    const bool normal = (channelMask & kNormalBit) != 0 && HasFloatChannel(*source, 1, 3);
    const bool tangent = (channelMask & kTangentBit) != 0 && HasFloatChannel(*source, 7, 4);
    // Position, normal and tangent gathered into one stride; the stored colour
    // and texture coordinates into another, both in the copy's order.
    const uint32_t transformFlags =
        flags & (kFillNormal | kFillColor | kFillTexCoord0 | kFillTangent | kInverseTranspose);
    // The stored colour and texture coordinates are copied as they are; when
    // they lie back to back in one stream, in the copy's order, they are read
    // where they lie.
    uint32_t extraBytes = 0;
    int firstExtra = -1;
    bool extraInPlace = true;
    for (int c = 2; c <= 6; ++c)
    {
        const MeshChannel& channel = source->channels[c];
        if ((channelMask & (1u << c)) == 0 || channel.dimension == 0)
            continue;
        if (firstExtra < 0)
            firstExtra = c;
        else
        {
            // Each further channel must start where the previous ones end. Colour at offset 24
            // with 4 bytes, followed by texture coordinates at 28, can be read in place; at 32
            // they would have to be gathered.
            const MeshChannel& first = source->channels[firstExtra];
            extraInPlace =
                extraInPlace && channel.stream == first.stream && channel.offset == first.offset + extraBytes;
        }
        extraBytes += ChannelBytes(channel);
    }
    // With the normal and tangent behind the position in its stream, the
    // vertices are read where they lie too.
    const MeshChannel& position = source->channels[0];
    // Normal and tangent are passed as distances from the position, and -1 means absent, so they
    // must share its stream and must not lie before it.
    const auto behindPosition = [&](int c)
    { return source->channels[c].stream == position.stream && source->channels[c].offset >= position.offset; };
    if (extraInPlace && (!normal || behindPosition(1)) && (!tangent || behindPosition(7)))
    {
        // The extra channels may sit in a different stream from the position, since they are
        // passed with their own pointer and stride.
        const uint8_t* extraSource = firstExtra >= 0 ? ChannelAt(*source, firstExtra, firstVertex) : nullptr;
        const uint32_t extraStride = firstExtra >= 0 ? source->streams[source->channels[firstExtra].stream].stride : 0;
        TransformVerticesForBatching(
            reinterpret_cast<float*>(destination), matrix, uint32_t(vertexCount), ChannelAt(*source, 0, firstVertex),
            normal ? int(source->channels[1].offset - position.offset) : -1,
            tangent ? int(source->channels[7].offset - position.offset) : -1, source->streams[position.stream].stride,
            extraSource, extraStride, extraBytes, transformFlags, uint32_t(color));
        return vertexCount;
    }
    // The two gathers live in scratch kept by each thread: a batch copies many
    // small meshes, and a fresh zeroed pair for each cost more than the copy.
    constexpr uint32_t kBaseStride = 40;
    thread_local std::vector<uint8_t> base;
    thread_local std::vector<uint8_t> extra;
    // The scratch only grows, so bytes of earlier meshes can remain in it. Slots that this mesh
    // does not fill are not used, because their offsets are passed as -1.
    if (base.size() < size_t(vertexCount) * kBaseStride)
        base.resize(size_t(vertexCount) * kBaseStride);
    if (extra.size() < size_t(vertexCount) * extraBytes)
        extra.resize(size_t(vertexCount) * extraBytes);
    for (int32_t v = 0; v < vertexCount; ++v)
    {
        // Each base vertex has fixed slots: position at 0, normal at 12 and tangent at 24, which
        // makes 12 + 12 + 16 = 40 bytes. A missing normal leaves its slot unused and does not move
        // the tangent.
        uint8_t* to = base.data() + size_t(v) * kBaseStride;
        memcpy(to, ChannelAt(*source, 0, firstVertex + v), 12);
        if (normal)
            memcpy(to + 12, ChannelAt(*source, 1, firstVertex + v), 12);
        if (tangent)
            memcpy(to + 24, ChannelAt(*source, 7, firstVertex + v), 16);
        uint8_t* extraTo = extra.data() + size_t(v) * extraBytes;
        // Ascending channel order is the order in which ComputeOutputLayout places the stored
        // channels. Another order here would put the bytes at the wrong attributes.
        for (int c = 2; c <= 6; ++c)
            if ((channelMask & (1u << c)) != 0 && source->channels[c].dimension != 0)
            {
                const uint32_t bytes = ChannelBytes(source->channels[c]);
                memcpy(extraTo, ChannelAt(*source, c, firstVertex + v), bytes);
                extraTo += bytes;
            }
    }
    // The gathered extras are packed tightly, so extraBytes is both their stride and their size;
    // with none of them a null pointer is passed.
    TransformVerticesForBatching(reinterpret_cast<float*>(destination), matrix, uint32_t(vertexCount), base.data(),
                                 normal ? 12 : -1, tangent ? 24 : -1, kBaseStride,
                                 extraBytes != 0 ? extra.data() : nullptr, extraBytes, extraBytes, transformFlags,
                                 uint32_t(color));
    return vertexCount;
}

namespace
{
// Holds no state, so one static object can serve every call, and the pointer handed to the seam
// stays valid while the program runs.
class MeshVertexCopy final : public DynamicBatchVertexCopyInterface
{
public:
    int32_t CopyVertices(const DynamicBatchVertexSource* source, uint32_t channelMask, uint8_t* destination,
                         const Matrix4x4f& matrix, int32_t firstVertex, int32_t vertexCount, uint32_t flags,
                         int32_t color) override
    {
        return CopyVerticesForDynamicBatch(source, channelMask, destination, matrix, firstVertex, vertexCount, flags,
                                           color);
    }
};
MeshVertexCopy s_VertexCopy;
} // namespace

void InstallMeshBatchingServices()
{
    DynamicBatchVertexCopySeam().Install(&s_VertexCopy);
}

// Tells whether a submesh is small and simple enough to batch. Add repeats none of these checks,
// so callers should ask here first.
bool MeshDynamicBatch::CanBatch(const MeshSharedState& mesh, int32_t subMesh, uint32_t channelMask)
{
    // Empty submeshes must be refused before ClampedSubMesh, which would have nothing to return.
    if (mesh.subMeshes.Empty() || mesh.indexBuffer.Empty() || !mesh.vertexData.IsBatchable() ||
        mesh.vertexData.GetDataPtr() == nullptr)
        return false;
    const SubMesh& s = ClampedSubMesh(mesh, subMesh);
    if (s.topology != kPrimitiveTriangles && s.topology != kPrimitiveTriangleStrip)
        return false;
    // Indices take 2 bytes each: firstByte 600 with 300 indices needs 1200 bytes in the buffer.
    // The sum is done in 64 bits so that it cannot wrap and pass.
    if (s.indexCount == 0 || s.vertexCount > kMaxBatchVertices ||
        uint64_t(s.firstByte) + 2ull * s.indexCount > mesh.indexBuffer.Size())
        return false;
    const uint32_t channels = uint32_t(std::popcount(FillChannelMaskGaps(channelMask)));
    // Four channels with 225 vertices give exactly 900 and pass; 226 give 904 and fail. The vertex
    // limit above already keeps this product small.
    return channels * s.vertexCount <= kMaxBatchChannelVertices;
}

bool MeshDynamicBatch::SameLayout(const MeshSharedState& a, int32_t subMeshA, const MeshSharedState& b,
                                  int32_t subMeshB)
{
    if (&a == &b && subMeshA == subMeshB)
        return true;
    // Begin takes the vertex layout and topology from a single mesh, so the others in the batch
    // must match it. Stream offsets and strides are not compared, since Add describes each mesh by
    // its own source.
    return a.vertexData.GetChannelMask() == b.vertexData.GetChannelMask() &&
           memcmp(a.vertexData.GetChannels(), b.vertexData.GetChannels(), sizeof(ChannelInfo) * kShaderChannelCount) ==
               0 &&
           ClampedSubMesh(a, subMeshA).topology == ClampedSubMesh(b, subMeshB).topology;
}

void MeshDynamicBatch::CountSubMesh(const MeshSharedState& mesh, int32_t subMesh, uint32_t& vertices, uint32_t& indices)
{
    const SubMesh& s = ClampedSubMesh(mesh, subMesh);
    // Adds to the caller's totals and does not reset them, so they should start at zero and take
    // one call for each planned Add.
    vertices += s.vertexCount;
    // Strips get their own upper bound, as their index count can change when they are joined with
    // others in one batch.
    indices += uint32_t(MaxRebasedIndexCount(int32_t(s.indexCount), true, s.topology == kPrimitiveTriangleStrip));
}

// Fixes the channels, fill flags, layout and topology for the whole batch from this first mesh.
// Add only reuses them, so each later mesh should satisfy SameLayout with this one.
void MeshDynamicBatch::Begin(GfxDevice& device, const MeshSharedState& mesh, int32_t subMesh, uint32_t channelMask,
                             uint32_t vertexCapacity, uint32_t indexCapacity)
{
    const DynamicBatchVertexSource source = SourceOf(mesh.vertexData);
    // Only channels that the mesh has and the gap-filled pass mask includes are copied, which
    // keeps unused data out of the batch.
    const uint32_t meshChannels = mesh.vertexData.GetChannelMask() & FillChannelMaskGaps(channelMask);
    m_Flags = FillFlags(channelMask, meshChannels);
    t_LastSource.mesh = nullptr;
    // Position is carried even if the mask leaves it out, because the copy cannot work without it.
    m_Channels = meshChannels | 1u;
    DynamicVertexLayout layout;
    const int32_t stride = ComputeOutputLayout(source, m_Channels, m_Flags, layout);
    VertexDeclaration* declaration = GetDynamicVertexDeclaration(device, layout, channelMask);
    device.BeginDynamicBatching(m_Channels, mesh.vertexData.GetChannels(), stride, declaration, int32_t(vertexCapacity),
                                int32_t(indexCapacity), ClampedSubMesh(mesh, subMesh).topology);
    m_Device = &device;
}

// Needs an open batch, because it uses the device, channels and flags that Begin stored.
void MeshDynamicBatch::Add(const MeshSharedState& mesh, int32_t subMesh, const Matrix4x4f& world, bool nonUniformScale)
{
    const SubMesh& s = ClampedSubMesh(mesh, subMesh);
    LastSource& last = t_LastSource;
    if (last.mesh != &mesh)
    {
        last.source = SourceOf(mesh.vertexData);
        last.mesh = &mesh;
    }
    // The inverse transpose is requested only when normals are copied and the scale is uneven, as
    // with a world scale of (1, 2, 1); other meshes are spared the cost.
    const uint32_t flags = m_Flags | (nonUniformScale && (m_Channels & kNormalBit) != 0 ? kInverseTranspose : 0u);
    // firstByte counts bytes, so it is added before the cast to 16-bit indices: firstByte 600 is
    // index 300.
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(mesh.indexBuffer.Data() + s.firstByte);
    m_Device->DynamicBatchMesh(&world, &last.source, int32_t(s.firstVertex), int32_t(s.vertexCount), indices,
                               int32_t(s.indexCount), flags, -1);
}

void MeshDynamicBatch::End()
{
    // The null test makes End harmless without an open batch or when called twice.
    if (m_Device != nullptr)
        m_Device->EndDynamicBatching(0);
    m_Device = nullptr;
    t_LastSource.mesh = nullptr;
}
