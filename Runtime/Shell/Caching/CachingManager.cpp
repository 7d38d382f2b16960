/*
 * Holds the process's current cache and a list, collected on demand, of the named caches under the
 * caching root. GetCachingManager builds the manager on first use; its Init selects a cache named
 * after the company and product, deletes expired cache folders and clears out the temporary
 * folder. Version queries turn a URL and a hash into a folder name, and a version file there that
 * parses with its names is what counts as cached. The list owns its caches, so pointers taken from
 * it end with DestroyCacheList.
 */
#include "Runtime/Shell/Caching/CachingManager.h"

#include <algorithm>
#include <cstdlib>

#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/FileHandler.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Shell/Caching/CacheFiles.h"
#include "Runtime/Shell/Caching/Digests.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"

namespace
{
// Null until GetCacheList first collects the caches, and again after DestroyCacheList.
std::vector<Cache*>* s_CacheList = nullptr;

// The folders directly below a folder, in path order; links are skipped.
std::vector<String> ListFolders(const String& folder)
{
    std::vector<String> paths;
    std::vector<String> folders;
    if (folder.Empty() || !GetDirectoryContents(folder, paths, kDirectoryContentsAbsolute))
        return folders;
    std::sort(paths.begin(), paths.end());
    for (const String& path : paths)
    {
        FileLocator locator(path.CStr());
        if (locator.IsDirectory() && !locator.GetHandler()->IsSymlink(locator))
            folders.push_back(path);
        locator.Release();
    }
    return folders;
}

bool IsInUse(const String& path)
{
    FileLocator locator(path.CStr());
    const bool locked = locator.IsLocked();
    locator.Release();
    return locked;
}

void DestroyCaches(std::vector<Cache*>& list)
{
    for (Cache* cache : list)
        delete cache;
    list.clear();
}
} // namespace

CachingManager& GetCachingManager()
{
    static CachingManager* s_Manager = []
    {
        CachingManager* manager = new CachingManager();
        // Nothing called from Init may reach GetCachingManager: the static is still being
        // initialised here, and entering it again on the same thread is undefined.
        manager->Init();
        // The manager lives to the end of the process, but its caches'
        // indexing threads read process-wide state that exit tears down
        // (the known folders made during Init, the file system, the memory
        // system): they are stopped before any of it goes.
        std::atexit([] { GetCachingManager().StopIndexing(); });
        return manager;
    }();
    return *s_Manager;
}

void CachingManager::StopIndexing()
{
    if (m_CurrentCache)
        m_CurrentCache->StopIndexing();
    if (s_CacheList)
        for (Cache* cache : *s_CacheList)
            cache->StopIndexing();
}

CachingManager::~CachingManager()
{
    DestroyCurrentCache();
}

void CachingManager::DestroyCurrentCache()
{
    // Deleting a cache waits for its indexing thread and removes the lock files it still holds.
    delete m_CurrentCache;
    m_CurrentCache = nullptr;
}

void CachingManager::Init()
{
    DestroyCacheList();
    DestroyCurrentCache();
    // The limit is the largest signed 64-bit value, so in practice the disk decides how much is
    // free. This call must precede CollectCaches: it renews the expiry stored in the current
    // cache's folder, which could otherwise be found expired and deleted while in use.
    SetCache(GetCompanyProductKeyName(kFolderNameFormReservedCharacters), 9223372036854775807ull, false);
    // Expired caches go with their folders; the others are not kept here.
    std::vector<Cache*> scratch;
    // No indexing is started, as these caches are made only to have their expiry checked and are
    // deleted at once.
    CollectCaches(scratch, false);
    DestroyCaches(scratch);
    CleanCachingTempFolder();
    m_Enabled = true;
    m_CompressionEnabled = true;
}

bool CachingManager::SetCache(const String& path, uint64_t maximumAvailableDiskSpace, bool scopedToPlayer)
{
    DestroyCurrentCache();
    m_CurrentCache = new Cache();
    const String folder = GetCachingPath(path, false);
    if (!folder.Empty() && IsDirectoryCreated(folder))
    {
        // A short-lived cache renews the expiry on disk before the current one reads it in Init
        // below. It has no entries, so it writes 0 as the oldest time; the indexing thread writes
        // the real one when its scan ends.
        Cache refreshed;
        refreshed.Init(path, false);
        refreshed.WriteIndexFile(true);
    }
    // The limit and the scope are in place before Init starts the indexing thread.
    m_CurrentCache->SetMaximumAvailableDiskSpace(maximumAvailableDiskSpace);
    m_CurrentCache->SetScopedToPlayer(scopedToPlayer);
    return m_CurrentCache->Init(path, true);
}

