// Generated outputs kept on disk, one LZ4 block file per output, in a
// folder per material hash under the caching manager's folder.

#include "Runtime/ProceduralMaterials/SubstanceCache.h"

#include <dirent.h>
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
String CacheFileName(const SubstanceOutputRecord& record)
{
    // The name uses the graph UID, the same key that the read set holds, so UID 12 maps to
    // "12.cache" whichever texture shows the output.
    return FormatString("%u.cache", record.GraphUID());
}

// An empty folder name and a folder that cannot be opened both give an empty list, so callers
// handle them alike as "nothing cached".
std::vector<String> ListCacheFiles(const String& folder)
{
    std::vector<String> names;
    DIR* dir = folder.Empty() ? nullptr : opendir(folder.CStr());
    if (dir == nullptr)
        return names;
    while (dirent* entry = readdir(dir))
    {
        const size_t length = std::strlen(entry->d_name);
        // For "12.cache" the length is 8 and the comparison starts at offset 2. The length test
        // also leaves out a file named just ".cache".
        if (length > 6 && std::strcmp(entry->d_name + length - 6, ".cache") == 0)
            names.push_back(String(entry->d_name));
    }
    closedir(dir);
    // readdir promises no order, so the names are sorted to give the same list each time.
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

// rmdir succeeds only on an empty directory, so the cache files go first. A file with another
// ending is not deleted and keeps the folder in place.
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
        // A file that cannot be examined adds nothing to the size and does not stop the recording.
        if (stat(Join(folder, name).CStr(), &info) == 0)
            size += uint64_t(info.st_size);
    }
    cache->AddVersionFolder(folderName, size);
    cache->MarkUsed(folderName, GetCachingTime());
}

// The byte size of an output's whole mip chain in its engine format.
uint32_t OutputChainSize(const SubstanceOutputRecord& record, int width, int height, int mipmaps)
{
    // A mipmap count of 0 stands for the full chain down from width by height; other counts are
    // taken as they are. A record with textureFormat 0 is sized as RGBA32.
    const int levels = mipmaps == 0 ? CalculateMipMapCount3D(width, height, 1) : mipmaps;
    const TextureFormat format = TextureFormat(record.textureFormat != 0 ? record.textureFormat : kTexFormatRGBA32);
    return CalculateMipChainSize(width, height, format, levels);
}
} // namespace

// Without a current cache the folder comes from the general caching path, so reading and writing
// work in both setups.
String GetSubstanceCacheFolder(const Hash128& hash, bool create)
{
    const String name = GetSubstanceCacheFolderName(hash);
    if (Cache* cache = GetCachingManager().GetCurrentCache())
        return cache->GetFolderPath(name, create);
    return GetCachingPath(name, create);
}

// A partial result is useful: outputs that were read stay in outputs and their UIDs in read, so
// Generate computes only the others even though this returns false.
bool ReadCachedOutputs(ProceduralMaterialData& data, std::set<uint32_t>& read,
                       std::map<int32_t, SubstanceOutputImage>& outputs)
{
    // Once an input has changed, the files under this hash no longer describe the material, so
    // they are neither read here nor written by WriteCachedOutputs.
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
        // The expected size combines the record's format with the dimensions in the file's header,
        // so a file made for another texture format is refused when its pixel size differs. The &&
        // skips this when the header was not read.
        ok = ok &&
             ReadSubstanceCacheData(file, OutputChainSize(record, header.width, header.height, header.mipmaps), image);
        if (file != nullptr)
            std::fclose(file);
        if (ok)
        {
            // The entry may still own pixels from an earlier generation, which would leak if it
            // were simply overwritten.
            FreeSubstanceOutputPixels(outputs[record.textureID].pixels);
            outputs[record.textureID] = image;
            read.insert(record.GraphUID());
            continue;
        }
        all = false;
        // A refused file has to go, because WriteCacheFile keeps an existing file for baked and
        // generated records and would never replace it.
        unlink(path.CStr());
        RemoveName(names, name);
    }
    // Recording after the loop gives the cache the size of the remaining files and a new time of
    // use; when none remain the folder goes too.
    if (!names.empty())
        RecordFolder(GetSubstanceCacheFolderName(data.hash), folder, names);
    else
        RemoveFolder(folder);
    return all;
}

bool WriteCacheFile(const String& folder, const SubstanceOutputRecord& record, const SubstanceOutputImage& image)
{
    const String path = Join(folder, CacheFileName(record));
    // For these two upload states an existing file counts as written, so the output is not
    // compressed again.
    if (access(path.CStr(), F_OK) == 0 &&
        (record.uploadState == kProceduralUploadBaked || record.uploadState == kProceduralUploadGenerated))
        return true;
    FILE* file = std::fopen(path.CStr(), "wb");
    if (file == nullptr)
        return false;
    const bool ok =
        WriteSubstanceCacheData(image, OutputChainSize(record, image.width, image.height, image.mipmaps), file);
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
    // Starting from the files already present keeps those read earlier in the size that
    // RecordFolder sums up.
    std::vector<String> names = ListCacheFiles(folder);
    // Outputs are keyed by texture ID and files by graph UID, so the records link the two. Outputs
    // that came from the cache are skipped.
    for (const auto& output : outputs)
        for (const SubstanceOutputRecord& record : data.records)
        {
            if (record.textureID != output.first || read.count(record.GraphUID()) != 0)
                continue;
            const String name = CacheFileName(record);
            if (!WriteCacheFile(folder, record, output.second))
            {
                // Opening with "wb" has already truncated or created the file, so a failed write
                // can leave a partial one behind.
                unlink(Join(folder, name).CStr());
                RemoveName(names, name);
            }
            else if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
    if (names.empty())
    {
        // The folder was requested with create set, so it is taken away again when no file ended
        // up in it.
        RemoveFolder(folder);
        return;
    }
    RecordFolder(GetSubstanceCacheFolderName(data.hash), folder, names);
    // Later calls with this data return at the top while the flag is set.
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
        // Only the magic and the length are checked and nothing is decompressed, which keeps the
        // query cheap; ReadCachedOutputs can still refuse a file that passes here.
        const bool valid = file != nullptr && IsValidSubstanceCacheFile(file);
        if (file != nullptr)
            std::fclose(file);
        if (!valid)
            return false;
    }
    return true;
}
