#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"

// Vertex channels: bit i of a channel mask stands for channel i.
enum ShaderChannel
{
    kShaderChannelPosition = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTexCoord2 = 5,
    kShaderChannelTexCoord3 = 6,
    kShaderChannelTangent = 7,
};
constexpr int kShaderChannelCount = 8;
constexpr int kMaxVertexStreams = 4;
constexpr uint32_t kAllChannelsMask = 0xFF;

// Component formats of a channel.
enum VertexChannelFormat
{
    kChannelFormatFloat = 0,
    kChannelFormatFloat16 = 1,
    kChannelFormatColor = 2,   // unsigned bytes, value / 255
    kChannelFormatByte = 3,    // signed bytes, value / 127
    kChannelFormatOpaque4 = 4, // 4-byte components copied as bytes, never converted
};
constexpr int kChannelFormatCount = 5;

// Bytes of one component of the format.
uint32_t GetChannelFormatSize(int format);

// Where one channel sits in the vertex data; a dimension of 0 means absent.
// Also the stored element "ChannelInfo".
struct ChannelInfo
{
    uint8_t stream;
    uint8_t offset;
    uint8_t format;
    uint8_t dimension;

    bool IsValid() const { return dimension != 0; }
    static const char* GetTypeString() { return "ChannelInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(stream, "stream");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(format, "format");
        transfer.Transfer(dimension, "dimension");
    }
};

// {format, dimension} of one channel, as layout requests give them.
struct VertexFormatPair
{
    uint8_t format;
    uint8_t dimension;
};
using ChannelFormats = VertexFormatPair[kShaderChannelCount];
using StreamMasks = uint32_t[kMaxVertexStreams];

// The default format table: float 3, float 3, colour bytes 4, float 2 for
// each texture coordinate set, float 4.
const VertexFormatPair* GetDefaultChannelFormats();
// Every channel interleaved in stream 0.
const uint32_t* GetSingleStreamMasks();
// Position, normal and tangent in stream 0; colour and texture coordinates in stream 1.
const uint32_t* GetSkinningStreamMasks();

struct StreamInfo
{
    uint32_t channelMask;
    uint32_t offset;
    uint8_t stride;
};

// Up to eight channels packed into up to four streams that lie one after
// another in one block. The layout always follows from the channel set, the
// formats, the per-stream channel masks and the vertex count.
class VertexData
{
public:
    VertexData();
    // The source's vertex count laid out with the channel mask, the source's
    // stream masks and formats; bytes copied (converted where needed).
    VertexData(const VertexData& source, uint32_t channelMask);
    VertexData(const VertexData& source) : VertexData(source, source.m_CurrentChannels) {}
    VertexData& operator=(const VertexData&) = delete;
    ~VertexData();

    // The layout computation (no data is touched).
    void UpdateLayout(uint32_t vertexCount, uint32_t defineMask, uint32_t removeMask, const uint32_t* streamMasks,
                      const VertexFormatPair* formats);
    // Changes count and layout, keeping the data of channels that remain.
    // False (nothing allocated) when memory ran out; the layout then has no vertices.
    bool Resize(uint32_t vertexCount, uint32_t defineMask, uint32_t removeMask, const uint32_t* streamMasks,
                const VertexFormatPair* formats);
    // A single-channel view of a caller's buffer in stream 0; never freed.
    void AttachExternal(void* buffer, uint32_t vertexCount, int channel, VertexFormatPair format);
    // Drops an external view (or frees owned data) and returns to empty.
    void Reset();
    void FreeData();
    void Swap(VertexData& other);

