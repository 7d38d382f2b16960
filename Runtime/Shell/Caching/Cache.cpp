/*
 * Keeps one cache folder on disk in step with an index in memory. Init reads the folder's expiry
 * time and can start a thread that sizes the version folders, deletes expired ones and files the
 * rest in m_Entries by last-used time; FreeSpace and EnsureFreeSpace then evict from the front of
 * that map. m_Lock guards the entries, the space used and the lock table, and nested calls take it
 * again, so it has to be re-entrant. m_Ready has two roles: true tells callers that the index is
 * done, and tells a running scan to stop.
 */
#include "Runtime/Shell/Caching/Cache.h"

#include <algorithm>
#include <atomic>
#include <ctime>

#include <unistd.h>

#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/FileHandler.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Files/KnownFolders.h"
#include "Runtime/Foundation/Files/LocalFileHandler.h"
#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Shell/Caching/CacheFiles.h"
#include "Runtime/Shell/Caching/CachingManager.h"

namespace
{
// Both objects are constant-initialised, so static constructors in other source files can already
// ask for the time.
constinit SystemCachingClock s_SystemClock;
constinit Seam<CachingClockInterface> s_ClockSeam("Shell", "CachingClockInterface", SeamNeed::kOptional, s_SystemClock);

// Serialises folder creation under the caching root.
CriticalSection& GetFolderCreationLock()
{
    static CriticalSection lock;
    return lock;
}

String LocalLowFolder()
{
    return ApplicationFolderSeam()->GetLocalLowFolder();
}

// The total size of the files below a folder, links not followed.
uint64_t GetFolderContentSize(const String& folder)
{
    FileLocator locator(folder.CStr());
    DirectoryEntries entries(kMemFile);
    uint64_t size = 0;
    if (locator.GetHandler() && locator.GetHandler()->Enumerate(locator, entries, true, 0, 0))
    {
        for (const DirectoryEntry& entry : entries)
            if (!entry.isDirectory && !entry.isSymlink)
                size += GetFileLength(String(entry.path));
    }
    locator.Release();
    return size;
}

} // namespace

// Written beside the file and moved over it, so that a reader (this player
// or another sharing the cache) finds the old text or the new one, never
// a file cut short.
bool WriteCacheTextFile(const String& path, const String& text)
{
    static std::atomic<uint32_t> s_Writes{0};
    // The process id keeps two players apart and the counter keeps two writes of one process
    // apart: the first write of "__info" by process 321 goes to "__info.321.1.new".
    const String beside = FormatString("%s.%d.%u.new", path.CStr(), int(getpid()), s_Writes.fetch_add(1) + 1);
    File file;
    if (!file.OpenPath(beside.CStr(), kFileOpenWrite))
        return false;
    file.GetLocator().SetFileFlags(10, 10);
    uint64_t written = 0;
    const bool wrote = file.Write(text.Length(), text.CStr(), &written) && written == text.Length();
    bool moved = false;
    // Close comes first in the condition so that the file is closed even after a failed write, and
    // its result counts because a write error may surface only then.
    if (file.Close() && wrote)
    {
        FileLocator from(beside.CStr());
        FileLocator to(path.CStr());
        moved = from.Move(to);
        from.Release();
        to.Release();
    }
    if (!moved)
        DeletePath(beside.CStr(), false);
    return moved;
}

uint64_t SystemCachingClock::Now()
{
    const time_t now = time(nullptr);
    // time() reports failure as -1, which as an unsigned value would be a huge time and make every
    // cache look expired.
    return now < 0 ? 0 : uint64_t(now);
}

Seam<CachingClockInterface>& CachingClockSeam()
{
    return s_ClockSeam;
}

uint64_t GetCachingTime()
{
    return s_ClockSeam->Now();
}

String GetCachingRoot()
{
    const String localLow = LocalLowFolder();
    if (localLow.Empty())
        return String();
    const String base = AppendPathName(localLow, "Sorvi");
    const String current = AppendPathName(base, "WebPlayer/Cache");
    if (IsDirectoryCreated(current))
        return current;
    const String old = AppendPathName(base, "Web Player/Cache");
    if (IsDirectoryCreated(old))
        return old;
    return current;
}

