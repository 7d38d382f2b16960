/*
 * Lays out, stores, converts and copies interleaved vertex channels. UpdateLayout is the centre:
 * from masks, formats and a vertex count it derives offsets, strides and the total size without
 * touching vertex bytes, and AllocateBlock then supplies a zeroed block of that size. Resize, the
 * copying constructor and the reading path through ApplyStoredLayout keep that order, layout first
 * and memory second. When a layout changes, CopyChannels moves the values across and hands
 * differing formats to ConvertChannel, which works component by component through float.
 * m_External travels with m_Data and decides whether FreeData releases the block.
 */
#include "Runtime/Rendering/Mesh/VertexData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Math/Half.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Serialize/SwapEndianBytes.h"
#include "Runtime/GfxDevice/Core/MeshNodeBatch.h"

namespace
{
// Indexed by VertexChannelFormat, so the order must follow that enum.
const uint32_t kFormatSizes[kChannelFormatCount] = {4, 2, 1, 1, 4};
// Indexed by ShaderChannel. With all eight channels in one stream these give a stride of 12 + 12 +
// 4 + 4 * 8 + 16 = 76 bytes.
const VertexFormatPair kDefaultFormats[kShaderChannelCount] = {
    {kChannelFormatFloat, 3}, {kChannelFormatFloat, 3}, {kChannelFormatColor, 4}, {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 4},
};
const uint32_t kSingleStream[kMaxVertexStreams] = {kAllChannelsMask, 0, 0, 0};
// The masks must not overlap: UpdateLayout would write the record of a shared channel once per
// stream and keep only the last.
const uint32_t kSkinningStreams[kMaxVertexStreams] = {0x83, 0x7C, 0, 0};
constexpr size_t kBlockAlignment = 32;
constexpr size_t kBlockPadding = 16;

uint32_t ChannelBytes(const ChannelInfo& info)
{
    return GetChannelFormatSize(info.format) * info.dimension;
}

// Clamped to [low, high]; not-a-number becomes low.
float ClampOrLow(float v, float low, float high)
{
    return v >= low ? (v <= high ? v : high) : low;
}

// Floats and halves go through memcpy because a channel may start at any byte: a Byte normal of
// dimension 3 leaves the next channel at an offset not divisible by 4.
float ReadComponent(int format, const uint8_t* p)
{
    switch (format)
    {
    case kChannelFormatFloat:
    {
        float v;
        memcpy(&v, p, 4);
        return v;
    }
    case kChannelFormatFloat16:
    {
        uint16_t h;
        memcpy(&h, p, 2);
        return HalfToFloat(h);
    }
    case kChannelFormatColor:
        return *p / 255.0f;
    default:
        // The stored value -128 reads as slightly less than -1; WriteComponent clamps first and so
        // never produces it.
        return static_cast<int8_t>(*p) * (1.0f / 127.0f);
    }
}

void WriteComponent(int format, uint8_t* p, float v)
{
    switch (format)
    {
    case kChannelFormatFloat:
        memcpy(p, &v, 4);
        break;
    case kChannelFormatFloat16:
    {
        const uint16_t h = FloatToHalf(v);
        memcpy(p, &h, 2);
        break;
    }
    // Adding 0.5 before the truncating cast rounds to nearest: 0.5 becomes 128.0 and is stored as
    // 128.
    case kChannelFormatColor:
        *p = static_cast<uint8_t>(ClampOrLow(v, 0.0f, 1.0f) * 255.0f + 0.5f);
        break;
    // floor rather than a plain cast keeps rounding to nearest below zero: -0.75 gives -94.75,
    // which floor takes to -95 while truncation would give -94.
    default:
        *p = static_cast<uint8_t>(static_cast<int8_t>(std::floor(ClampOrLow(v, -1.0f, 1.0f) * 127.0f + 0.5f)));
        break;
    }
}

// One side must be Float, so Float16 to Color is refused. Equal formats are refused too, since
// CopyChannels copies those as bytes before it gets here.
bool IsSupportedConversion(int from, int to)
{
    if (from == to || from == kChannelFormatOpaque4 || to == kChannelFormatOpaque4)
        return false;
    if (to == kChannelFormatFloat)
        return true;
    return from == kChannelFormatFloat;
}
} // namespace

uint32_t GetChannelFormatSize(int format)
{
    // An unknown format has size 0 and therefore takes up no room in a layout.
    return format >= 0 && format < kChannelFormatCount ? kFormatSizes[format] : 0;
}

