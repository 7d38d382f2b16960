// The bundle side of the download cache: a converted archive is written into
// a temporary folder under the cache's "Temp", moved into place as the entry
// of its URL and version, and opened from there by later loads.
#include <vector>

#include "Runtime/Bundles/AssetBundleLoadOperation.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Shell/Caching/Cache.h"
#include "Runtime/Shell/Caching/CacheFiles.h"
#include "Runtime/Shell/Caching/CachingManager.h"

namespace
{
const char* const kDataFileName = "__data";

String EntryFolderOf(const String& entryPath)
{
    Cache* cache = GetCachingManager().GetCurrentCache();
    return cache != nullptr && !entryPath.Empty() ? cache->GetFolderPath(entryPath, false) : String();
}
} // namespace

bool AssetBundleStreamLoadOperation::PrepareCacheTarget(ArchiveConverter& converter)
{
    const String entryPath = GetCacheEntryPath();
    Cache* cache = GetCachingManager().GetCurrentCache();
    if (entryPath.Empty() || cache == nullptr)
        return false;
    // An entry in place was put there by another load of it since this one
    // looked (in this player or another sharing the cache), which may be
    // using it: it stays, and the commit takes it. What is no entry goes.
    const String entryFolder = EntryFolderOf(entryPath);
    std::vector<String> files;
    if (!entryFolder.Empty() && IsFileOrDirectoryCreated(entryFolder) &&
        !ReadVersionFile(entryFolder, nullptr, &files) && !DeleteCacheFolder(entryFolder))
    {
        WarningString(FormatString("Couldn't remove existing cached file '%s'.", entryFolder.CStr()));
        return false;
    }
    const uint64_t needed = converter.GetEstimatedSize();
    if (needed > cache->GetSpaceFree() && !cache->EnsureFreeSpace(needed))
    {
        WarningString("Not enough space in cache to write file.");
        return false;
    }
    const String temporary = GetCachingTempFolder();
    if (temporary.Empty() || !CreateDirectoryRecursive(temporary))
    {
        // No unique folder was made: the message names the folder it was
        // to be made in.
        const String folder = temporary.Empty() ? GetCachingPath("Temp", false) : temporary;
        WarningString(FormatString("Couldn't create temporary cache directory '%s'!", folder.CStr()));
        return false;
    }
    // Temporary until committed: a download that fails leaves nothing behind.
    m_DataFolderPath = temporary;
    m_DataFolderIsCached = false;
    m_DataFolderIsTemporary = true;
    return true;
}

bool AssetBundleStreamLoadOperation::CommitToCache()
{
    const String entryPath = GetCacheEntryPath();
    if (entryPath.Empty())
        return true;
    const size_t headerLength = WriteVersionFileNow(m_DataFolderPath, {String(kDataFileName)});
    if (headerLength == 0)
    {
        SetError(kAssetBundleLoadCacheFailure,
                 FormatString("Couldn't write cache header file when caching AssetBundle '%s'.", m_Name.CStr()).CStr());
        return false;
    }
    const uint64_t size = headerLength + GetFileLength(AppendPathName(m_DataFolderPath, kDataFileName));
    m_LockFile.Close();
    DeletePath(AppendPathName(m_DataFolderPath, "__lock").CStr(), false);
    Cache* cache = GetCachingManager().GetCurrentCache();
    if (cache == nullptr || cache->GetFolderPath(String(), true).Empty())
    {
        SetError(kAssetBundleLoadCacheFailure,
                 FormatString("Couldn't create cache folder '%s' when caching AssetBundle '%s'.",
                              m_DataFolderPath.CStr(), m_Name.CStr())
                     .CStr());
        return false;
    }
    const String entryFolder = cache->GetFolderPath(entryPath, false);
    // Another load of the same entry, in this player or another sharing the
    // cache, may have put it in place since this one began: that entry is
    // taken, and this one's copy goes. A leftover that is no entry goes.
    if (IsFileOrDirectoryCreated(entryFolder))
    {
        if (TakeCommittedEntry(entryFolder))
            return true;
        DeleteCacheFolder(entryFolder);
    }
    if (!MoveCacheFolder(m_DataFolderPath, entryFolder) && !TakeCommittedEntry(entryFolder))
    {
        SetError(kAssetBundleLoadCacheFailure,
                 FormatString("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.",
                              m_DataFolderPath.CStr(), entryFolder.CStr(), m_Name.CStr())
                     .CStr());
        return false;
    }
    GetCachingManager().MarkEntryInUse(entryFolder);
    cache->AddVersionFolder(entryFolder, size);
    m_DataFolderPath = entryFolder;
    m_DataFolderIsCached = true;
    m_DataFolderIsTemporary = false;
    return true;
}

bool AssetBundleStreamLoadOperation::TakeCommittedEntry(const String& entryFolder)
{
    std::vector<String> files;
    if (!ReadVersionFile(entryFolder, nullptr, &files))
        return false;
    DeleteCacheFolder(m_DataFolderPath);
    GetCachingManager().MarkEntryInUse(entryFolder);
    m_DataFolderPath = entryFolder;
    m_DataFolderIsCached = true;
    m_DataFolderIsTemporary = false;
    return true;
}

bool AssetBundleStreamLoadOperation::LoadFromCache()
{
    const String entryFolder = EntryFolderOf(GetCacheEntryPath());
    if (entryFolder.Empty())
        return false;
    uint64_t time = 0;
    std::vector<String> files;
    if (ReadVersionFile(entryFolder, &time, &files))
    {
        const uint64_t now = GetCachingTime();
        WriteVersionFile(entryFolder, files, now);
        if (Cache* cache = GetCachingManager().GetCurrentCache())
            cache->MarkUsed(entryFolder, now);
        if (OpenArchive(AppendPathName(entryFolder, kDataFileName), 0) == 0)
        {
            GetCachingManager().MarkEntryInUse(entryFolder);
            m_DataFolderPath = entryFolder;
            m_DataFolderIsCached = true;
            return true;
        }
    }
    // Damaged or unreadable: the caller downloads it again.
    DeleteCacheFolder(entryFolder);
    return false;
}

AssetBundleCachedLoadOperation::AssetBundleCachedLoadOperation(MemoryLabel label, const String& url,
                                                               const Hash128& version)
    : AssetBundleStreamLoadOperation(label, url), m_URL(url), m_Version(version)
{
}

void AssetBundleCachedLoadOperation::StartCachedLoad()
{
    if (Cache* cache = GetCachingManager().GetCurrentCache())
        SetCacheEntryPath(GetVersionFolderName(*cache, m_URL, m_Version));
    GetPreloadQueue().AddToQueue(this);
    Release(); // the queue holds the completion path's reference now
}

void AssetBundleCachedLoadOperation::Perform()
{
    if (GetErrorCode() != kAssetBundleLoadCancelled)
        LoadFromCache();
    SetProgress(1.0f);
}