String GetCachingPath(const String& subPath, bool create)
{
    const String root = GetCachingRoot();
    if (root.Empty())
        return String();
    // An empty sub-path with create set goes on, so that the root itself gets created.
    if (subPath.Empty() && !create)
        return root;
    const String path = AppendPathName(root, subPath);
    if (create && !IsDirectoryCreated(path))
    {
        CriticalSection::AutoLock lock(GetFolderCreationLock());
        if (!CreateDirectoryRecursive(path))
            return String();
    }
    return path;
}

bool DeleteCacheFolder(const String& path)
{
    if (path.Empty() || !IsAbsoluteFilePath(path))
        return false;
    FileLocator locator(path.CStr());
    const bool deleted = locator.Delete(true);
    locator.Release();
    return deleted;
}

// ---------------------------------------------------------------------------

Cache::Cache() : m_Path(kMemFile) {}

Cache::~Cache()
{
    // Ends a running scan early, since IndexFolders checks m_Ready before each folder. The wait
    // must come before the lock is taken: the thread needs m_Lock to finish. Lock files still held
    // are then deleted with their locators, which the table owns.
    m_Ready.store(true);
    m_IndexThread.WaitForExit();
    CriticalSection::AutoLock lock(m_Lock);
    for (auto& [folder, locator] : m_LockTable)
    {
        locator->Reopen(8);
        locator->Delete(false);
        locator->Release();
        delete locator;
    }
    m_LockTable.clear();
    m_Entries.clear();
}

String Cache::GetCacheFolder() const
{
    return GetCachingPath(m_Path, false);
}

String Cache::GetFolderPath(const String& subPath, bool create) const
{
    return GetCachingPath(AppendPathName(m_Path, subPath), create);
}

bool Cache::Init(const String& path, bool startIndexing)
{
    m_Path = path;
    // The fallback for a folder without a readable index: it expires one full delay from now. A
    // usable time in the index file replaces it.
    m_ExpirationTime = GetCachingTime() + uint64_t(m_ExpirationDelay);
    const String folder = GetCacheFolder();
    String text;
    uint64_t expiration = 0;
    if (!folder.Empty() && ReadWholeFile(text, AppendPathName(folder, kCacheInfoFileName)) &&
        ParseCacheIndexText(text.CStr(), text.Length(), expiration))
        m_ExpirationTime = expiration;
    if (!startIndexing)
    {
        m_Ready.store(true);
        return true;
    }
    // Has to be false before the thread starts, because the scan takes true as its signal to stop.
    m_Ready.store(false);
    {
        CriticalSection::AutoLock lock(m_Lock);
        m_SpaceUsed = 0;
        m_Entries.clear();
    }
    m_IndexThread.SetName("ReadCacheIndex");
    // Without a thread nobody else would set the flag, so the cache is declared ready with an
    // empty index.
    if (!m_IndexThread.Run(&Cache::IndexEntry, this))
        m_Ready.store(true);
    return true;
}

void* Cache::IndexEntry(void* self)
{
    static_cast<Cache*>(self)->IndexFolders();
    return nullptr;
}

void Cache::IndexFolders()
{
    const String folder = GetCacheFolder();
    std::vector<String> paths;
    if (!folder.Empty())
        GetDirectoryContents(folder, paths, kDirectoryContentsAbsolute);
    std::sort(paths.begin(), paths.end());
    for (const String& path : paths)
    {
        // A stopped scan still falls through to the end, writes the index from what it has
        // gathered and sets m_Ready.
        if (m_Ready.load() || m_IndexThread.IsQuitSignaled())
            break;
        FileLocator locator(path.CStr());
        const bool isFolder = locator.IsDirectory() && !locator.GetHandler()->IsSymlink(locator);
        locator.Release();
        if (isFolder)
            AddVersionFolder(path, GetFolderContentSize(path));
    }
    // The index is written without touch, so scanning a cache does not extend its life. m_Ready is
    // set last, after the entries and the file are complete.
    CriticalSection::AutoLock lock(m_Lock);
    WriteIndexFile(false);
    m_Ready.store(true);
}