const VertexFormatPair* GetDefaultChannelFormats()
{
    return kDefaultFormats;
}

const uint32_t* GetSingleStreamMasks()
{
    return kSingleStream;
}

const uint32_t* GetSkinningStreamMasks()
{
    return kSkinningStreams;
}

VertexData::VertexData()
    : m_Channels(), m_Streams(), m_VertexSize(0), m_Data(nullptr), m_CurrentChannels(0), m_VertexCount(0),
      m_DataSize(0), m_Batchable(true), m_External(false)
{
}

// Delegating to the default constructor first makes m_Data null, which AllocateBlock relies on
// because it begins by freeing the current block.
VertexData::VertexData(const VertexData& source, uint32_t channelMask) : VertexData()
{
    uint32_t streams[kMaxVertexStreams];
    VertexFormatPair formats[kShaderChannelCount];
    source.GetStreamMasks(streams);
    source.GetChannelFormats(formats);
    // A channel the source lacks is in none of its stream masks, so asking for it in channelMask
    // adds nothing.
    UpdateLayout(source.m_VertexCount, channelMask, kAllChannelsMask, streams, formats);
    if (m_DataSize == 0 || source.m_Data == nullptr || !AllocateBlock(m_DataSize))
        return;
    // With equal size and channel records every byte has the same place in both blocks, so one
    // copy does; otherwise each channel is moved on its own.
    if (m_DataSize == source.m_DataSize && memcmp(m_Channels, source.m_Channels, sizeof(m_Channels)) == 0)
        memcpy(m_Data, source.m_Data, m_DataSize);
    else
        CopyChannels(m_VertexCount, m_CurrentChannels & source.m_CurrentChannels, source, *this);
}

VertexData::~VertexData()
{
    FreeData();
}

// Replaces the current block with a zeroed one, so channels that nobody fills afterwards read as
// zero. The padding behind the vertex data is zeroed too and is not counted in m_DataSize.
bool VertexData::AllocateBlock(uint32_t size)
{
    FreeData();
    m_Data = static_cast<uint8_t*>(
        LabelAllocAligned(size_t(size) + kBlockPadding, kMemVertexData, kBlockAlignment, __FILE__, __LINE__));
    if (m_Data == nullptr)
        return false;
    memset(m_Data, 0, size_t(size) + kBlockPadding);
    return true;
}

// Drops the block but leaves the layout, count and m_DataSize as they were, so the presence of
// data has to be judged by the pointer and not by the size.
void VertexData::FreeData()
{
    if (m_Data != nullptr && !m_External)
        LabelFree(m_Data, kMemVertexData);
    m_Data = nullptr;
    m_External = false;
}

void VertexData::Reset()
{
    FreeData();
    // Swapping with a fresh object resets each field at once; m_Data is already null, so the
    // temporary has nothing to free when it goes out of scope.
    VertexData empty;
    Swap(empty);
}

void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_Batchable, other.m_Batchable);
    // Ownership has to move together with m_Data, or one object would free a caller's buffer and
    // the other would leak its own block.
    std::swap(m_External, other.m_External);
}

// The result depends on the channel records alone, so it is refreshed wherever those are rebuilt:
// at the end of UpdateLayout and of AttachExternal.
void VertexData::ComputeBatchable()
{
    static_assert(sizeof(ChannelInfo) == sizeof(MeshChannel) && kShaderChannelCount == 8,
                  "the device layer reads channel records as they are");
    MeshChannel channels[kShaderChannelCount];
    memcpy(channels, m_Channels, sizeof(channels));
    m_Batchable = IsBatchableVertexLayout(channels);
}

