#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Threads/Thread.h"

class FileLocator;

// Seconds since 1970 as the caches see them: the system clock, which tests
// replace through the seam.
class CachingClockInterface
{
public:
    virtual uint64_t Now() = 0;

protected:
    ~CachingClockInterface() = default;
};

class SystemCachingClock final : public CachingClockInterface
{
public:
    uint64_t Now() override;
};

Seam<CachingClockInterface>& CachingClockSeam();
uint64_t GetCachingTime();

// "<LocalLow>/Sorvi/WebPlayer/Cache", or "Web Player/Cache" when only that
// folder exists. Empty when there is no LocalLow folder.
String GetCachingRoot();
// The root joined with the sub-path, created with its parents when create is
// set. Empty when there is no root or creation fails.
String GetCachingPath(const String& subPath, bool create);
// Deletes a folder of the cache with its contents. Links are removed, never
// followed. An empty or relative path is refused.
bool DeleteCacheFolder(const String& path);
// Creates or truncates the file, marks it not content-indexed and writes the
// text; false when any step fails.
bool WriteCacheTextFile(const String& path, const String& text);

// One named cache folder under the caching root: its index of version
// folders (oldest last use first), the "__info" index file, its expiration
// time, space accounting with eviction of the least recently used versions,
// and the "__lock" files that keep versions in use from being deleted.
class Cache
{
public:
    static constexpr int kMaximumExpirationDelay = 12960000; // 150 days
    static constexpr uint64_t kDefaultExpirationTime = 2147483647;

    struct Entry
    {
        String path;
        uint64_t size;
        uint64_t time;
    };

    Cache();
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // Reads the expiration time from the folder's index and, with start
    // indexing, indexes the version folders on the "ReadCacheIndex" thread.
    bool Init(const String& path, bool startIndexing);
    void WriteIndexFile(bool touch);
    void SetExpirationDelay(int seconds);
    String GetFolderPath(const String& subPath, bool create) const;
    void AddVersionFolder(const String& folder, uint64_t size);

    uint64_t GetSpaceFree();
    bool FreeSpace(uint32_t bytes);
    bool EnsureFreeSpace(uint64_t bytes);

    void LockFolder(const String& folder);
    void UnlockFolder(const String& folder);
    void MarkUsed(const String& folder, uint64_t time);
    bool Clean();

    const String& GetPath() const { return m_Path; }
    // The cache folder under the caching root (empty without a root).
    String GetCacheFolder() const;
    bool IsScopedToPlayer() const { return m_ScopedToPlayer; }
    void SetScopedToPlayer(bool scoped) { m_ScopedToPlayer = scoped; }
    uint64_t GetExpirationTime() const { return m_ExpirationTime; }
    int GetExpirationDelay() const { return m_ExpirationDelay; }
    uint64_t GetSpaceUsed();
    uint64_t GetMaximumAvailableDiskSpace() const { return m_MaximumAvailableDiskSpace.load(); }
    void SetMaximumAvailableDiskSpace(uint64_t bytes) { m_MaximumAvailableDiskSpace = bytes; }
    bool IsReady() const { return m_Ready.load(); }
    // Waits for the indexing thread to end.
    void WaitUntilIndexed();
    // Tells the indexing thread to quit and waits for it.
    void StopIndexing();
    // A copy of the entries, oldest first.
    std::vector<Entry> GetEntries();

private:
    struct Indexed
    {
        String path;
        uint64_t size;
    };
    using Entries = std::multimap<uint64_t, Indexed>;

    static void* IndexEntry(void* self);
    void IndexFolders();
    // Removes one evictable entry (oldest first); false when none can go.
    // Called with the lock held; the removed size is added to freed.
    bool EvictOldest(uint64_t& freed);
    bool CanEvict(const String& folder);
    bool IsBelowFree(uint32_t bytes) const;

    bool m_ScopedToPlayer = true;
    String m_Path;
    // Read by the indexing thread while the main thread may change them.
    std::atomic<uint64_t> m_ExpirationTime{kDefaultExpirationTime};
    uint64_t m_SpaceUsed = 0; // under m_Lock
    std::atomic<uint64_t> m_MaximumAvailableDiskSpace{0};
    std::atomic<int> m_ExpirationDelay{kMaximumExpirationDelay};
    Thread m_IndexThread;
    CriticalSection m_Lock;
    Entries m_Entries;
    std::map<String, FileLocator*> m_LockTable;
    std::atomic<bool> m_Ready{false};
};
