/*
 * Feeds packed shader parameter lists to WriteD3D12ValueList and checks which bytes reach the
 * constant buffer. ListStream builds the list, Parameter describes the destination of each entry,
 * and Written measures how far the buffer was changed from its fill byte. The tests also compare
 * the read pointer with the stream size, since the reader has to consume a whole list even when it
 * writes nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12ConstantBufferWrites.h"

namespace
{
// A packed value list: entries of {index, count} with their floats, then the end.
class ListStream
{
public:
    ListStream& Entry(int16_t index, uint16_t count, std::vector<float> values)
    {
        // The index takes the low 16 bits and the count the high 16, so index 3 with count 1 is
        // 0x00010003. Going through uint16_t keeps a negative index from spreading its sign into
        // the count.
        Word(uint32_t(uint16_t(index)) | uint32_t(count) << 16);
        for (float v : values)
        {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            Word(bits);
        }
        return *this;
    }
    // The returned pointer leads into m_Bytes, so it is valid only while the stream lives and
    // nothing more is appended.
    const uint8_t* End()
    {
        Word(0xFFFFFFFFu);
        return m_Bytes.data();
    }
    size_t Size() const { return m_Bytes.size(); }

private:
    void Word(uint32_t w)
    {
        const size_t at = m_Bytes.size();
        m_Bytes.resize(at + 4);
        std::memcpy(m_Bytes.data() + at, &w, 4);
    }
    std::vector<uint8_t> m_Bytes;
};

ValueParameter Parameter(int32_t offset, uint8_t columns, bool matrix = false, int32_t type = 0)
{
    ValueParameter p = {};
    p.index = offset;
    p.colCount = columns;
    p.rowCount = matrix ? 4 : 1;
    p.flags = matrix ? 1 : 0;
    p.type = type;
    return p;
}

// The bytes of a buffer that are not the fill byte.
size_t Written(const std::vector<uint8_t>& buffer)
{
    // The result is one past the last changed byte, so untouched gaps before it are included.
    size_t last = 0;
    for (size_t i = 0; i < buffer.size(); ++i)
        if (buffer[i] != 0xCD)
            last = i + 1;
    return last;
}
} // namespace

TEST(D3D12ConstantBufferWriteTest, EachKindWritesItsBytes)
{
    ValueParameterList list;
    list.values.PushBack(Parameter(0, 3));           // a vector array
    list.values.PushBack(Parameter(0, 2, false, 1)); // an integer vector
    list.values.PushBack(Parameter(0, 1));           // a scalar array
    list.values.PushBack(Parameter(0, 4, true));     // a matrix
    struct WriteCase
    {
        const char* what;
        int16_t index;
        uint16_t count;
        size_t bytes;
    };
    // Array elements start 16 bytes apart and the last is not padded: three vectors of 3 columns
    // end at 2 * 16 + 12 = 44, two scalars at 16 + 4 = 20.
    const WriteCase cases[] = {{"3 vectors of 3 columns", 0, 3, 44},
                               {"integer vector", 1, 1, 8},
                               {"2 scalars", 2, 2, 20},
                               {"matrix", 3, 1, 64}};
    for (const WriteCase& c : cases)
    {
        // The list carries four floats per vector whatever its column count, sixteen per matrix
        // and one per scalar.
        std::vector<float> values(size_t(c.count) * (c.index == 3 ? 16 : c.index == 2 ? 1 : 4), 2.9f);
        values[1] = -2.9f;
        ListStream stream;
        const uint8_t* at = stream.Entry(c.index, c.count, values).End();
        const uint8_t* begin = at;
        std::vector<uint8_t> buffer(128, 0xCD);
        D3D12ConstantBufferTarget target;
        target.data = buffer.data();
        target.size = 128;
        WriteD3D12ValueList(list, at, &target);
        // The writer advances at past the end marker, so the distance covers the entire stream.
        EXPECT_EQ(size_t(at - begin), stream.Size()) << c.what;
        EXPECT_EQ(Written(buffer), c.bytes) << c.what;
        EXPECT_TRUE(target.dirty);
        if (c.index == 1)
        {
            int32_t words[2];
            std::memcpy(words, buffer.data(), 8);
            // Conversion to integer truncates toward zero: rounding would give 3 and -3.
            EXPECT_EQ(words[0], 2);
            EXPECT_EQ(words[1], -2);
        }
    }
}

TEST(D3D12ConstantBufferWriteTest, AWritePastTheRegisteredSizeIsSkippedAndLoggedOnce)
{
    ValueParameterList list;
    // Four columns at offset 24 would end at byte 40 of a 32-byte buffer, while the second
    // parameter fits.
    list.values.PushBack(Parameter(24, 4));
    list.values.PushBack(Parameter(0, 4));
    std::vector<uint8_t> buffer(32, 0xCD);
    D3D12ConstantBufferTarget target;
    target.data = buffer.data();
    target.size = 32;
    target.nameId = 7;
    LogCapture log;
    for (int pass = 0; pass < 2; ++pass)
    {
        ListStream stream;
        const uint8_t* at = stream.Entry(0, 1, {1, 2, 3, 4}).Entry(1, 1, {5, 6, 7, 8}).End();
        WriteD3D12ValueList(list, at, &target);
    }
    EXPECT_EQ(log.Count("d3d12: shader parameter write past the end of constant buffer 7"), 1u);
    float first;
    std::memcpy(&first, buffer.data(), 4);
    EXPECT_EQ(first, 5.0f);
    // The rejected vector leaves no partial write: bytes 24 to 31 would have fitted but keep the
    // fill value.
    EXPECT_EQ(Written(buffer), 16u);
}

TEST(D3D12ConstantBufferWriteTest, AListWithoutItsBufferIsReadAndDropped)
{
    ValueParameterList list;
    list.values.PushBack(Parameter(0, 4, true));
    ListStream stream;
    // Index 5 has no parameter in the one-element list, yet its four floats must still be skipped
    // to find the end marker.
    const uint8_t* at = stream.Entry(0, 2, std::vector<float>(32, 1.0f)).Entry(5, 1, {0, 0, 0, 0}).End();
    const uint8_t* begin = at;
    WriteD3D12ValueList(list, at, nullptr);
    EXPECT_EQ(size_t(at - begin), stream.Size());
}
