// The Direct3D 11 device's constant-buffer records: keys, value writes into
// the CPU copies, and the upload and binding of dirty records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11ConstantBuffers.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/Tests/D3D11TestSupport.h"

namespace
{
// A packed value list: entries of (parameter index, count) and their words,
// then the end marker.
struct Stream
{
    // Words are appended in the machine's byte order, which the reader under test takes them in.
    std::vector<uint8_t> bytes;
    // The count goes in the high 16 bits and the parameter's list index in the low 16: Header(0,
    // 3) is 0x00030000 and Header(2, 1) is 0x00010002.
    void Header(uint32_t index, uint32_t count) { Word((count << 16) | index); }
    void Word(uint32_t word)
    {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&word);
        bytes.insert(bytes.end(), b, b + 4);
    }
    void Float(float value)
    {
        uint32_t word;
        memcpy(&word, &value, 4);
        Word(word);
    }
    // Read as a header, this word has index 0xFFFF and count 0, so an entry with at least one
    // value cannot be mistaken for it.
    void End() { Word(0xFFFFu); }
};

// The offset is in bytes. In the tests below type 0 holds floats and type 1 integers. Streams
// address a parameter by its position in the list, so the order of the PushBack calls matters.
ValueParameter Parameter(int32_t offset, int32_t type, uint8_t rows, uint8_t columns, uint8_t flags = 0)
{
    return {1, offset, 0, type, rows, columns, flags};
}

// Copies the bytes out, so the offset need not be aligned for a float. The caller keeps offset + 4
// within the record's data.
float FloatAt(const D3D11ConstantBuffer& record, size_t offset)
{
    float value;
    memcpy(&value, record.data.data() + offset, 4);
    return value;
}
} // namespace

TEST(D3D11ConstantBufferTest, OneNameOfTwoSizesIsTwoRecords)
{
    // No device is given: this test reaches just the lookup and the CPU copy, and never uploads.
    D3D11ConstantBufferSet set(nullptr);
    D3D11ConstantBuffer* small = set.Get(7, 64, nullptr);
    D3D11ConstantBuffer* large = set.Get(7, 128, nullptr);
    EXPECT_NE(small, large);
    EXPECT_EQ(set.Get(7, 64, nullptr), small);
    EXPECT_EQ(set.Find(D3D11ConstantBufferKey(7, 128)), large);
    EXPECT_EQ(set.GetCount(), 2u);
    EXPECT_EQ(small->size, 64);
    EXPECT_EQ(large->data.size(), 128u);
    // A new record starts dirty and unbound; data given later is copied in.
    EXPECT_TRUE(small->dirty);
    // A slot of -1 means the record is not bound to that stage.
    EXPECT_EQ(small->bindSlot[1], -1);
    // Cleared by hand, since no upload runs here to do it; otherwise the next check could not tell
    // that Get set it again.
    small->dirty = false;
    std::vector<uint8_t> bytes(64, 9);
    // The same name and size find the existing record, so `small` stays valid and its contents are
    // replaced.
    set.Get(7, 64, bytes.data());
    EXPECT_TRUE(small->dirty);
    EXPECT_EQ(small->data, bytes);
}

TEST(D3D11ConstantBufferTest, ValuesLandAtTheirOffsetsAndOnlyChangesMarkDirty)
{
    ValueParameterList list;
    list.values.PushBack(Parameter(0, 0, 1, 1));     // float[3] at 0
    list.values.PushBack(Parameter(48, 1, 1, 2));    // int2 at 48
    list.values.PushBack(Parameter(64, 0, 4, 4, 1)); // float4x4 at 64
    D3D11ConstantBuffer record;
    record.size = 128;
    record.data.assign(128, 0);
    record.dirty = false;
    Stream s;
    // Three elements under one header. They are packed tightly in the stream but land 16 bytes
    // apart, at 0, 16 and 32, as constant-buffer array elements do.
    s.Header(0, 3);
    s.Float(1.0f);
    s.Float(2.0f);
    s.Float(3.0f);
    s.Header(1, 1);
    // Integers travel as floats and are truncated toward zero: 5.75 becomes 5 and -2.5 becomes -2.
    // An int2 still takes four words, so the two zeros must be there or the next header would be
    // read from the wrong place.
    s.Float(5.75f);
    s.Float(-2.5f);
    s.Float(0.0f);
    s.Float(0.0f);
    s.Header(2, 1);
    // Sixteen words for the matrix; the last one lands at 64 + 15 * 4 = 124, the final word of the
    // 128-byte record.
    for (int i = 0; i < 16; ++i)
        s.Float(float(i));
    s.End();
    // A word beyond the end marker, so that the returned pointer can be seen to stop right behind
    // the marker, 4 bytes before the end of the stream.
    s.Word(0xabcd);
    const uint8_t* after = WriteD3D11ConstantValues(s.bytes.data(), list, &record);
    EXPECT_EQ(after, s.bytes.data() + s.bytes.size() - 4);
    EXPECT_TRUE(record.dirty);
    EXPECT_FLOAT_EQ(FloatAt(record, 0), 1.0f);
    EXPECT_FLOAT_EQ(FloatAt(record, 16), 2.0f);
    EXPECT_FLOAT_EQ(FloatAt(record, 32), 3.0f);
    // The gap between array elements 0 and 1 keeps its zero.
    EXPECT_FLOAT_EQ(FloatAt(record, 4), 0.0f);
    int32_t ints[2];
    memcpy(ints, record.data.data() + 48, 8);
    EXPECT_EQ(ints[0], 5);
    EXPECT_EQ(ints[1], -2);
    EXPECT_FLOAT_EQ(FloatAt(record, 64 + 15 * 4), 15.0f);

    // The same values again change nothing.
    record.dirty = false;
    WriteD3D11ConstantValues(s.bytes.data(), list, &record);
    EXPECT_FALSE(record.dirty);
    // Without a record the list is read and dropped.
    EXPECT_EQ(WriteD3D11ConstantValues(s.bytes.data(), list, nullptr), after);
}

