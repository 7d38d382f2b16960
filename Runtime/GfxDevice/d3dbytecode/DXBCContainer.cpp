/*
 * Builds and parses DXBC containers in memory. Writing lays down the header, the offset table and
 * the chunks, then patches in the total size and last the checksum. Reading copies no chunk bytes:
 * the results point into the caller's buffer, which must outlive them. A program blob is read
 * through the same container checks, and none of the readers verifies the checksum on its own.
 */
#include "Runtime/GfxDevice/d3dbytecode/DXBCContainer.h"

#include <cstring>

#include "Runtime/Foundation/Utilities/LoadLittleEndian.h"
#include "Runtime/Foundation/Hashing/MD5.h"

namespace
{
void StoreLE32(uint8_t* to, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        to[i] = static_cast<uint8_t>(value >> (8 * i));
}

void AppendLE32(std::vector<uint8_t>& bytes, uint32_t value)
{
    const size_t at = bytes.size();
    bytes.resize(at + 4);
    StoreLE32(bytes.data() + at, value);
}
} // namespace

void ComputeDXBCChecksum(const uint8_t* container, size_t size, uint32_t digest[4])
{
    const uint8_t* data = container + kDXBCChecksumStart;
    const size_t length = size > kDXBCChecksumStart ? size - kDXBCChecksumStart : 0;
    uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const size_t whole = length & ~size_t(63);
    for (size_t at = 0; at < whole; at += 64)
        Md5Transform(state, data + at);
    const size_t rest = length - whole;
    const uint32_t bits = static_cast<uint32_t>(length * 8);
    uint8_t block[64] = {};
    // A tail of up to 55 bytes shares the final block with both length words and the end mark: 4 +
    // 55 + 1 + 4 = 64. From 56 on it would run into the last word.
    if (rest >= 56)
    {
        // The tail and its end mark fill one block; the lengths go in one more.
        std::memcpy(block, data + whole, rest);
        block[rest] = 0x80;
        Md5Transform(state, block);
        // Without the clearing, tail bytes would remain between the two length words.
        std::memset(block, 0, sizeof(block));
    }
    else
    {
        std::memcpy(block + 4, data + whole, rest);
        block[4 + rest] = 0x80;
    }
    StoreLE32(block, bits);
    StoreLE32(block + 60, (bits >> 2) | 1);
    Md5Transform(state, block);
    for (int i = 0; i < 4; ++i)
        digest[i] = state[i];
}

std::vector<uint8_t> WriteDXBCContainer(const DXBCChunk* chunks, size_t count)
{
    std::vector<uint8_t> bytes;
    AppendLE32(bytes, kDXBCMagic);
    bytes.resize(kDXBCChecksumStart);
    AppendLE32(bytes, 1);
    AppendLE32(bytes, 0);
    AppendLE32(bytes, static_cast<uint32_t>(count));
    // Offsets count from the container's start, and each chunk adds 8 bytes for its FourCC and
    // size. With two chunks, the first of 12 bytes, the offsets are 32 + 8 = 40 and 40 + 8 + 12 =
    // 60.
    uint32_t offset = static_cast<uint32_t>(kDXBCHeaderSize + 4 * count);
    for (size_t i = 0; i < count; ++i)
    {
        AppendLE32(bytes, offset);
        offset += 8 + chunks[i].size;
    }
    for (size_t i = 0; i < count; ++i)
    {
        AppendLE32(bytes, chunks[i].fourCC);
        AppendLE32(bytes, chunks[i].size);
        bytes.insert(bytes.end(), chunks[i].data, chunks[i].data + chunks[i].size);
    }
    // The size lies at byte 24, inside the range the checksum covers, so it must be stored before
    // the digest is computed. The digest goes to bytes 4 to 19, outside that range, so storing it
    // changes nothing it covers.
    StoreLE32(bytes.data() + 24, static_cast<uint32_t>(bytes.size()));
    uint32_t digest[4];
    ComputeDXBCChecksum(bytes.data(), bytes.size(), digest);
    for (int i = 0; i < 4; ++i)
        StoreLE32(bytes.data() + 4 + 4 * i, digest[i]);
    return bytes;
}

bool ReadDXBCContainer(const uint8_t* data, size_t size, std::vector<DXBCChunk>& chunks)
{
    chunks.clear();
    if (data == nullptr || size < kDXBCHeaderSize || LoadLE32(data) != kDXBCMagic || LoadLE32(data + 20) != 1 ||
        LoadLE32(data + 24) != size)
        return false;
    const uint32_t count = LoadLE32(data + 28);
    // Dividing the room avoids overflow for a huge count, and proves that the whole offset table
    // can be read: 40 bytes allow at most two entries.
    if (count > (size - kDXBCHeaderSize) / 4)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t offset = LoadLE32(data + kDXBCHeaderSize + 4 * i);
        // The order matters: the subtractions are unsigned and would wrap if the offset were past
        // the end, and the chunk's size is read only once its 8-byte head is known to fit.
        if (offset < kDXBCHeaderSize + 4 * size_t(count) || offset > size || size - offset < 8 ||
            LoadLE32(data + offset + 4) > size - offset - 8)
        {
            chunks.clear();
            return false;
        }
        chunks.push_back({LoadLE32(data + offset), data + offset + 8, LoadLE32(data + offset + 4)});
    }
    return true;
}

bool DXBCChecksumMatches(const uint8_t* data, size_t size)
{
    if (data == nullptr || size < kDXBCHeaderSize)
        return false;
    uint32_t digest[4];
    ComputeDXBCChecksum(data, size, digest);
    for (int i = 0; i < 4; ++i)
        if (LoadLE32(data + 4 + 4 * i) != digest[i])
            return false;
    return true;
}

bool ReadDXBCProgramBlob(const uint8_t* blob, size_t size, DXBCProgramBlob& out)
{
    out = {};
    if (blob == nullptr || size < kDXBCProgramBlobHeadSize || blob[0] != 1)
        return false;
    const uint8_t* container = blob + kDXBCProgramBlobHeadSize;
    const size_t room = size - kDXBCProgramBlobHeadSize;
    // Too little room gives 0, which ReadDXBCContainer refuses as shorter than a header.
    const size_t total = room >= kDXBCHeaderSize ? LoadLE32(container + 24) : 0;
    std::vector<DXBCChunk> chunks;
    if (total > room || !ReadDXBCContainer(container, total, chunks))
        return false;
    std::memcpy(out.counts, blob + 1, sizeof(out.counts));
    out.container = container;
    out.containerSize = total;
    return true;
}

// The result points into the vector, so it is valid only until the vector changes or goes away.
const DXBCChunk* FindDXBCChunk(const std::vector<DXBCChunk>& chunks, uint32_t fourCC)
{
    for (const DXBCChunk& chunk : chunks)
        if (chunk.fourCC == fourCC)
            return &chunk;
    return nullptr;
}
