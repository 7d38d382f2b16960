#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Hashing/Hash128.h"
#include "Runtime/Shell/Caching/Cache.h"

// The process-wide owner of the active cache and of the list of all caches
// under the caching root. A cached version of a download is one folder of a
// cache, named by the SHA-1 of its URL and version hash, holding the files
// and a version file "__info".
class CachingManager
{
public:
    CachingManager() = default;
    ~CachingManager();
    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    // Sets up the default cache (the company-and-product folder), removes
    // expired caches and stale temporary downloads.
    void Init();
    // Stops the indexing threads of the current cache and the cache list.
    void StopIndexing();
    bool SetCache(const String& path, uint64_t maximumAvailableDiskSpace, bool scopedToPlayer);
    bool IsVersionCached(const String& url, const Hash128& version);
    bool MarkAsUsed(const String& url, const Hash128& version);
    void UnlockFolder(const String& folder);
    // The version folder of a request in the current cache.
    String GetVersionFolder(const String& url, const Hash128& version);

    Cache* GetCurrentCache() const { return m_CurrentCache; }
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool GetCompressionEnabled() const { return m_CompressionEnabled; }
    bool SetCompressionEnabled(bool enabled)
    {
        m_CompressionEnabled = enabled;
        return m_CompressionEnabled;
    }

    // The script API's view of the current cache (0 or false without one).
    uint64_t GetSpaceUsed();
    uint64_t GetSpaceFree();
    uint64_t GetMaximumAvailableDiskSpace() const;
    void SetMaximumAvailableDiskSpace(uint64_t bytes);
    int GetExpirationDelay() const;
    void SetExpirationDelay(int seconds);
    bool GetReady() const;
    bool CleanCache();

    // The entries that loaded bundles hold while they use their cache folder.
    void MarkEntryInUse(const String& dataFolder);
    // Hands the entry back; one that is not held changes nothing.
    void ReleaseEntry(const String& dataFolder);
    bool IsEntryInUse(const String& dataFolder);

private:
    void DestroyCurrentCache();

    Cache* m_CurrentCache = nullptr;
    bool m_Enabled = false;
    bool m_CompressionEnabled = true;
    CriticalSection m_InUseLock;
    std::vector<String> m_InUse;
};

// Created and initialised on first use; never destroyed.
CachingManager& GetCachingManager();

// One cache per folder under the caching root, collected (and indexed) on
// first use.
std::vector<Cache*>& GetCacheList();
void DestroyCacheList();
bool IsInCacheList(const Cache* cache);
// Constructs a cache for every folder under the root but "Temp"; expired
// caches are deleted with their folders instead.
void CollectCaches(std::vector<Cache*>& list, bool startIndexing);
// Deletes the cache folder unless a file below it is in use, then destroys
// the cache list.
bool CleanNamedCache(const String& path);
// The deletion alone.
bool RemoveNamedCacheFolder(const String& path);

String GetVersionFolderName(const Cache& cache, const String& url, const Hash128& version);
bool ReadVersionFile(const String& folder, uint64_t* time, std::vector<String>* files);
// The written text's length, 0 when the file could not be written.
size_t WriteVersionFile(const String& folder, const std::vector<String>& files, uint64_t time);
size_t WriteVersionFileNow(const String& folder, const std::vector<String>& files);

// A new, empty, uniquely named folder below the caching root's "Temp".
String GetCachingTempFolder();
// Deletes what "Temp" holds, except folders another process holds locked.
void CleanCachingTempFolder();
bool MoveCacheFolder(const String& source, const String& destination);