TEST(D3D11ConstantBufferTest, AWritePastTheSizeIsSkippedAndLoggedOnce)
{
    ValueParameterList list;
    list.values.PushBack(Parameter(56, 0, 1, 4)); // a float4 whose end passes 64
    list.values.PushBack(Parameter(0, 0, 1, 1));
    D3D11ConstantBuffer record;
    record.size = 64;
    record.data.assign(64, 0);
    record.dirty = false;
    Stream s;
    s.Header(0, 1);
    for (int i = 0; i < 4; ++i)
        s.Float(7.0f);
    // This entry follows the skipped one. It lands properly only if the four words of the skipped
    // value are still consumed.
    s.Header(1, 1);
    s.Float(4.0f);
    s.End();
    LogCapture log;
    // Written twice with the same bad entry, to show that the second write adds no further
    // message.
    WriteD3D11ConstantValues(s.bytes.data(), list, &record);
    WriteD3D11ConstantValues(s.bytes.data(), list, &record);
    size_t logged = 0;
    for (const std::string& m : log.Messages())
        logged += m.find("past the end of constant buffer") != std::string::npos ? 1 : 0;
    EXPECT_EQ(logged, 1u);
    // The value would cover bytes 56 to 71 of a 64-byte record. It is dropped as a whole, so even
    // the part that would fit stays zero.
    EXPECT_FLOAT_EQ(FloatAt(record, 56), 0.0f);
    EXPECT_FLOAT_EQ(FloatAt(record, 0), 4.0f);
}

// Records on a layer device: a dirty record is uploaded once and bound to
// the stages whose slots it holds.
TEST(D3D11ConstantBufferChild, DISABLED_Upload)
{
    D3D11ChildLayerDevice child;
    ID3D11Device* device = child.device;
    ID3D11DeviceContext* context = child.context;
    ASSERT_NE(device, nullptr);
    {
        // The set lives in an inner block so that it is destroyed before the device that `child`
        // holds.
        D3D11ConstantBufferSet set(device);
        const float values[4] = {1.0f, 2.0f, 3.0f, 4.0f};
        D3D11ConstantBuffer* record = set.Get(3, 16, values);
        // Slot 1 of stage 2; the bit for the same stage is set in the mask below, so the two must
        // be changed together.
        record->bindSlot[2] = 1;
        record->stageMask = 1 << 2;
        set.UploadAndBind(context, {record}, 2, false);
        ReportGLChildValue("clean", record->dirty ? 0 : 1);
        // CopyResource needs equal sizes, hence the same 16 bytes as the record.
        const D3D11_BUFFER_DESC stagingDesc = {16, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
        ID3D11Buffer* staging = nullptr;
        device->CreateBuffer(&stagingDesc, nullptr, &staging);
        context->CopyResource(staging, record->buffer);
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        std::string read;
        if (SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped)))
        {
            for (int i = 0; i < 4; ++i)
                read += std::to_string(static_cast<int>(static_cast<const float*>(mapped.pData)[i]));
            context->Unmap(staging, 0);
        }
        ReportGLChildValue("uploaded", read);
        staging->Release();
        // Drops the context's binding of the record's buffer before the set goes out of scope.
        context->ClearState();
    }
}

TEST(D3D11ConstantBufferTest, DirtyRecordsAreUploadedToTheirLayerBuffers)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    // The prefix DISABLED_ keeps the child test out of ordinary runs; it is run by name in a
    // process of its own.
    const GLChildResult r = RunGLChildTest("D3D11ConstantBufferChild.DISABLED_Upload", D3D12Environment("constants"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    EXPECT_EQ(r.Get("clean"), "1");
    EXPECT_EQ(r.Get("uploaded"), "1234");
    EXPECT_EQ(r.Get("lastRelease"), "0");
}
