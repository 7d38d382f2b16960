#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Threads/ReadWriteLock.h"
#include "Runtime/Foundation/Files/FileHandler.h"

class ArchiveFileHandler;
class ArchiveStorageReader;

// An open-addressing map from String to String: a power-of-two number of
// buckets (at least 32), probing by 1, 2, 3 ... from the key's xxHash32
// (seed 0x8F37154B); free buckets hold the empty key and removed ones "<>",
// so neither can be stored. It grows when more than half of the buckets
// would be taken and shrinks, at the next insertion, below a fifth.
class StringRedirectMap
{
public:
    static constexpr size_t kMinimumBuckets = 32;
    static constexpr uint32_t kHashSeed = 0x8F37154B;

    explicit StringRedirectMap(MemoryLabel label);
    ~StringRedirectMap();
    StringRedirectMap(const StringRedirectMap&) = delete;
    StringRedirectMap& operator=(const StringRedirectMap&) = delete;

    // Adds or replaces; false for the two reserved keys or when memory runs out.
    bool Insert(const String& key, const String& value);
    bool Erase(const String& key);
    // The value of the key, or null.
    const String* Find(const char* key, size_t length) const;
    size_t Size() const { return m_Count; }
    size_t BucketCount() const { return m_BucketCount; }

    static uint32_t Hash(const char* key, size_t length);

private:
    struct Slot
    {
        String key;
        String value;
    };
    size_t FindSlot(const char* key, size_t length) const;
    bool Rehash(size_t bucketCount);
    static size_t BucketsFor(size_t count);

    Slot* m_Slots = nullptr;
    size_t m_BucketCount = 0;
    size_t m_Count = 0;
    size_t m_Deleted = 0;
    MemoryLabel m_Label;
};

// The handler of the "archive:/" paths of archives mounted at run time. It
// is mounted in the file system while it has archives or redirects, and
// binds each of its paths either to the real path its redirect map names or
// to its archive handler (the local handler while it has none).
class ArchiveRedirectHandler : public FileHandler
{
public:
    explicit ArchiveRedirectHandler(const char* prefix);
    ~ArchiveRedirectHandler() override;

    bool MountArchive(ArchiveStorageReader* archive);
    void UnmountArchive(ArchiveStorageReader* archive);

    // Relative path (after the prefix) to real path. Entries are added by
    // the code that owns them; the handler only reads them.
    bool AddRedirect(const String& relativePath, const String& realPath);
    bool RemoveRedirect(const String& relativePath);

    const String& GetPrefix() const { return m_Prefix; }
    bool IsRegistered() const { return m_Registered; }
    ArchiveFileHandler* GetArchives() const { return m_Archives.load(std::memory_order_acquire); }

    bool HandlesPath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    String ToAbsolutePath(const char* path) override;
    void InitLocator(FileLocator& locator) override;
    const char* GetName() const override { return "ArchiveRedirect"; }

private:
    bool OwnsPath(const char* path) const;
    // Unregisters when no redirect and no archive is left.
    void UnregisterIfUnused();

    StringRedirectMap m_Redirects;
    mutable ReadWriteLock m_RedirectLock;
    CriticalSection m_MountLock;
    std::atomic<ArchiveFileHandler*> m_Archives{nullptr};
    String m_Prefix;
    bool m_Registered = false;
};

// The process's redirect handler for "archive:/", created on first use.
ArchiveRedirectHandler& GetArchiveRedirectHandler();
void DestroyArchiveRedirectHandler();