// A channel in defineMask takes its format from formats, while one that is merely kept retains the
// format already in m_Channels. A channel found in no stream mask is dropped even if it was
// wanted.
void VertexData::UpdateLayout(uint32_t vertexCount, uint32_t defineMask, uint32_t removeMask,
                              const uint32_t* streamMasks, const VertexFormatPair* formats)
{
    // Defining wins over removing, so passing kAllChannelsMask as removeMask means "exactly the
    // channels of defineMask".
    const uint32_t wanted = defineMask | (m_CurrentChannels & ~removeMask);
    m_VertexCount = vertexCount;
    m_CurrentChannels = 0;
    m_VertexSize = 0;
    uint64_t running = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        StreamInfo& stream = m_Streams[s];
        stream = StreamInfo{};
        stream.channelMask = wanted & streamMasks[s];
        if (stream.channelMask == 0)
            continue;
        m_CurrentChannels |= stream.channelMask;
        uint32_t stride = 0;
        // The second condition ends the loop after the highest channel of the stream.
        for (int c = 0; c < kShaderChannelCount && (1u << c) <= stream.channelMask; ++c)
        {
            if ((stream.channelMask & (1u << c)) == 0)
                continue;
            ChannelInfo& info = m_Channels[c];
            info.stream = static_cast<uint8_t>(s);
            info.offset = static_cast<uint8_t>(stride);
            if (defineMask & (1u << c))
            {
                info.format = formats[c].format;
                info.dimension = formats[c].dimension;
            }
            stride += ChannelBytes(info);
        }
        // Eight channels of four 4-byte components make 128 bytes, so stride and offsets fit in a
        // byte as long as no dimension exceeds 4.
        stream.stride = static_cast<uint8_t>(stride);
        // Each stream starts on a multiple of 16. With the skinning masks, all default channels
        // and 3 vertices, stream 0 has stride 40 and ends at 120, stream 1 starts at 128 with
        // stride 36, and the total is 236 bytes.
        stream.offset = static_cast<uint32_t>((running + 15) & ~uint64_t(15));
        m_VertexSize += stride;
        running = stream.offset + uint64_t(vertexCount) * stride;
    }
    // Channels outside the layout get dimension 0, so IsValid() reports them absent and no stale
    // format remains to upset the layout comparisons.
    for (int c = 0; c < kShaderChannelCount; ++c)
        if ((m_CurrentChannels & (1u << c)) == 0)
            m_Channels[c] = ChannelInfo{};
    // Counts are capped far below this by the mesh; a layout that would not
    // fit 32 bits keeps no vertices.
    if (running > 0xFFFFFFF0u)
    {
        m_VertexCount = 0;
        running = 0;
        for (StreamInfo& stream : m_Streams)
            stream.offset = 0;
    }
    m_DataSize = static_cast<uint32_t>(running);
    ComputeBatchable();
}

bool VertexData::Resize(uint32_t vertexCount, uint32_t defineMask, uint32_t removeMask, const uint32_t* streamMasks,
                        const VertexFormatPair* formats)
{
    // UpdateLayout overwrites the records in place, so the old layout is saved first; it is needed
    // both to compare and to find the old values.
    ChannelInfo oldChannels[kShaderChannelCount];
    StreamInfo oldStreams[kMaxVertexStreams];
    memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    const uint32_t oldMask = m_CurrentChannels;
    const uint32_t oldCount = m_VertexCount;
    const uint32_t oldSize = m_DataSize;
    uint8_t* oldData = m_Data;
    const bool oldExternal = m_External;

    UpdateLayout(vertexCount, defineMask, removeMask, streamMasks, formats);
    // Nothing to store: the old block goes, and the call counts as a success only if no vertices
    // were asked for.
    if (m_VertexCount == 0 || m_DataSize == 0)
    {
        FreeData();
        return vertexCount == 0;
    }
    // Stream offsets are part of the comparison. With a single stream a new count leaves them at 0
    // and the block can grow in place; with two, going from 10 to 20 vertices of stride 40 moves
    // stream 1 from 400 to 800, so the channels must be copied.
    const bool sameLayout = memcmp(oldChannels, m_Channels, sizeof(oldChannels)) == 0 &&
                            memcmp(oldStreams, m_Streams, sizeof(oldStreams)) == 0;
    // A caller's buffer is never reallocated; an external view moves on to an owned block below.
    if (oldData != nullptr && !oldExternal && sameLayout)
    {
        void* grown = LabelRealloc(oldData, size_t(m_DataSize) + kBlockPadding, kBlockAlignment, kMemVertexData, 0,
                                   __FILE__, __LINE__);
        if (grown == nullptr)
            return false;
        m_Data = static_cast<uint8_t*>(grown);
        // Vertices gained by growing start as zero, as they would in a new block.
        if (m_DataSize > oldSize)
            memset(m_Data + oldSize, 0, m_DataSize - oldSize + kBlockPadding);
        return true;
    }

    // The old block stays alive until its channels are copied.
    m_Data = nullptr;
    m_External = false;
    // AllocateBlock frees whatever m_Data points to, which is why the pointer was cleared first;
    // otherwise the old values would be lost before the copy.
    if (!AllocateBlock(m_DataSize))
    {
        m_Data = oldData;
        m_External = oldExternal;
        FreeData();
        // Defining nothing and removing everything leaves an empty layout, in step with the block
        // just released.
        UpdateLayout(0, 0, kAllChannelsMask, streamMasks, formats);
        return false;
    }
    if (oldData != nullptr)
    {
        // Serves only as a description of the old layout. Its m_Data stays null and the bytes are
        // passed separately, so its destructor cannot free the old block.
        VertexData old;
        memcpy(old.m_Channels, oldChannels, sizeof(oldChannels));
        memcpy(old.m_Streams, oldStreams, sizeof(oldStreams));
        old.m_CurrentChannels = oldMask;
        old.m_VertexCount = oldCount;
        // Only channels present before and after are copied, for the smaller of the two counts;
        // new channels and vertices keep the zeroes of the fresh block. A kept channel whose
        // format was redefined is converted here.
        CopyChannels(std::min(oldCount, vertexCount), oldMask & m_CurrentChannels, old, oldData, m_Channels, m_Streams,
                     m_Data);
        if (!oldExternal)
            LabelFree(oldData, kMemVertexData);
    }
    return true;
}

