// Shader program blobs and records, the blob decompression with its range
// checks, and the serialized shader description (plain and byte-swapped).
// Render queue texts of shader tags. A material's saved properties and tag map
// (plain and byte-swapped). The first byte picks the reader; the rest is its
// input.

#include <cstring>
#include <string>

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Rendering/Shaders/ShaderTags.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/SerializedShader.h"
#include "Runtime/Rendering/Shaders/ShaderKeywords.h"
#include "Runtime/Rendering/Shaders/ShaderPass.h"
#include "Runtime/Rendering/Shaders/ShaderProgramBlob.h"
#include "Runtime/Rendering/Shaders/SorviPropertySheet.h"

namespace
{
void ParseBlob(const uint8_t* data, size_t size)
{
    uint32_t count = 0;
    if (size >= 4)
        memcpy(&count, data, 4);
    for (uint32_t i = 0; i < count && i < 64; ++i)
    {
        const uint8_t* record = nullptr;
        size_t recordSize = 0;
        if (!GetProgramBlobRecord(data, size, i, &record, &recordSize))
            continue;
        SerializedSubProgram variant;
        ParseProgramRecord(record, recordSize, variant);
        PeekProgramRecordType(record, recordSize);
    }
}

template <class Transfer> void ReadDescription(const uint8_t* data, size_t size)
{
    SerializedShader description;
    Transfer transfer(data, size, 0, kMemShader);
    transfer.Transfer(description, "m_ParsedForm");
}

template <class Transfer> void ReadSavedProperties(const uint8_t* data, size_t size)
{
    SerializedMap<TagPair> tags;
    SorviPropertySheet sheet;
    Transfer transfer(data, size, 0, kMemShader);
    transfer.Transfer(tags, "stringTagMap");
    transfer.Transfer(sheet, "m_SavedProperties");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Ready = []
    {
        CreatePropertyNameRegistry();
        InitShaderTags();
        return true;
    }();
    (void)s_Ready;
    if (size == 0)
        return 0;
    // Each input starts from the built-in keywords only.
    DestroyKeywordRegistry();
    CreateKeywordRegistry();
    const uint8_t mode = data[0] % 8;
    ++data;
    --size;
    switch (mode)
    {
    case 0:
        ParseBlob(data, size);
        break;
    case 1:
    {
        SerializedSubProgram variant;
        ParseProgramRecord(data, size, variant);
        break;
    }
    case 2:
        ReadDescription<BinaryReadTransfer>(data, size);
        break;
    case 3:
        ReadDescription<SwappedBinaryReadTransfer>(data, size);
        break;
    case 6:
        ReadSavedProperties<BinaryReadTransfer>(data, size);
        break;
    case 7:
        ReadSavedProperties<SwappedBinaryReadTransfer>(data, size);
        break;
    case 5:
    {
        const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
        int32_t queue = 0;
        ParseRenderQueue(text.c_str(), &queue);
        break;
    }
    default:
    {
        // Offset, compressed and decompressed sizes, then the compressed bytes.
        if (size < 12)
            return 0;
        uint32_t words[3];
        memcpy(words, data, 12);
        DynamicArray<uint8_t> blob(kMemShader);
        if (DecompressProgramBlob(data + 12, size - 12, words[0], words[1], words[2] & 0xFFFFF, blob))
            ParseBlob(blob.Data(), blob.Size());
        break;
    }
    }
    return 0;
}
