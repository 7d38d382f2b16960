/*
 * Packs the mesh of one dynamic-batching call into a single block of bytes and later ties that
 * block back to its stream description. Packing first checks the ranges and lays out the block,
 * and only then allocates and copies. Attaching works out the index size again from the index
 * count, so it must be given the count that was packed. Stream offsets in the packed description
 * count from the start of the vertex part, not of the block.
 */
#include "Runtime/GfxDevice/threaded/ThreadedBatchMesh.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
constexpr size_t Pad4(size_t n)
{
    return (n + 3) & ~size_t{3};
}

size_t IndexBytes(int32_t indexCount)
{
    // Three indices take 6 bytes and are padded to 8. A negative count gives 0 instead of wrapping
    // to a huge size.
    return Pad4(size_t(indexCount > 0 ? indexCount : 0) * sizeof(uint16_t));
}

// The streams that hold at least one channel.
uint32_t UsedStreams(const DynamicBatchVertexSource& source)
{
    uint32_t used = 0;
    // The mask has one bit per entry of the four-stream arrays, so a channel that names a higher
    // stream is left out.
    for (const MeshChannel& channel : source.channels)
        if (channel.dimension != 0 && channel.stream < 4)
            used |= 1u << channel.stream;
    return used;
}

void LogRefusal(const char* message)
{
    LogMessage(message, 0, "", __LINE__, kLogModeErrorEntry);
}
} // namespace

bool PackDynamicBatchMesh(const DynamicBatchVertexSource& source, int32_t firstVertex, int32_t vertexCount,
                          const uint16_t* indices, int32_t indexCount, DynamicBatchVertexSource& packed,
                          DynamicArray<uint8_t>& bytes)
{
    if (firstVertex < 0 || vertexCount < 0 || indexCount < 0)
    {
        LogRefusal("DynamicBatchMesh with a negative vertex or index count; the mesh is not batched");
        return false;
    }
    packed = source;
    packed.data = nullptr;
    const uint32_t used = UsedStreams(source);
    const size_t indexBytes = IndexBytes(indexCount);
    size_t sourceOffsets[4] = {};
    size_t sizes[4] = {};
    size_t total = indexBytes;
    for (int s = 0; s < 4; ++s)
    {
        DynamicBatchVertexSource::Stream& stream = packed.streams[s];
        if ((used & (1u << s)) == 0)
        {
            stream.offset = 0;
            continue;
        }
        // Both products are taken in 64 bits, so a large first vertex times the stride cannot wrap
        // before the range check.
        const uint64_t begin = stream.offset + uint64_t(firstVertex) * stream.stride;
        const uint64_t size = uint64_t(vertexCount) * stream.stride;
        const bool outside = source.data == nullptr || begin + size > source.dataSize;
        // An empty vertex range passes even without data or a stride, because nothing is copied
        // for it.
        if (vertexCount > 0 && (stream.stride == 0 || outside))
        {
            LogRefusal("DynamicBatchMesh names vertices outside the mesh's data; the mesh is not batched");
            return false;
        }
        sourceOffsets[s] = size_t(begin);
        sizes[s] = size_t(size);
        // With 3 indices (8 bytes) and a first stream of 3 vertices of 12 bytes, that stream gets
        // offset 0, the total becomes 44 and the next stream gets offset 36.
        stream.offset = uint32_t(total - indexBytes);
        total += Pad4(sizes[s]);
    }
    // Offsets and dataSize are stored in 32 bits, so a larger total would be cut off.
    if (total > UINT32_MAX)
    {
        LogRefusal("DynamicBatchMesh with more than 4 GiB of vertices and indices; the mesh is not batched");
        return false;
    }
    bytes.ResizeUninitialized(total);
    if (bytes.Size() != total)
        return false;
    uint8_t* out = bytes.Data();
    // Gives the padding between the parts a defined value.
    memset(out, 0, total);
    auto* rebased = reinterpret_cast<uint16_t*>(out);
    // With first vertex 10, index 12 becomes 2.
    for (int32_t i = 0; i < indexCount; ++i)
        rebased[i] = static_cast<uint16_t>(indices[i] - firstVertex);
    for (int s = 0; s < 4; ++s)
        if (sizes[s] != 0)
            memcpy(out + indexBytes + packed.streams[s].offset, source.data + sourceOffsets[s], sizes[s]);
    packed.vertexCount = uint32_t(vertexCount);
    packed.dataSize = uint32_t(total - indexBytes);
    return true;
}

bool AttachDynamicBatchMesh(DynamicBatchVertexSource& packed, const uint8_t* bytes, size_t size, int32_t indexCount)
{
    const size_t indexBytes = IndexBytes(indexCount);
    // The index size is compared with size first, so the subtraction after it cannot wrap below
    // zero.
    if ((bytes == nullptr && size != 0) || indexBytes > size || packed.dataSize > size - indexBytes)
        return false;
    const uint32_t used = UsedStreams(packed);
    for (int s = 0; s < 4; ++s)
    {
        const DynamicBatchVertexSource::Stream& stream = packed.streams[s];
        if ((used & (1u << s)) != 0 && stream.offset + uint64_t(packed.vertexCount) * stream.stride > packed.dataSize)
            return false;
    }
    packed.data = bytes + indexBytes;
    return true;
}