// The buffer must hold vertexCount times the size of the format and outlive the view. Reset clears
// the other channels and streams, so stream 0 starts at offset 0 with the one channel as its whole
// stride.
void VertexData::AttachExternal(void* buffer, uint32_t vertexCount, int channel, VertexFormatPair format)
{
    Reset();
    ChannelInfo& info = m_Channels[channel];
    info = ChannelInfo{0, 0, format.format, format.dimension};
    const uint32_t stride = ChannelBytes(info);
    m_Streams[0].channelMask = 1u << channel;
    m_Streams[0].stride = static_cast<uint8_t>(stride);
    m_VertexSize = stride;
    m_CurrentChannels = 1u << channel;
    m_VertexCount = vertexCount;
    m_DataSize = vertexCount * stride;
    m_Data = static_cast<uint8_t*>(buffer);
    m_External = true;
    ComputeBatchable();
}

void VertexData::GetChannelFormats(VertexFormatPair* out) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
        out[c] = VertexFormatPair{m_Channels[c].format, m_Channels[c].dimension};
}

void VertexData::GetStreamMasks(uint32_t* out) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        out[s] = m_Streams[s].channelMask;
}

uint8_t* VertexData::GetChannelPointer(int channel)
{
    if (m_Data == nullptr || !m_Channels[channel].IsValid())
        return nullptr;
    // The same channel of vertex v lies v * GetChannelStride(channel) bytes further on.
    return m_Data + m_Streams[m_Channels[channel].stream].offset + m_Channels[channel].offset;
}

const uint8_t* VertexData::GetChannelPointer(int channel) const
{
    return const_cast<VertexData*>(this)->GetChannelPointer(channel);
}

// Finds the components through the current layout, so the layout must already match the bytes. A
// second call restores the original order.
void VertexData::SwapEndianness()
{
    if (m_Data == nullptr)
        return;
    for (const StreamInfo& stream : m_Streams)
    {
        if (stream.channelMask == 0)
            continue;
        for (uint32_t v = 0; v < m_VertexCount; ++v)
        {
            uint8_t* vertex = m_Data + stream.offset + size_t(v) * stream.stride;
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                const ChannelInfo& info = m_Channels[c];
                // Relies on Float and Float16 being the lowest enum values. Color and Byte
                // components are single bytes, and Opaque4 is left as it is despite its 4-byte
                // size.
                if ((stream.channelMask & (1u << c)) == 0 || info.format > kChannelFormatFloat16)
                    continue;
                const uint32_t size = GetChannelFormatSize(info.format);
                for (int k = 0; k < info.dimension; ++k)
                    SwapEndianBytes(vertex + info.offset + k * size, size);
            }
        }
    }
}

