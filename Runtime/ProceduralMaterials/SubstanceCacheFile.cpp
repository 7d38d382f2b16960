// The cache file's format: reading and writing one output's file.

#include <lz4.h>

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/ProceduralMaterials/SubstanceCache.h"
#include "Runtime/Shell/Caching/Cache.h"
#include "Runtime/Shell/Caching/CachingManager.h"

namespace
{
constexpr uint32_t kCacheMagic = 0xF0000D01u;
// The fields add up to 4 + 2 + 2 + 1 + 1 + 1 + 1 + 4 + 4 = 20 bytes. The type is long to compare
// directly with ftell.
constexpr long kHeaderSize = 20;

// Assembling the word byte by byte keeps the file little-endian on any host: the bytes 01 0D 00 F0
// give 0xF0000D01.
uint32_t ReadWord(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutWord(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(value >> (8 * i));
}

// Measures the file by seeking to its end, then reads from the start, so it can be called
// repeatedly on one open file. On success the position is at byte 20, where the compressed block
// begins.
bool ReadHeader(FILE* file, uint8_t header[kHeaderSize], long& length)
{
    if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0)
        return false;
    length = std::ftell(file);
    return length >= kHeaderSize && std::fseek(file, 0, SEEK_SET) == 0 &&
           std::fread(header, 1, kHeaderSize, file) == size_t(kHeaderSize);
}

} // namespace

// Returns null when memory runs out, after logging, so callers must test the result. The label
// must match the one in FreeSubstanceOutputPixels.
void* AllocateSubstanceOutputPixels(size_t size)
{
    void* memory = LabelAlloc(size, 16, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        ErrorString(FormatString("Could not allocate %d bytes in OnMalloc (SubstanceSystem)", int(size)));
    return memory;
}

void FreeSubstanceOutputPixels(void* pixels)
{
    if (pixels != nullptr)
        LabelFree(pixels, kMemSubstance);
}

bool IsValidSubstanceCacheFile(FILE* file)
{
    uint8_t header[kHeaderSize];
    long length = 0;
    if (!ReadHeader(file, header, length))
        return false;
    const uint32_t compressed = ReadWord(header + 12);
    // The sum is made in 64 bits, since a block size near 0xFFFFFFFF plus 20 would wrap in 32
    // bits. A block of 1024 bytes needs a file of exactly 1044.
    return ReadWord(header) == kCacheMagic && compressed > 0 && uint64_t(compressed) + kHeaderSize == uint64_t(length);
}

// Replaces image only after everything has succeeded; on failure it keeps its old pixels. The
// magic is not tested here, so callers run IsValidSubstanceCacheFile first.
bool ReadSubstanceCacheData(FILE* file, uint32_t expectedBytes, SubstanceOutputImage& image)
{
    uint8_t header[kHeaderSize];
    long length = 0;
    if (!ReadHeader(file, header, length))
        return false;
    const uint32_t compressed = ReadWord(header + 12), uncompressed = ReadWord(header + 16);
    // LZ4 takes its sizes as int, hence the INT32_MAX limits. Comparing with expectedBytes before
    // allocating keeps a wrong header from choosing the buffer size.
    if (compressed == 0 || uncompressed == 0 || uint64_t(compressed) + kHeaderSize != uint64_t(length) ||
        uncompressed != expectedBytes || compressed > uint32_t(INT32_MAX) || uncompressed > uint32_t(INT32_MAX))
        return false;
    std::vector<char> block(compressed);
    if (std::fread(block.data(), 1, compressed, file) != compressed)
        return false;
    void* pixels = AllocateSubstanceOutputPixels(uncompressed);
    if (pixels == nullptr)
        return false;
    const int produced =
        LZ4_decompress_safe(block.data(), static_cast<char*>(pixels), int(compressed), int(uncompressed));
    // LZ4 returns a negative number for a malformed block and a smaller one for a short result;
    // both are refused.
    if (produced != int(uncompressed))
    {
        FreeSubstanceOutputPixels(pixels);
        return false;
    }
    // The old pixels are released and image takes ownership of the new buffer, to be freed with
    // FreeSubstanceOutputPixels.
    FreeSubstanceOutputPixels(image.pixels);
    image = {
        pixels,    uint16_t(header[4] | header[5] << 8), uint16_t(header[6] | header[7] << 8), header[8], header[9],
        header[10]};
    return true;
}

// Overwrites image with null pixels and frees nothing, so pass one that owns no pixels. The fields
// are filled in even when the magic differs and the result is false.
bool ReadSubstanceCacheFileHeader(FILE* file, SubstanceOutputImage& image, uint32_t& compressed, uint32_t& uncompressed)
{
    uint8_t header[kHeaderSize];
    long length = 0;
    if (!ReadHeader(file, header, length))
        return false;
    image = {
        nullptr,   uint16_t(header[4] | header[5] << 8), uint16_t(header[6] | header[7] << 8), header[8], header[9],
        header[10]};
    compressed = ReadWord(header + 12);
    uncompressed = ReadWord(header + 16);
    return ReadWord(header) == kCacheMagic;
}

bool WriteSubstanceCacheData(const SubstanceOutputImage& image, uint32_t bytes, FILE* file)
{
    const int bound = LZ4_compressBound(int(bytes));
    // LZ4_compressBound gives 0 for sizes it cannot handle, and the second test catches values
    // that do not fit the int cast.
    if (bound <= 0 || bytes > uint32_t(INT32_MAX))
    {
        ErrorString(FormatString("Could not allocate %d bytes for cache data compression", bound));
        return false;
    }
    std::vector<char> block(static_cast<size_t>(bound));
    const int compressed =
        LZ4_compress_default(static_cast<const char*>(image.pixels), block.data(), int(bytes), bound);
    if (compressed <= 0)
    {
        ErrorString("LZ4 compression failure during cache data compression");
        return false;
    }
    // Space is requested for the real compressed size plus header before a byte is written; a
    // refusal makes the caller delete the opened file.
    if (Cache* cache = GetCachingManager().GetCurrentCache())
        if (!cache->EnsureFreeSpace(uint64_t(compressed) + kHeaderSize))
            return false;
    uint8_t header[kHeaderSize] = {};
    PutWord(header, kCacheMagic);
    // Width and height are stored low byte first: 1024 becomes 00 04.
    header[4] = uint8_t(image.width);
    header[5] = uint8_t(image.width >> 8);
    header[6] = uint8_t(image.height);
    header[7] = uint8_t(image.height >> 8);
    header[8] = image.format;
    header[9] = image.extra;
    header[10] = image.mipmaps;
    PutWord(header + 12, uint32_t(compressed));
    PutWord(header + 16, bytes);
    // An output of zero bytes is reported as a failure, in line with the reader, which refuses an
    // uncompressed size of 0.
    if (bytes == 0 || std::fwrite(header, 1, kHeaderSize, file) != size_t(kHeaderSize) ||
        std::fwrite(block.data(), 1, size_t(compressed), file) != size_t(compressed))
    {
        ErrorString("Error while writing compressed cache data");
        return false;
    }
    return true;
}