String CachingManager::GetVersionFolder(const String& url, const Hash128& version)
{
    if (!m_CurrentCache)
        return String();
    return GetCachingPath(
        AppendPathName(m_CurrentCache->GetPath(), GetVersionFolderName(*m_CurrentCache, url, version)), false);
}

// The file names are requested although they are not used, because that makes the parser check the
// count and the name lines as well.
bool CachingManager::IsVersionCached(const String& url, const Hash128& version)
{
    const String folder = GetVersionFolder(url, version);
    std::vector<String> files;
    return !folder.Empty() && ReadVersionFile(folder, nullptr, &files);
}

bool CachingManager::MarkAsUsed(const String& url, const Hash128& version)
{
    const String folder = GetVersionFolder(url, version);
    std::vector<String> files;
    // The version file is rewritten whole, so its names have to be read first. A folder that is
    // not empty also means that there is a current cache, which is why m_CurrentCache is used
    // below without a test.
    if (folder.Empty() || !ReadVersionFile(folder, nullptr, &files))
        return false;
    const uint64_t now = GetCachingTime();
    WriteVersionFile(folder, files, now);
    // The index in memory follows the file, or eviction would still rank this version by its
    // former time.
    m_CurrentCache->MarkUsed(folder, now);
    return true;
}

void CachingManager::UnlockFolder(const String& folder)
{
    if (m_CurrentCache)
        m_CurrentCache->UnlockFolder(folder);
}

uint64_t CachingManager::GetSpaceUsed()
{
    return m_CurrentCache ? m_CurrentCache->GetSpaceUsed() : 0;
}

uint64_t CachingManager::GetSpaceFree()
{
    return m_CurrentCache ? m_CurrentCache->GetSpaceFree() : 0;
}

uint64_t CachingManager::GetMaximumAvailableDiskSpace() const
{
    return m_CurrentCache ? m_CurrentCache->GetMaximumAvailableDiskSpace() : 0;
}

void CachingManager::SetMaximumAvailableDiskSpace(uint64_t bytes)
{
    if (m_CurrentCache)
        m_CurrentCache->SetMaximumAvailableDiskSpace(bytes);
}

int CachingManager::GetExpirationDelay() const
{
    return m_CurrentCache ? m_CurrentCache->GetExpirationDelay() : 0;
}

void CachingManager::SetExpirationDelay(int seconds)
{
    if (m_CurrentCache)
        m_CurrentCache->SetExpirationDelay(seconds);
}

bool CachingManager::GetReady() const
{
    return m_CurrentCache && m_CurrentCache->IsReady();
}

bool CachingManager::CleanCache()
{
    return m_CurrentCache && m_CurrentCache->Clean();
}

// Entries are a set and not a count: marking a folder twice and releasing it once leaves it free.
void CachingManager::MarkEntryInUse(const String& dataFolder)
{
    CriticalSection::AutoLock lock(m_InUseLock);
    if (std::find(m_InUse.begin(), m_InUse.end(), dataFolder) == m_InUse.end())
        m_InUse.push_back(dataFolder);
}

void CachingManager::ReleaseEntry(const String& dataFolder)
{
    CriticalSection::AutoLock lock(m_InUseLock);
    m_InUse.erase(std::remove(m_InUse.begin(), m_InUse.end(), dataFolder), m_InUse.end());
}

bool CachingManager::IsEntryInUse(const String& dataFolder)
{
    CriticalSection::AutoLock lock(m_InUseLock);
    return std::find(m_InUse.begin(), m_InUse.end(), dataFolder) != m_InUse.end();
}

// ---------------------------------------------------------------------------

std::vector<Cache*>& GetCacheList()
{
    if (!s_CacheList)
    {
        // The list is assigned before it is filled, and its caches index their folders in the
        // background, so they may not be ready when the caller gets them.
        s_CacheList = new std::vector<Cache*>();
        CollectCaches(*s_CacheList, true);
    }
    return *s_CacheList;
}

// Deletes the caches along with the list, so no pointer from GetCacheList may be used afterwards.
// The next GetCacheList reads the folders again.
void DestroyCacheList()
{
    if (!s_CacheList)
        return;
    DestroyCaches(*s_CacheList);
    delete s_CacheList;
    s_CacheList = nullptr;
}

bool IsInCacheList(const Cache* cache)
{
    return s_CacheList && std::find(s_CacheList->begin(), s_CacheList->end(), cache) != s_CacheList->end();
}

