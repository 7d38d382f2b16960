// Generated outputs kept on disk, one LZ4 block file per output, in a
// folder per material hash under the caching manager's folder.

#include "Runtime/ProceduralMaterials/SubstanceCache.h"

#include <dirent.h>
#include <lz4.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceGeneration.h"
#include "Runtime/Rendering/Image/TextureFormat.h"
#include "Runtime/Shell/Caching/Cache.h"
#include "Runtime/Shell/Caching/CachingManager.h"

namespace
{
constexpr uint32_t kCacheMagic = 0xF0000D01u;
constexpr long kHeaderSize = 20;

uint32_t ReadWord(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutWord(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(value >> (8 * i));
}

bool ReadHeader(FILE* file, uint8_t header[kHeaderSize], long& length)
{
    if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0)
        return false;
    length = std::ftell(file);
    return length >= kHeaderSize && std::fseek(file, 0, SEEK_SET) == 0 &&
           std::fread(header, 1, kHeaderSize, file) == size_t(kHeaderSize);
}

String CacheFileName(const SubstanceOutputRecord& record)
{
    return FormatString("%u.cache", record.GraphUID());
}

std::vector<String> ListCacheFiles(const String& folder)
{
    std::vector<String> names;
    DIR* dir = folder.Empty() ? nullptr : opendir(folder.CStr());
    if (dir == nullptr)
        return names;
    while (dirent* entry = readdir(dir))
    {
        const size_t length = std::strlen(entry->d_name);
        if (length > 6 && std::strcmp(entry->d_name + length - 6, ".cache") == 0)
            names.push_back(String(entry->d_name));
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

void RemoveName(std::vector<String>& names, const String& name)
{
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

String Join(const String& folder, const String& name)
{
    return FormatString("%s/%s", folder.CStr(), name.CStr());
}

void RemoveFolder(const String& folder)
{
    for (const String& name : ListCacheFiles(folder))
        unlink(Join(folder, name).CStr());
    rmdir(folder.CStr());
}

// Records the folder's files with the caching manager's cache.
void RecordFolder(const String& folderName, const String& folder, const std::vector<String>& names)
{
    Cache* cache = GetCachingManager().GetCurrentCache();
    if (cache == nullptr)
        return;
    uint64_t size = 0;
    for (const String& name : names)
    {
        struct stat info;
        if (stat(Join(folder, name).CStr(), &info) == 0)
            size += uint64_t(info.st_size);
    }
    cache->AddVersionFolder(folderName, size);
    cache->MarkUsed(folderName, GetCachingTime());
}

// The byte size of an output's whole mip chain in its engine format.
uint32_t OutputChainSize(const SubstanceOutputRecord& record, int width, int height, int mipmaps)
{
    const int levels = mipmaps == 0 ? CalculateMipMapCount3D(width, height, 1) : mipmaps;
    const TextureFormat format = TextureFormat(record.textureFormat != 0 ? record.textureFormat : kTexFormatRGBA32);
    return CalculateMipChainSize(width, height, format, levels);
}
} // namespace

bool IsValidSubstanceCacheFile(FILE* file)
{
    uint8_t header[kHeaderSize];
    long length = 0;
    if (!ReadHeader(file, header, length))
        return false;
    const uint32_t compressed = ReadWord(header + 12);
    return ReadWord(header) == kCacheMagic && compressed > 0 && uint64_t(compressed) + kHeaderSize == uint64_t(length);
}

bool ReadSubstanceCacheData(FILE* file, uint32_t expectedBytes, SubstanceOutputImage& image)
{
    uint8_t header[kHeaderSize];
    long length = 0;
    if (!ReadHeader(file, header, length))
        return false;
    const uint32_t compressed = ReadWord(header + 12), uncompressed = ReadWord(header + 16);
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
    if (produced != int(uncompressed))
    {
        FreeSubstanceOutputPixels(pixels);
        return false;
    }
    FreeSubstanceOutputPixels(image.pixels);
    image = {pixels, uint16_t(header[4] | header[5] << 8), uint16_t(header[6] | header[7] << 8), header[8], header[9],
             header[10]};
    return true;
}

bool ReadSubstanceCacheFileHeader(FILE* file, SubstanceOutputImage& image, uint32_t& compressed, uint32_t& uncompressed)
{
    uint8_t header[kHeaderSize];
    long length = 0;
    if (!ReadHeader(file, header, length))
        return false;
    image = {nullptr, uint16_t(header[4] | header[5] << 8), uint16_t(header[6] | header[7] << 8), header[8], header[9],
             header[10]};
    compressed = ReadWord(header + 12);
    uncompressed = ReadWord(header + 16);
    return ReadWord(header) == kCacheMagic;
}

bool WriteSubstanceCacheData(const SubstanceOutputImage& image, uint32_t bytes, FILE* file)
{
    const int bound = LZ4_compressBound(int(bytes));
    if (bound <= 0 || bytes > uint32_t(INT32_MAX))
    {
        ErrorString(FormatString("Could not allocate %d bytes for cache data compression", bound));
        return false;
    }
    std::vector<char> block(static_cast<size_t>(bound));
    const int compressed = LZ4_compress_default(static_cast<const char*>(image.pixels), block.data(), int(bytes), bound);
    if (compressed <= 0)
    {
        ErrorString("LZ4 compression failure during cache data compression");
        return false;
    }
    if (Cache* cache = GetCachingManager().GetCurrentCache())
        if (!cache->EnsureFreeSpace(uint64_t(compressed) + kHeaderSize))
            return false;
    uint8_t header[kHeaderSize] = {};
    PutWord(header, kCacheMagic);
    header[4] = uint8_t(image.width);
    header[5] = uint8_t(image.width >> 8);
    header[6] = uint8_t(image.height);
    header[7] = uint8_t(image.height >> 8);
    header[8] = image.format;
    header[9] = image.extra;
    header[10] = image.mipmaps;
    PutWord(header + 12, uint32_t(compressed));
    PutWord(header + 16, bytes);
    if (bytes == 0 || std::fwrite(header, 1, kHeaderSize, file) != size_t(kHeaderSize) ||
        std::fwrite(block.data(), 1, size_t(compressed), file) != size_t(compressed))
    {
        ErrorString("Error while writing compressed cache data");
        return false;
    }
    return true;
}

String GetSubstanceCacheFolder(const Hash128& hash, bool create)
{
    const String name = GetSubstanceCacheFolderName(hash);
    if (Cache* cache = GetCachingManager().GetCurrentCache())
        return cache->GetFolderPath(name, create);
    return GetCachingPath(name, create);
}

bool ReadCachedOutputs(ProceduralMaterialData& data, std::set<uint32_t>& read,
                       std::map<int32_t, SubstanceOutputImage>& outputs)
{
    if (!UsesOutputCache(data.loadingBehavior) || data.IsFlagSet(kProceduralFlagInputChanged))
        return false;
    const String folder = GetSubstanceCacheFolder(data.hash, false);
    std::vector<String> names = ListCacheFiles(folder);
    if (names.empty())
        return false;
    bool all = true;
    for (const SubstanceOutputRecord& record : data.records)
    {
        if (record.textureID == 0)
            continue;
        const String name = CacheFileName(record);
        const String path = Join(folder, name);
        FILE* file = std::fopen(path.CStr(), "rb");
        SubstanceOutputImage header;
        uint32_t compressed = 0, uncompressed = 0;
        bool ok = file != nullptr && IsValidSubstanceCacheFile(file) &&
                  ReadSubstanceCacheFileHeader(file, header, compressed, uncompressed);
        SubstanceOutputImage image;
        ok = ok && ReadSubstanceCacheData(file, OutputChainSize(record, header.width, header.height, header.mipmaps),
                                          image);
        if (file != nullptr)
            std::fclose(file);
        if (ok)
        {
            FreeSubstanceOutputPixels(outputs[record.textureID].pixels);
            outputs[record.textureID] = image;
            read.insert(record.GraphUID());
            continue;
        }
        all = false;
        unlink(path.CStr());
        RemoveName(names, name);
    }
    if (!names.empty())
        RecordFolder(GetSubstanceCacheFolderName(data.hash), folder, names);
    else
        RemoveFolder(folder);
    return all;
}

bool WriteCacheFile(const String& folder, const SubstanceOutputRecord& record, const SubstanceOutputImage& image)
{
    const String path = Join(folder, CacheFileName(record));
    if (access(path.CStr(), F_OK) == 0 &&
        (record.uploadState == kProceduralUploadBaked || record.uploadState == kProceduralUploadGenerated))
        return true;
    FILE* file = std::fopen(path.CStr(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = WriteSubstanceCacheData(image, OutputChainSize(record, image.width, image.height, image.mipmaps), file);
    std::fclose(file);
    return ok;
}

void WriteCachedOutputs(ProceduralMaterialData& data, const std::map<int32_t, SubstanceOutputImage>& outputs,
                        const std::set<uint32_t>& read)
{
    if (!UsesOutputCache(data.loadingBehavior) || data.IsFlagSet(kProceduralFlagCacheWritten) ||
        data.IsFlagSet(kProceduralFlagInputChanged))
        return;
    const String folder = GetSubstanceCacheFolder(data.hash, true);
    if (folder.Empty())
        return;
    std::vector<String> names = ListCacheFiles(folder);
    for (const auto& output : outputs)
        for (const SubstanceOutputRecord& record : data.records)
        {
            if (record.textureID != output.first || read.count(record.GraphUID()) != 0)
                continue;
            const String name = CacheFileName(record);
            if (!WriteCacheFile(folder, record, output.second))
            {
                unlink(Join(folder, name).CStr());
                RemoveName(names, name);
            }
            else if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
    if (names.empty())
    {
        RemoveFolder(folder);
        return;
    }
    RecordFolder(GetSubstanceCacheFolderName(data.hash), folder, names);
    data.SetFlag(kProceduralFlagCacheWritten, true);
}

bool ProceduralMaterial::IsCachedDataAvailable() const
{
    const String folder = GetSubstanceCacheFolder(m_Data.hash, false);
    if (ListCacheFiles(folder).empty())
        return false;
    for (const SubstanceOutputRecord& record : m_Data.records)
    {
        FILE* file = std::fopen(Join(folder, CacheFileName(record)).CStr(), "rb");
        const bool valid = file != nullptr && IsValidSubstanceCacheFile(file);
        if (file != nullptr)
            std::fclose(file);
        if (!valid)
            return false;
    }
    return true;
}
