/*
 * Takes shader variants out of a compressed program blob. DecompressProgramBlob unpacks a block,
 * GetProgramBlobRecord finds one record through the offset table, and ParseProgramRecord reads
 * that record front to back into a SerializedSubProgram. The fields carry no tags, so the reads
 * must follow the stored order exactly: keywords, code, vertex inputs, constant buffers, bindings.
 * Reads go through RecordReader, which fails instead of passing the end, and a failure travels up
 * as false.
 */
#include "Runtime/Rendering/Shaders/ShaderProgramBlob.h"

#include <cstring>

#include "Runtime/Foundation/Utilities/Compression.h"
#include "Runtime/Rendering/Shaders/SerializedShader.h"

namespace
{
// Bounded little-endian reading of a record.
class RecordReader
{
public:
    // The data is borrowed, not copied. m_Position must never exceed m_Size, since the remaining
    // size is an unsigned subtraction that would wrap to a huge number.
    RecordReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    // Built byte by byte, so neither alignment nor the host's byte order matters: 32 4F 04 0C
    // reads as 0x0C044F32. On failure the position and the value stay unchanged.
    bool U32(uint32_t& value)
    {
        if (m_Size - m_Position < 4)
            return false;
        value = uint32_t(m_Data[m_Position]) | uint32_t(m_Data[m_Position + 1]) << 8 |
                uint32_t(m_Data[m_Position + 2]) << 16 | uint32_t(m_Data[m_Position + 3]) << 24;
        m_Position += 4;
        return true;
    }
    bool I32(int32_t& value)
    {
        uint32_t word;
        if (!U32(word))
            return false;
        value = static_cast<int32_t>(word);
        return true;
    }
    // A byte count, the bytes, padding to a multiple of 4.
    bool Bytes(const uint8_t** bytes, uint32_t* count)
    {
        uint32_t length;
        if (!U32(length) || length > m_Size - m_Position)
            return false;
        *bytes = m_Data + m_Position;
        *count = length;
        // 5 bytes advance the position by 8. Padding may be absent after the last field, so the
        // position stops at the end instead of passing it.
        const size_t padded = (size_t(length) + 3) & ~size_t(3);
        m_Position = padded <= m_Size - m_Position ? m_Position + padded : m_Size;
        return true;
    }
    bool Text(String& text)
    {
        const uint8_t* bytes;
        uint32_t count;
        if (!Bytes(&bytes, &count))
            return false;
        text.Assign(reinterpret_cast<const char*>(bytes), count);
        return true;
    }
    // Does not check the position, so a caller must first prove that it lies within the data.
    void Seek(size_t position) { m_Position = position; }
    size_t Remaining() const { return m_Size - m_Position; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

// Reads the whole entry before appending, so a short record never leaves half a parameter in a
// list. Of the two dimensions a matrix keeps the rows and a vector the columns.
bool ReadParameter(RecordReader& reader, TransferVector<VectorParameter>& vectors,
                   TransferVector<MatrixParameter>& matrices)
{
    String name(kMemShader);
    int32_t type, rows, columns, isMatrix, arraySize, index;
    if (!reader.Text(name) || !reader.I32(type) || !reader.I32(rows) || !reader.I32(columns) || !reader.I32(isMatrix) ||
        !reader.I32(arraySize) || !reader.I32(index))
        return false;
    if (isMatrix != 0)
    {
        MatrixParameter p;
        p.m_Name = name;
        p.m_Index = index;
        p.m_ArraySize = arraySize;
        p.m_Type = static_cast<int8_t>(type);
        p.m_RowCount = static_cast<int8_t>(rows);
        matrices.push_back(p);
    }
    else
    {
        VectorParameter p;
        p.m_Name = name;
        p.m_Index = index;
        p.m_ArraySize = arraySize;
        p.m_Type = static_cast<int8_t>(type);
        p.m_Dim = static_cast<int8_t>(columns);
        vectors.push_back(p);
    }
    return true;
}

// Neither count is checked up front. A parameter takes at least 28 bytes, a name length and six
// words, so an inflated count soon fails on a missing read.
bool ReadConstantBuffers(RecordReader& reader, SerializedSubProgram& variant)
{
    uint32_t count;
    if (!reader.U32(count))
        return false;
    for (uint32_t group = 0; group < count; ++group)
    {
        String name(kMemShader);
        uint32_t size, parameters;
        if (!reader.Text(name) || !reader.U32(size) || !reader.U32(parameters))
            return false;
        // Group 0 holds the loose parameters.
        ConstantBuffer* buffer = nullptr;
        if (group != 0)
        {
            variant.m_ConstantBuffers.emplace_back();
            // Good for this group only: the next emplace_back may move the elements.
            buffer = &variant.m_ConstantBuffers.back();
            buffer->m_Name = name;
            buffer->m_Size = static_cast<int32_t>(size);
        }
        for (uint32_t i = 0; i < parameters; ++i)
        {
            const bool read = buffer != nullptr ? ReadParameter(reader, buffer->m_VectorParams, buffer->m_MatrixParams)
                                                : ReadParameter(reader, variant.m_VectorParams, variant.m_MatrixParams);
            if (!read)
                return false;
        }
    }
    return true;
}

bool ReadBindings(RecordReader& reader, SerializedSubProgram& variant)
{
    uint32_t count;
    if (!reader.U32(count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        String name(kMemShader);
        int32_t kind, index;
        uint32_t extra;
        if (!reader.Text(name) || !reader.I32(kind) || !reader.I32(index) || !reader.U32(extra))
            return false;
        switch (kind)
        {
        case 0:
        {
            TextureParameter p;
            p.m_Name = name;
            p.m_Index = index;
            // The low byte is the dimension and the upper 24 bits the sampler: 0x00000302 gives
            // sampler 3, dimension 2. Upper bits all set, as in 0xFFFFFF02, mean no sampler and
            // give -1.
            p.m_SamplerIndex = extra >= 0xFFFFFF00u ? -1 : static_cast<int32_t>(extra >> 8);
            p.m_Dim = static_cast<int8_t>(extra & 0xFF);
            variant.m_TextureParams.push_back(p);
            break;
        }
        case 1:
        case 2:
        {
            BufferBinding p;
            p.m_Name = name;
            p.m_Index = index;
            (kind == 1 ? variant.m_ConstantBufferBindings : variant.m_BufferParams).push_back(p);
            break;
        }
        case 3:
        {
            UAVParameter p;
            p.m_Name = name;
            p.m_Index = index;
            p.m_OriginalIndex = static_cast<int32_t>(extra);
            variant.m_UAVParams.push_back(p);
            break;
        }
        // An unknown kind is dropped without failing; its fields are already read, so the next
        // binding starts at the right place.
        default:
            break;
        }
    }
    return true;
}
} // namespace

bool GetProgramBlobRecord(const uint8_t* blob, size_t blobSize, uint32_t index, const uint8_t** record,
                          size_t* recordSize)
{
    RecordReader reader(blob, blobSize);
    uint32_t count, offset, length;
    if (blob == nullptr || !reader.U32(count) || index >= count)
        return false;
    // The table itself must lie in the blob.
    if ((uint64_t(count) * 8 + 4) > blobSize)
        return false;
    // Entries are 8 bytes after the 4-byte count, so index 2 starts at byte 20. The table check
    // above keeps this in range; it multiplies in 64 bits because a count of 0x20000000 times 8
    // would wrap to 0 in 32.
    reader.Seek(4 + size_t(index) * 8);
    if (!reader.U32(offset) || !reader.U32(length))
        return false;
    // The offset is tested first so that the subtraction cannot wrap. A length of 0 passes here,
    // but ParseProgramRecord refuses it.
    if (offset > blobSize || length > blobSize - offset)
        return false;
    *record = blob + offset;
    *recordSize = length;
    return true;
}

// An answer of 0 can also mean a valid record whose type word is 0.
uint32_t PeekProgramRecordType(const uint8_t* record, size_t size)
{
    RecordReader reader(record, size);
    uint32_t magic, type;
    if (record == nullptr || !reader.U32(magic) || magic != kProgramRecordMagic || !reader.U32(type))
        return 0;
    return type;
}

// Lists are appended to and the source map is OR-ed in, so the variant should start empty; parsing
// into it twice would double its parameters.
bool ParseProgramRecord(const uint8_t* record, size_t size, SerializedSubProgram& variant)
{
    if (record == nullptr || size < 28)
        return false;
    RecordReader reader(record, size);
    uint32_t magic, type;
    if (!reader.U32(magic) || magic != kProgramRecordMagic || !reader.U32(type))
        return false;
    variant.m_GpuProgramType = static_cast<int8_t>(type);
    // Bytes 8 to 23 are skipped. The keyword count at 24 ends at byte 28, hence the minimum size
    // above.
    reader.Seek(24);
    uint32_t keywords;
    if (!reader.U32(keywords))
        return false;
    for (uint32_t i = 0; i < keywords; ++i)
    {
        String name(kMemShader);
        if (!reader.Text(name))
            return false;
        variant.m_Keywords.Set(KeywordRegistry::GetOrCreate(name.CStr()));
    }
    const uint8_t* code;
    uint32_t codeSize;
    if (!reader.Bytes(&code, &codeSize) || !variant.m_Code.Assign(code, codeSize))
        return false;
    uint32_t sourceMap, bindings;
    if (!reader.U32(sourceMap) || !reader.U32(bindings) || bindings > reader.Remaining() / 8)
        return false;
    variant.m_Channels.m_SourceMap |= static_cast<int32_t>(sourceMap);
    // The bound above, at most 2 pairs for 20 remaining bytes, means these reads cannot fail, so
    // their results are not tested.
    for (uint32_t i = 0; i < bindings; ++i)
    {
        uint32_t source = 0, target = 0;
        reader.U32(source);
        reader.U32(target);
        variant.m_Channels.Bind(static_cast<int>(source), static_cast<int>(target));
    }
    return ReadConstantBuffers(reader, variant) && ReadBindings(reader, variant);
}

bool DecompressProgramBlob(const uint8_t* compressed, size_t compressedTotal, uint32_t offset, uint32_t compressedSize,
                           uint32_t decompressedSize, DynamicArray<uint8_t>& output)
{
    output.Clear();
    // The offset is checked before it is subtracted. Of 100 bytes, offset 90 allows a size of 10
    // but not 11.
    if (compressed == nullptr || offset >= compressedTotal || compressedSize == 0 || decompressedSize == 0 ||
        compressedSize > compressedTotal - offset || decompressedSize >= 0x7FFFFFFFu)
        return false;
    Decompressor* decompressor = CreateDecompressor(kCompressionLz4HC, kMemShader);
    if (decompressor == nullptr || !output.Resize(decompressedSize))
    {
        DestroyDecompressor(decompressor);
        return false;
    }
    size_t sourceSize = compressedSize;
    size_t destinationSize = decompressedSize;
    const bool decoded = decompressor->Decompress(compressed + offset, &sourceSize, output.Data(), &destinationSize);
    DestroyDecompressor(decompressor);
    // A block that decodes to fewer bytes than announced counts as a failure, and the partial
    // output is freed.
    if (!decoded || destinationSize != decompressedSize)
    {
        output.ClearDealloc();
        return false;
    }
    return true;
}