// Not just a listing: a cache whose expiry has passed loses its folder. With now at 600, an expiry
// of 599 is deleted and one of 600 is kept. The caller owns the caches added to the list.
void CollectCaches(std::vector<Cache*>& list, bool startIndexing)
{
    const uint64_t now = GetCachingTime();
    for (const String& folder : ListFolders(GetCachingRoot()))
    {
        const String name = GetLastPathNameComponent(folder);
        // The temporary folder lies beside the caches but is none; CleanCachingTempFolder looks
        // after it.
        if (name == "Temp")
            continue;
        Cache* cache = new Cache();
        if (!cache->Init(name, startIndexing) || cache->GetExpirationTime() < now)
        {
            // The cache goes first, which ends its indexing thread before the folder is deleted.
            delete cache;
            DeleteCacheFolder(folder);
            continue;
        }
        list.push_back(cache);
    }
}

bool RemoveNamedCacheFolder(const String& path)
{
    const String folder = GetCachingPath(path, false);
    if (folder.Empty())
        return false;
    // A folder that does not exist counts as removed; only one in use or one that cannot be
    // deleted fails.
    if (IsFileOrDirectoryCreated(folder) && (IsInUse(folder) || !DeleteCacheFolder(folder)))
        return false;
    return true;
}

bool CleanNamedCache(const String& path)
{
    if (!RemoveNamedCacheFolder(path))
        return false;
    // The listed caches may still describe the removed folder, so the whole list is dropped.
    DestroyCacheList();
    return true;
}

String GetVersionFolderName(const Cache& cache, const String& url, const Hash128& version)
{
    // The query goes first, so that a '/' inside it cannot pick the name.
    const size_t query = url.Find('?');
    // Only the last path component enters the name: "a/level.bin?v=1/2" and "b/level.bin" both
    // give "level.bin", and so share a folder when scope and version agree.
    String text = GetLastPathNameComponent(query == String::npos ? url : url.Substr(0, query));
    if (cache.IsScopedToPlayer())
    {
        if (const PlayerSettings* settings = GetPlayerSettings())
            text.Append(settings->absoluteURL);
    }
    // A default hash adds nothing, so unversioned requests are named by the text so far.
    if (version != Hash128())
        text.Append(Hash128ToString(version));
    return GenerateHash(text.CStr(), text.Length());
}

// Either output may be null. The time can be set even when the result is false, and is left alone
// when the file cannot be read or has no second line, so callers should initialise it.
bool ReadVersionFile(const String& folder, uint64_t* time, std::vector<String>* files)
{
    String text;
    if (folder.Empty() || !ReadWholeFile(text, AppendPathName(folder, kCacheInfoFileName)))
        return false;
    return ParseVersionFileText(text.CStr(), text.Length(), time, files);
}

size_t WriteVersionFile(const String& folder, const std::vector<String>& files, uint64_t time)
{
    if (folder.Empty())
        return 0;
    const String text = FormatVersionFileText(files, time);
    // The text has at least its marker line, so a length of 0 can only mean failure.
    return WriteCacheTextFile(AppendPathName(folder, kCacheInfoFileName), text) ? text.Length() : 0;
}

size_t WriteVersionFileNow(const String& folder, const std::vector<String>& files)
{
    return WriteVersionFile(folder, files, GetCachingTime());
}

String GetCachingTempFolder()
{
    const String temp = GetCachingPath("Temp", true);
    if (temp.Empty())
    {
        ErrorString("Failed to get Caching Temp directory!");
        return String();
    }
    return CreateUniqueTemporaryDirectory(temp + "/", 100);
}

void CleanCachingTempFolder()
{
    const String root = GetCachingRoot();
    if (root.Empty())
        return;
    const String temp = AppendPathName(root, "Temp");
    if (!IsDirectoryCreated(temp))
        return;
    std::vector<String> entries;
    GetDirectoryContents(temp, entries, kDirectoryContentsAbsolute);
    for (const String& entry : entries)
    {
        // An entry survives only if it has a lock file and is in use. One without a lock file is
        // deleted without asking whether it is locked.
        if (!IsFileCreated(AppendPathName(entry, kCacheLockFileName)) || !IsInUse(entry))
            DeleteCacheFolder(entry);
    }
}

bool MoveCacheFolder(const String& source, const String& destination)
{
    // Checked up front so that a move cannot replace or merge with a folder already there.
    if (IsFileOrDirectoryCreated(destination))
    {
        ErrorString(FormatString("Unable to move cache folder '%s' to '%s': destination exists", source.CStr(),
                                 destination.CStr()));
        return false;
    }
    FileLocator from(ResolvePath(source).CStr());
    FileLocator to(ResolvePath(destination).CStr());
    const bool moved = from.Move(to);
    // The flags are set through the destination, since the source path no longer exists after the
    // move.
    if (moved)
        to.SetFileFlags(kFileFlagTemporary, 0);
    else
        ErrorString(FormatString("Unable to move cache folder '%s' to '%s': error code - %d", source.CStr(),
                                 destination.CStr(), int(from.GetError())));
    from.Release();
    to.Release();
    return moved;
}