// Transfer calls this after Reset, so no earlier channels mix in. The stored offsets are not used:
// UpdateLayout works them out again, and Transfer then compares the resulting size with the stored
// one.
bool VertexData::ApplyStoredLayout(uint32_t mask, uint32_t vertexCount, const DynamicArray<ChannelInfo>& stored)
{
    ChannelInfo channels[kShaderChannelCount] = {};
    switch (stored.Size())
    {
    // Without channel records only the mask describes the data. Bits 0 to 4 keep their meaning and
    // bit 5 stands for the tangent, which is channel 7 here: 0x23 becomes 0x83.
    case 0:
        mask = (mask & 0x1F) | ((mask & 0x20) << 2);
        break;
    // Six records are the first five channels followed by the tangent, so the last one moves from
    // index 5 to 7. Colour in byte format is laid out as four bytes whatever dimension was stored.
    case 6:
        for (int c = 0; c < 5; ++c)
            channels[c] = stored[c];
        channels[kShaderChannelTangent] = stored[5];
        if (channels[kShaderChannelColor].format == kChannelFormatColor)
            channels[kShaderChannelColor].dimension = 4;
        break;
    case kShaderChannelCount:
        for (int c = 0; c < kShaderChannelCount; ++c)
            channels[c] = stored[c];
        break;
    default:
        ErrorString("Unknown shader channel count");
        return false;
    }

    uint32_t streams[kMaxVertexStreams] = {};
    VertexFormatPair formats[kShaderChannelCount] = {};
    uint32_t defined = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = channels[c];
        if (info.dimension == 0)
            continue;
        // The stream indexes the array just below and the dimension bounds the stride, so both
        // must be checked before the layout is built.
        if (info.stream >= kMaxVertexStreams || info.format >= kChannelFormatCount || info.dimension > 4)
        {
            ErrorString("Vertex data has an invalid channel layout");
            return false;
        }
        streams[info.stream] |= 1u << c;
        formats[c] = VertexFormatPair{info.format, info.dimension};
        defined |= 1u << c;
    }
    // Once any record has a dimension the records decide and the mask is ignored; otherwise the
    // mask is laid out in one stream with the default formats.
    if (defined != 0)
        UpdateLayout(vertexCount, defined, kAllChannelsMask, streams, formats);
    else
        UpdateLayout(vertexCount, mask, kAllChannelsMask, kSingleStream, kDefaultFormats);
    // UpdateLayout signals a layout beyond 32 bits by setting the count to 0, which shows up here
    // as a mismatch.
    if (m_VertexCount != vertexCount)
    {
        ErrorString("Vertex data is too large");
        return false;
    }
    return true;
}

// The strides are independent, so either side may be interleaved. An unsupported pair returns
// before anything is written to dest.
bool ConvertChannel(int sourceFormat, int destFormat, uint32_t count, const uint8_t* source, uint32_t sourceStride,
                    int sourceDimension, uint8_t* dest, uint32_t destStride, int destDimension, float fill)
{
    if (!IsSupportedConversion(sourceFormat, destFormat))
    {
        ErrorString("Unsupported conversion of vertex formats");
        return false;
    }
    const uint32_t sourceSize = GetChannelFormatSize(sourceFormat);
    const uint32_t destSize = GetChannelFormatSize(destFormat);
    const int common = std::min(sourceDimension, destDimension);
    for (uint32_t v = 0; v < count; ++v)
    {
        const uint8_t* in = source + size_t(v) * sourceStride;
        uint8_t* out = dest + size_t(v) * destStride;
        for (int k = 0; k < common; ++k)
            WriteComponent(destFormat, out + k * destSize, ReadComponent(sourceFormat, in + k * sourceSize));
        // Components the source lacks become 0, except the fourth, which takes fill. A Float
        // position of dimension 3 converted to Float16 of dimension 4 thus ends in 1.0.
        for (int k = common; k < destDimension; ++k)
            WriteComponent(destFormat, out + k * destSize, k == 3 ? fill : 0.0f);
    }
    return true;
}

// The source bytes come separately from the source layout because Resize passes a layout object
// that holds no data. The two blocks must not overlap.
void CopyChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, const uint8_t* sourceData,
                  const ChannelInfo* destChannels, const StreamInfo* destStreams, uint8_t* destData)
{
    if (sourceData == nullptr || destData == nullptr)
        return;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channelMask & (1u << c)) == 0)
            continue;
        const ChannelInfo& from = source.GetChannel(c);
        const ChannelInfo& to = destChannels[c];
        if (!from.IsValid() || !to.IsValid())
            continue;
        const StreamInfo& fromStream = source.GetStream(from.stream);
        const StreamInfo& toStream = destStreams[to.stream];
        const uint8_t* in = sourceData + fromStream.offset + from.offset;
        uint8_t* out = destData + toStream.offset + to.offset;
        if (from.format == to.format)
        {
            const uint32_t inBytes = ChannelBytes(from);
            const uint32_t outBytes = ChannelBytes(to);
            // Going from Float 2 to Float 4 copies 8 bytes and zeroes the other 8; going from 3 to
            // 2 copies the first 8 of 12.
            const uint32_t copied = std::min(inBytes, outBytes);
            for (uint32_t v = 0; v < vertexCount; ++v)
            {
                memcpy(out + size_t(v) * toStream.stride, in + size_t(v) * fromStream.stride, copied);
                if (outBytes > copied)
                    memset(out + size_t(v) * toStream.stride + copied, 0, outBytes - copied);
            }
            continue;
        }
        // For a pair ConvertChannel refuses, the destination keeps its values and the loop goes on
        // with the next channel.
        ConvertChannel(from.format, to.format, vertexCount, in, fromStream.stride, from.dimension, out, toStream.stride,
                       to.dimension, c == kShaderChannelPosition ? 1.0f : 0.0f);
    }
}