    void GetChannelFormats(VertexFormatPair* out) const;
    void GetStreamMasks(uint32_t* out) const;
    // Byte-swaps Float and Float16 components in place.
    void SwapEndianness();

    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    bool HasChannel(int channel) const { return (m_CurrentChannels >> channel) & 1; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint32_t GetVertexSize() const { return m_VertexSize; }
    uint8_t* GetDataPtr() { return m_Data; }
    const uint8_t* GetDataPtr() const { return m_Data; }
    bool IsBatchable() const { return m_Batchable; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    uint32_t GetChannelStride(int channel) const { return m_Streams[m_Channels[channel].stream].stride; }
    // First byte of the channel's component of vertex 0; null without data or channel.
    uint8_t* GetChannelPointer(int channel);
    const uint8_t* GetChannelPointer(int channel) const;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "VertexData"; }

private:
    void ComputeBatchable();
    bool AllocateBlock(uint32_t size);
    // Reading: builds the layout from stored channels (see Transfer); false
    // (after logging) when the stored layout is refused.
    bool ApplyStoredLayout(uint32_t mask, uint32_t vertexCount, const DynamicArray<ChannelInfo>& stored);

    ChannelInfo m_Channels[kShaderChannelCount];
    StreamInfo m_Streams[kMaxVertexStreams];
    uint32_t m_VertexSize;
    uint8_t* m_Data;
    uint32_t m_CurrentChannels;
    uint32_t m_VertexCount;
    uint32_t m_DataSize;
    bool m_Batchable;
    bool m_External;
};

// Copies every channel of the mask for vertexCount vertices, converting formats.
void CopyChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, const uint8_t* sourceData,
                  const ChannelInfo* destChannels, const StreamInfo* destStreams, uint8_t* destData);
inline void CopyChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, VertexData& dest)
{
    CopyChannels(vertexCount, channelMask, source, source.GetDataPtr(), dest.GetChannels(), dest.GetStreams(),
                 dest.GetDataPtr());
}
// Converts one channel's values; false (after logging) for an unsupported pair.
bool ConvertChannel(int sourceFormat, int destFormat, uint32_t count, const uint8_t* source, uint32_t sourceStride,
                    int sourceDimension, uint8_t* dest, uint32_t destStride, int destDimension, float fill);

// Lays the mask's channels one after another in stream 0; returns the stride.
uint32_t ComputeInterleavedChannelLayout(uint32_t channelMask, const VertexFormatPair* formats, ChannelInfo* out);
uint32_t ComputeInterleavedChannelLayoutFrom2(uint32_t maskA, const VertexFormatPair* formatsA, uint32_t maskB,
                                              const VertexFormatPair* formatsB, ChannelInfo* out);
uint32_t ComputeChannelOffsets(uint32_t channelMask, const VertexFormatPair* formats, uint32_t* outOffsets);
// Zeroes the channels of the mask for the given vertices; colour bytes become 0xFF.
void FillDefaultVertexValues(uint32_t firstVertex, uint32_t count, uint32_t channelMask, VertexData& data);
// The channel read as dimension floats per vertex (converted, missing
// components zero); out is emptied when the data lacks the channel.
void ReadChannelAsFloats(const VertexData& data, int channel, int dimension, DynamicArray<float>& out);
// Highest stream used by a channel plus one.
int GetStreamCount(const ChannelInfo* channels);

template <class TransferFunction> void VertexData::Transfer(TransferFunction& transfer)
{
    uint32_t mask = m_CurrentChannels;
    uint32_t vertexCount = m_VertexCount;
    transfer.TransferWithTypeString(mask, "m_CurrentChannels", "int");
    transfer.Transfer(vertexCount, "m_VertexCount");
    DynamicArray<ChannelInfo> stored(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
        stored.Assign(m_Channels, kShaderChannelCount);
    transfer.Transfer(stored, "m_Channels");

    bool accepted = true;
    if constexpr (TransferFunction::IsReading())
    {
        Reset();
        accepted = ApplyStoredLayout(mask, vertexCount, stored);
    }
    uint32_t size = m_Data != nullptr ? m_DataSize : 0;
    transfer.TransferTypelessData(size, "m_DataSize");
    if constexpr (TransferFunction::IsReading())
    {
        if (accepted && size != m_DataSize)
        {
            ErrorString("Vertex data size does not match its layout");
            accepted = false;
        }
        if (accepted && size != 0 && !AllocateBlock(size))
            accepted = false;
        transfer.TransferTypelessDataBytes(size, accepted ? m_Data : nullptr);
        if (!accepted)
            Reset();
    }
    else
    {
        transfer.TransferTypelessDataBytes(size, m_Data);
    }
}
