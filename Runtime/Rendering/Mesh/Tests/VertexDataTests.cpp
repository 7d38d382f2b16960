/*
 * Checks how VertexData lays out channels and streams, keeps contents across a resize, converts
 * between channel formats and survives serialisation. Layout tests compare offsets, strides and
 * sizes with hand-computed numbers. Serialisation tests write either a real VertexData or
 * StoredVertexData, a stand-alone struct with the same stored fields, and read the bytes back
 * through VertexData::Transfer. The struct makes it possible to store channel arrays that
 * VertexData must translate or refuse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Math/Half.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Rendering/Mesh/VertexData.h"

namespace
{
// Bit(3) is 8. Masks are built from channel indices this way, so the tests name the channels they
// select.
constexpr uint32_t Bit(int channel)
{
    return 1u << channel;
}

// The stored shape of "VertexData" with an arbitrary channel array.
struct StoredVertexData
{
    int32_t mask = 0;
    uint32_t vertexCount = 0;
    DynamicArray<ChannelInfo> channels{kMemTempAlloc};
    DynamicArray<uint8_t> bytes{kMemTempAlloc};

    // The binary stream is positional, so the order of these calls must match what VertexData
    // reads. The alignment comes last because the byte array can end at any length.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(mask, "m_CurrentChannels");
        transfer.Transfer(vertexCount, "m_VertexCount");
        transfer.Transfer(channels, "m_Channels");
        transfer.Transfer(bytes, "m_DataSize");
        transfer.Align();
    }
};

// The inner scope ends the writer's lifetime before the buffer is returned. The parameter is a
// non-const reference because one Transfer template serves reading and writing.
DynamicArray<uint8_t> Write(StoredVertexData& stored)
{
    DynamicArray<uint8_t> buffer(kMemTempAlloc);
    {
        BinaryWriteTransfer transfer(buffer, 0);
        stored.Transfer(transfer);
    }
    return buffer;
}

// Uses the same flags value, 0, as the writers here, so both sides agree on the form of the data.
void Read(VertexData& data, const DynamicArray<uint8_t>& buffer)
{
    BinaryReadTransfer transfer(buffer.Data(), buffer.Size(), 0, kMemTempAlloc);
    data.Transfer(transfer);
}

TEST(VertexDataLayoutTest, OneStreamInterleavesChannelsInIndexOrder)
{
    VertexData data;
    data.Resize(10, Bit(0) | Bit(1) | Bit(3), 0, GetSingleStreamMasks(), GetDefaultChannelFormats());
    EXPECT_EQ(data.GetChannel(0).offset, 0);
    EXPECT_EQ(data.GetChannel(1).offset, 12);
    EXPECT_EQ(data.GetChannel(3).offset, 24);
    EXPECT_EQ(data.GetStream(0).stride, 32);
    // Position 12, normal 12 and uv0 8 give a stride of 32, and ten vertices take 320 bytes.
    EXPECT_EQ(data.GetDataSize(), 320u);
    EXPECT_TRUE(data.IsBatchable());
}

// Running offsets of the present channels only (colour is 4 bytes); the
// stride comes back with or without an offset array.
TEST(VertexDataLayoutTest, ChannelOffsetsRunOverThePresentChannels)
{
    uint32_t offsets[kShaderChannelCount];
    // Absent channels must leave their entry alone, and the 0xFFFF marker shows whether they did.
    std::fill(std::begin(offsets), std::end(offsets), 0xFFFFu);
    // Position 12, colour 4 and the four-float channel 7 at 16 add up to 32.
    EXPECT_EQ(ComputeChannelOffsets(Bit(0) | Bit(2) | Bit(7), GetDefaultChannelFormats(), offsets), 32u);
    const uint32_t expected[kShaderChannelCount] = {0, 0xFFFFu, 12, 0xFFFFu, 0xFFFFu, 0xFFFFu, 0xFFFFu, 16};
    for (int c = 0; c < kShaderChannelCount; ++c)
        EXPECT_EQ(offsets[c], expected[c]) << c;
    // A null offset array is allowed when only the stride is wanted: 12 + 8 = 20.
    EXPECT_EQ(ComputeChannelOffsets(Bit(1) | Bit(3), GetDefaultChannelFormats(), nullptr), 20u);
    EXPECT_EQ(ComputeChannelOffsets(0, GetDefaultChannelFormats(), offsets), 0u);
}

TEST(VertexDataLayoutTest, SkinningSplitAlignsTheSecondStream)
{
    VertexData data;
    // The skinning masks put position and normal in stream 0, and colour and uv0 in stream 1.
    data.Resize(3, Bit(0) | Bit(1) | Bit(2) | Bit(3), 0, GetSkinningStreamMasks(), GetDefaultChannelFormats());
    EXPECT_EQ(data.GetStream(0).stride, 24);
    EXPECT_EQ(data.GetStream(0).offset, 0u);
    EXPECT_EQ(data.GetStream(1).stride, 12);
    EXPECT_EQ(data.GetStream(1).offset, 80u); // 72 rounded up to 16
    // The second stream starts at 80 and holds 3 * 12 = 36 bytes, with no padding after it: 80 +
    // 36 = 116.
    EXPECT_EQ(data.GetDataSize(), 116u);
    EXPECT_EQ(data.GetChannel(2).stream, 1);
    // Channel offsets count from the start of a vertex within its own stream, so uv0 is at 4,
    // after the colour.
    EXPECT_EQ(data.GetChannel(3).offset, 4);
}

TEST(VertexDataLayoutTest, ResizeKeepsBytesAndZeroFillsNewVertices)
{
    VertexData data;
    data.Resize(2, Bit(0), 0, GetSingleStreamMasks(), GetDefaultChannelFormats());
    const float two[6] = {1, 2, 3, 4, 5, 6};
    memcpy(data.GetDataPtr(), two, sizeof(two));
    // The mask argument adds to the channels already present, so 0 keeps position alone and only
    // the vertex count grows.
    data.Resize(4, 0, 0, GetSingleStreamMasks(), GetDefaultChannelFormats());
    // The pointer is fetched again after each Resize, so the test does not assume that the storage
    // stays in place.
    const float* p = reinterpret_cast<const float*>(data.GetDataPtr());
    // The first six floats are the two old vertices. Floats 6 to 11 belong to the two new ones and
    // must be zero.
    EXPECT_EQ(p[5], 6.0f);
    for (int i = 6; i < 12; ++i)
        EXPECT_EQ(p[i], 0.0f);

    // A changed layout copies the channels that remain.
    data.Resize(4, Bit(1), 0, GetSingleStreamMasks(), GetDefaultChannelFormats());
    EXPECT_EQ(data.GetStream(0).stride, 24);
    const float* q = reinterpret_cast<const float*>(data.GetDataPtr());
    // With normals interleaved the stride is six floats, so vertex 1 moves from float 3 to float 6
    // and its z from 5 to 8.
    EXPECT_EQ(q[6], 4.0f);
    EXPECT_EQ(q[8], 6.0f);
}

TEST(VertexDataConversionTest, FillsAndRoundings)
{
    // Float 3 to Float16 4: the fourth component gets the fill (1 for positions).
    const float source[3] = {0.5f, -2.0f, 3.0f};
    // The array starts with 9s, so a fourth component that was skipped would not pass for a fill.
    uint16_t half[4] = {9, 9, 9, 9};
    ASSERT_TRUE(ConvertChannel(kChannelFormatFloat, kChannelFormatFloat16, 1, reinterpret_cast<const uint8_t*>(source),
                               12, 3, reinterpret_cast<uint8_t*>(half), 8, 4, 1.0f));
    EXPECT_EQ(HalfToFloat(half[0]), 0.5f);
    EXPECT_EQ(HalfToFloat(half[1]), -2.0f);
    // 0x3C00 is 1.0 as a half float.
    EXPECT_EQ(half[3], 0x3C00);
    ConvertChannel(kChannelFormatFloat, kChannelFormatFloat16, 1, reinterpret_cast<const uint8_t*>(source), 12, 3,
                   reinterpret_cast<uint8_t*>(half), 8, 4, 0.0f);
    EXPECT_EQ(half[3], 0);

    const float values[3] = {1.0f, -1.0f, 0.5f};
    int8_t bytes[3];
    ConvertChannel(kChannelFormatFloat, kChannelFormatByte, 1, reinterpret_cast<const uint8_t*>(values), 12, 3,
                   reinterpret_cast<uint8_t*>(bytes), 3, 3, 0.0f);
    // Signed bytes scale by 127, so 1 and -1 map symmetrically and -1 does not become -128.
    EXPECT_EQ(bytes[0], 127);
    EXPECT_EQ(bytes[1], -127);
    uint8_t color[3];
    ConvertChannel(kChannelFormatFloat, kChannelFormatColor, 1, reinterpret_cast<const uint8_t*>(values), 12, 3, color,
                   3, 3, 0.0f);
    // 0.5 * 255 is 127.5, which must round up to 128 and not be cut to 127.
    EXPECT_EQ(color[2], 128);

    LogCapture log;
    // An unsupported pair of formats is reported by the return value and by one log message.
    EXPECT_FALSE(ConvertChannel(kChannelFormatColor, kChannelFormatByte, 1, color, 3, 3,
                                reinterpret_cast<uint8_t*>(bytes), 3, 3, 0.0f));
    EXPECT_EQ(log.Count("Unsupported conversion of vertex formats"), 1u);
}

TEST(VertexDataSerializationTest, WrittenDataReadsBackWithTheSameLayout)
{
    VertexData data;
    // Colour goes to a second stream here. Position takes 36 bytes, the next stream starts at 48,
    // and the total is 60, so the stored bytes include alignment padding.
    data.Resize(3, Bit(0) | Bit(2), 0, GetSkinningStreamMasks(), GetDefaultChannelFormats());
    for (uint32_t i = 0; i < data.GetDataSize(); ++i)
        data.GetDataPtr()[i] = static_cast<uint8_t>(i);
    DynamicArray<uint8_t> buffer(kMemTempAlloc);
    {
        BinaryWriteTransfer transfer(buffer, 0);
        data.Transfer(transfer);
    }
    VertexData read;
    Read(read, buffer);
    // This has to stop the test on failure, because the comparison below reads data.GetDataSize()
    // bytes from both blocks.
    ASSERT_EQ(read.GetDataSize(), data.GetDataSize());
    EXPECT_EQ(memcmp(read.GetChannels(), data.GetChannels(), sizeof(ChannelInfo) * kShaderChannelCount), 0);
    EXPECT_EQ(memcmp(read.GetDataPtr(), data.GetDataPtr(), data.GetDataSize()), 0);
}

TEST(VertexDataSerializationTest, OldChannelArraysAndRefusedLayouts)
{
    // Six entries: the sixth is the tangent.
    StoredVertexData six;
    six.mask = Bit(0) | Bit(7);
    six.vertexCount = 1;
    six.channels.Resize(6);
    six.channels[0] = {0, 0, kChannelFormatFloat, 3};
    // Entry 5 of the short array must come back as channel 7. Its 16 bytes follow the 12 of the
    // position, hence the 28 bytes stored.
    six.channels[5] = {0, 12, kChannelFormatFloat, 4};
    six.bytes.Resize(28);
    VertexData data;
    Read(data, Write(six));
    EXPECT_EQ(data.GetChannelMask(), Bit(0) | Bit(7));
    EXPECT_EQ(data.GetChannel(7).dimension, 4);
    EXPECT_EQ(data.GetDataSize(), 28u);

    struct Case
    {
        size_t channelCount;
        ChannelInfo first;
        uint32_t byteCount;
        const char* message;
    };
    // Each row departs from a valid one-vertex layout in one respect: seven entries, stream 4,
    // format 5, dimension 5, then 16 bytes where 12 are needed.
    const Case cases[] = {
        {7, {0, 0, 0, 3}, 12, "Unknown shader channel count"},
        {8, {4, 0, 0, 3}, 12, "Vertex data has an invalid channel layout"},
        {8, {0, 0, 5, 3}, 12, "Vertex data has an invalid channel layout"},
        {8, {0, 0, 0, 5}, 12, "Vertex data has an invalid channel layout"},
        {8, {0, 0, 0, 3}, 16, "Vertex data size does not match its layout"},
    };
    for (const Case& c : cases)
    {
        StoredVertexData stored;
        stored.mask = 1;
        stored.vertexCount = 1;
        stored.channels.Resize(c.channelCount);
        stored.channels[0] = c.first;
        stored.bytes.Resize(c.byteCount);
        LogCapture log;
        VertexData refused;
        Read(refused, Write(stored));
        // A refused layout logs its message once and leaves the object empty, with no vertices,
        // mask or data.
        EXPECT_EQ(log.Count(c.message), 1u) << c.message;
        EXPECT_EQ(refused.GetVertexCount(), 0u);
        EXPECT_EQ(refused.GetChannelMask(), 0u);
        EXPECT_EQ(refused.GetDataPtr(), nullptr);
    }
}

TEST(VertexDataSerializationTest, SwapEndiannessTouchesOnlyFloatComponents)
{
    VertexData data;
    data.Resize(1, Bit(0) | Bit(2), 0, GetSingleStreamMasks(), GetDefaultChannelFormats());
    uint8_t* p = data.GetDataPtr();
    for (int i = 0; i < 16; ++i)
        p[i] = static_cast<uint8_t>(i);
    data.SwapEndianness();
    // The three position floats are reversed in groups of four bytes. The colour, bytes 12 to 15,
    // consists of single bytes and keeps its order.
    const uint8_t expected[16] = {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 12, 13, 14, 15};
    EXPECT_EQ(memcmp(p, expected, 16), 0);
}
} // namespace