uint32_t ComputeInterleavedChannelLayout(uint32_t channelMask, const VertexFormatPair* formats, ChannelInfo* out)
{
    // With an empty second mask the second format table is never consulted, so passing formats
    // twice has no effect.
    return ComputeInterleavedChannelLayoutFrom2(channelMask, formats, 0, formats, out);
}

// For a channel in both masks the format of A wins. With position in A, and position and normal in
// B, all Float 3, position lies at 0, normal at 12 and the result is 24. Each of the eight records
// in out is written, absent ones with dimension 0.
uint32_t ComputeInterleavedChannelLayoutFrom2(uint32_t maskA, const VertexFormatPair* formatsA, uint32_t maskB,
                                              const VertexFormatPair* formatsB, ChannelInfo* out)
{
    uint32_t offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        out[c] = ChannelInfo{};
        const uint32_t bit = 1u << c;
        if (((maskA | maskB) & bit) == 0)
            continue;
        const VertexFormatPair& pair = (maskA & bit) ? formatsA[c] : formatsB[c];
        out[c] = ChannelInfo{0, static_cast<uint8_t>(offset), pair.format, pair.dimension};
        offset += GetChannelFormatSize(pair.format) * pair.dimension;
    }
    return offset;
}

// Entries of absent channels are left untouched, and outOffsets may be null when only the stride
// is wanted. Mask 0x09 with the default formats gives offsets 0 and 12 and returns 20.
uint32_t ComputeChannelOffsets(uint32_t channelMask, const VertexFormatPair* formats, uint32_t* outOffsets)
{
    uint32_t offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channelMask & (1u << c)) == 0)
            continue;
        if (outOffsets != nullptr)
            outOffsets[c] = offset;
        offset += GetChannelFormatSize(formats[c].format) * formats[c].dimension;
    }
    return offset;
}

// The range must lie within the vertex count of data. Only the channel's own bytes are written, so
// interleaved neighbours keep their values.
void FillDefaultVertexValues(uint32_t firstVertex, uint32_t count, uint32_t channelMask, VertexData& data)
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        uint8_t* base = (channelMask & (1u << c)) ? data.GetChannelPointer(c) : nullptr;
        if (base == nullptr)
            continue;
        const uint32_t stride = data.GetChannelStride(c);
        const uint32_t bytes = ChannelBytes(data.GetChannel(c));
        // In the Color format 0xFF reads back as 1.0, which makes the default colour opaque white.
        const int value = c == kShaderChannelColor ? 0xFF : 0;
        for (uint32_t v = firstVertex; v < firstVertex + count; ++v)
            memset(base + size_t(v) * stride, value, bytes);
    }
}

// Gaps count as well: channels in streams 0 and 2 give 3. Without valid channels the result is 0.
int GetStreamCount(const ChannelInfo* channels)
{
    int count = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (channels[c].IsValid())
            count = std::max(count, channels[c].stream + 1);
    return count;
}

void ReadChannelAsFloats(const VertexData& data, int channel, int dimension, DynamicArray<float>& out)
{
    out.Clear();
    if (data.GetChannelPointer(channel) == nullptr || !out.Resize(size_t(data.GetVertexCount()) * dimension))
        return;
    // Wrapping the array in an external view lets CopyChannels do the conversion straight into it;
    // the view's destructor leaves the array alone.
    VertexData view;
    view.AttachExternal(out.Data(), data.GetVertexCount(), channel,
                        {kChannelFormatFloat, static_cast<uint8_t>(dimension)});
    CopyChannels(data.GetVertexCount(), 1u << channel, data, view);
}