void Cache::AddVersionFolder(const String& folder, uint64_t size)
{
    uint64_t time = 0;
    ReadVersionFile(folder, &time, nullptr);
    const uint64_t now = GetCachingTime();
    const uint64_t delay = uint64_t(m_ExpirationDelay);
    // A time of 0 is unknown and never expires, but it sorts first and so is the first candidate
    // for eviction. The middle test keeps now - delay from wrapping below zero. With now 1000 and
    // a delay of 300, a folder last used at 600 is deleted and one used at 700 is kept.
    if (time > 0 && now > delay && time < now - delay)
    {
        DeleteCacheFolder(folder);
        return;
    }
    CriticalSection::AutoLock lock(m_Lock);
    m_SpaceUsed += size;
    m_Entries.emplace(time, Indexed{folder, size});
}

void Cache::WriteIndexFile(bool touch)
{
    const String folder = GetCacheFolder();
    // A cache that has no folder yet gets no index file; writing one does not create the folder.
    if (folder.Empty() || !IsDirectoryCreated(folder))
        return;
    if (touch)
        m_ExpirationTime = GetCachingTime() + uint64_t(m_ExpirationDelay);
    // The map is ordered by time, so its first key is the oldest use. An empty index writes 0.
    uint64_t oldest = 0;
    {
        CriticalSection::AutoLock lock(m_Lock);
        if (!m_Entries.empty())
            oldest = m_Entries.begin()->first;
    }
    WriteCacheTextFile(AppendPathName(folder, kCacheInfoFileName),
                       FormatCacheIndexText(m_ExpirationTime.load(), oldest));
}

void Cache::SetExpirationDelay(int seconds)
{
    m_ExpirationDelay = seconds;
    if (seconds > kMaximumExpirationDelay)
    {
        ErrorString(FormatString("Cache expiration may not be higher then %d", kMaximumExpirationDelay));
        m_ExpirationDelay = kMaximumExpirationDelay;
    }
    // The touch makes the new delay count from now and stores the resulting expiry, so it holds
    // for the next start too.
    WriteIndexFile(true);
}

uint64_t Cache::GetSpaceUsed()
{
    CriticalSection::AutoLock lock(m_Lock);
    return m_SpaceUsed;
}

// The smaller of what the cache's own limit leaves and what the disk has. With a limit of 1000 and
// 400 used, 600 remain; a disk with 250 free gives 250, one with 900 free gives 600. Already being
// over the limit gives 0. When the disk cannot be queried, the limit alone decides.
uint64_t Cache::GetSpaceFree()
{
    uint64_t free;
    {
        CriticalSection::AutoLock lock(m_Lock);
        const uint64_t maximum = m_MaximumAvailableDiskSpace.load();
        free = m_SpaceUsed < maximum ? maximum - m_SpaceUsed : 0;
    }
    const String root = GetCachingRoot();
    uint64_t available = 0;
    if (!root.Empty() && CreateDirectoryRecursive(root) &&
        GetFileSystem().GetLocalHandler().GetDiskFreeSpace(ResolvePath(root).CStr(), available) && available < free)
        return available;
    return free;
}

// More than a test: true means that the folder has just been deleted, so the caller must drop its
// entry. The lock table covers folders locked through this cache, the locator's lock query covers
// the rest. Call with m_Lock held.
bool Cache::CanEvict(const String& folder)
{
    if (!IsDirectoryCreated(folder) || m_LockTable.count(folder) != 0)
        return false;
    FileLocator locator(folder.CStr());
    const bool inUse = locator.IsLocked();
    locator.Release();
    return !inUse && DeleteCacheFolder(folder);
}

bool Cache::EvictOldest(uint64_t& freed)
{
    // Entries that cannot go are skipped and stay in the index, so a locked old version does not
    // block the eviction of a newer one. The loop returns right after the erase, which invalidates
    // the iterator.
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (!CanEvict(it->second.path))
            continue;
        const uint64_t size = it->second.size;
        m_SpaceUsed = m_SpaceUsed >= size ? m_SpaceUsed - size : 0;
        freed += size;
        m_Entries.erase(it);
        return true;
    }
    return false;
}

bool Cache::IsBelowFree(uint32_t bytes) const
{
    const uint64_t maximum = m_MaximumAvailableDiskSpace.load();
    // Testing for an exceeded limit first keeps the subtraction from wrapping. With a limit of 100
    // and 80 used, 20 remain, so a request for 30 is short and one for 20 is not.
    return m_SpaceUsed > maximum || maximum - m_SpaceUsed < bytes;
}

// Looks at the cache's own limit only; EnsureFreeSpace also takes the disk into account. The loop
// ends when the request fits or nothing more can be evicted, and the last test tells which.
bool Cache::FreeSpace(uint32_t bytes)
{
    CriticalSection::AutoLock lock(m_Lock);
    uint64_t freed = 0;
    while (IsBelowFree(bytes) && EvictOldest(freed))
    {
    }
    return !IsBelowFree(bytes);
}

// The disk is queried once, then each evicted size is added to the figure. With 10 free and 50
// wanted, evicting 30 and then 20 gives 60 and stops. Versions already evicted stay deleted when
// the result is false.
bool Cache::EnsureFreeSpace(uint64_t bytes)
{
    CriticalSection::AutoLock lock(m_Lock);
    uint64_t free = GetSpaceFree();
    while (free < bytes && EvictOldest(free))
    {
    }
    return free >= bytes;
}

// Locks are not counted: a second call for the same folder does nothing, and a single UnlockFolder
// releases it.
void Cache::LockFolder(const String& folder)
{
    CriticalSection::AutoLock lock(m_Lock);
    auto inserted = m_LockTable.emplace(folder, nullptr);
    if (!inserted.second)
        return;
    const String path = AppendPathName(folder, kCacheLockFileName);
    CreateFileIfMissing(ResolvePath(path).CStr());
    FileLocator* locator = new FileLocator(path.CStr());
    locator->Reopen(2);
    inserted.first->second = locator;
}

void Cache::UnlockFolder(const String& folder)
{
    FileLocator* locator = nullptr;
    {
        // Taking the locator out of the table under the lock gives it to one caller only; the file
        // work then runs without holding the lock.
        CriticalSection::AutoLock lock(m_Lock);
        auto it = m_LockTable.find(folder);
        if (it == m_LockTable.end())
            return;
        locator = it->second;
        m_LockTable.erase(it);
    }
    locator->Reopen(8);
    locator->Delete(false);
    locator->Release();
    delete locator;
}

// The time is the map's key and cannot be changed in place, so the entry is copied, erased and
// inserted again under the new time. A folder that is not in the index is ignored.
void Cache::MarkUsed(const String& folder, uint64_t time)
{
    CriticalSection::AutoLock lock(m_Lock);
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (it->second.path == folder)
        {
            Indexed entry = it->second;
            m_Entries.erase(it);
            m_Entries.emplace(time, entry);
            return;
        }
    }
}

void Cache::WaitUntilIndexed()
{
    m_IndexThread.WaitForExit();
}

void Cache::StopIndexing()
{
    m_IndexThread.WaitForExit(true);
}

bool Cache::Clean()
{
    // The scan is stopped before m_Lock is taken; waiting with the lock held would deadlock, as
    // the thread needs it to add folders.
    if (!m_Ready.load())
        m_IndexThread.WaitForExit(true);
    {
        CriticalSection::AutoLock lock(m_Lock);
        // One locked version is enough to refuse the whole clean, with the index left as it is.
        if (!m_LockTable.empty())
            return false;
        if (!RemoveNamedCacheFolder(m_Path))
            return false;
        m_SpaceUsed = 0;
        m_Entries.clear();
    }
    // The list is collected again on next use; a cache of the list itself
    // keeps it (destroying it would destroy this cache).
    if (!IsInCacheList(this))
        DestroyCacheList();
    return true;
}

std::vector<Cache::Entry> Cache::GetEntries()
{
    CriticalSection::AutoLock lock(m_Lock);
    std::vector<Entry> entries;
    for (const auto& [time, entry] : m_Entries)
        entries.push_back({entry.path, entry.size, time});
    return entries;
}
