/*
 * Turns paths under the handler's prefix into locators that other handlers can open. A path is
 * looked up in a hash map of redirects first: a hit replaces the locator's path and passes it to
 * the handler of the new path. A miss goes to the archive handler, which MountArchive creates on
 * demand, or to the local handler while there is none. The mount lock guards creation and
 * registration, a read-write lock guards the map, and the archive pointer is atomic so that
 * InitLocator needs no mount lock. One process-wide instance is created on first use and destroyed
 * explicitly.
 */
#include "Runtime/Persistence/Archive/ArchiveRedirectHandler.h"

#include <cstring>
#include <new>
#include <xxhash.h>

#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Persistence/Archive/ArchiveFileHandler.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Files/LocalFileHandler.h"

namespace
{
constexpr char kDeletedKey[] = "<>";
// Redirects that lead back into this handler are followed this many times.
constexpr int kMaxRedirectHops = 8;

bool IsReservedKey(const char* key, size_t length)
{
    return length == 0 || (length == 2 && memcmp(key, kDeletedKey, 2) == 0);
}
} // namespace

// ---------------------------------------------------------------------------
// StringRedirectMap

StringRedirectMap::StringRedirectMap(MemoryLabel label) : m_Label(label)
{
    // If this allocation fails, the map stays without buckets: lookups find nothing, and the next
    // Insert tries again because 1 is more than half of zero buckets.
    Rehash(kMinimumBuckets);
}

StringRedirectMap::~StringRedirectMap()
{
    for (size_t i = 0; i < m_BucketCount; ++i)
        m_Slots[i].~Slot();
    if (m_Slots)
        LabelFree(m_Slots, m_Label);
}

uint32_t StringRedirectMap::Hash(const char* key, size_t length)
{
    return XXH32(key, length, kHashSeed);
}

size_t StringRedirectMap::BucketsFor(size_t count)
{
    size_t buckets = kMinimumBuckets;
    // At most half of the buckets may be taken: 16 entries fit in 32 buckets, 17 need 64. Doubling
    // keeps the power of two that the index masks rely on.
    while (count > buckets / 2)
        buckets *= 2;
    return buckets;
}

size_t StringRedirectMap::FindSlot(const char* key, size_t length) const
{
    if (!m_Slots || IsReservedKey(key, length))
        return SIZE_MAX;
    const size_t mask = m_BucketCount - 1;
    size_t index = Hash(key, length) & mask;
    // Steps of 1, 2, 3 ... reach each bucket once when their number is a power of two, so one
    // round of that length is a complete search.
    for (size_t step = 1; step <= m_BucketCount; ++step)
    {
        const String& slotKey = m_Slots[index].key;
        // A free bucket ends the search, but a removed one is passed over, since the key may have
        // been stored behind it.
        if (slotKey.Empty())
            return SIZE_MAX;
        if (slotKey.Equals(key, length))
            return index;
        index = (index + step) & mask;
    }
    return SIZE_MAX;
}

bool StringRedirectMap::Rehash(size_t bucketCount)
{
    Slot* slots = static_cast<Slot*>(LabelAlloc(bucketCount * sizeof(Slot), alignof(Slot), m_Label,
                                                kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    // Nothing has been changed yet, so the old table stays in use after a failed allocation.
    if (!slots)
        return false;
    for (size_t i = 0; i < bucketCount; ++i)
        new (&slots[i]) Slot{String(m_Label), String(m_Label)};

    const size_t mask = bucketCount - 1;
    for (size_t i = 0; i < m_BucketCount; ++i)
    {
        Slot& old = m_Slots[i];
        if (!IsReservedKey(old.key.CStr(), old.key.Length()))
        {
            size_t index = Hash(old.key.CStr(), old.key.Length()) & mask;
            // Keys are unique in the old table, so the first free bucket will do without comparing
            // keys. BucketsFor leaves at least half of the buckets free, which ends this loop.
            for (size_t step = 1; !slots[index].key.Empty(); ++step)
                index = (index + step) & mask;
            slots[index].key = static_cast<String&&>(old.key);
            slots[index].value = static_cast<String&&>(old.value);
        }
        old.~Slot();
    }
    if (m_Slots)
        LabelFree(m_Slots, m_Label);
    m_Slots = slots;
    m_BucketCount = bucketCount;
    // The markers of removed keys were not carried over. m_Count keeps its value, as every live
    // entry moved.
    m_Deleted = 0;
    return true;
}

bool StringRedirectMap::Insert(const String& key, const String& value)
{
    if (IsReservedKey(key.CStr(), key.Length()))
        return false;
    const size_t existing = FindSlot(key.CStr(), key.Length());
    if (existing != SIZE_MAX)
    {
        m_Slots[existing].value = value;
        return true;
    }
    // Grow past half full (removed buckets count as taken); shrink after
    // removals left fewer than a fifth in use.
    const bool tooFull = m_Count + m_Deleted + 1 > m_BucketCount / 2;
    // With 128 buckets, an insertion that makes 25 entries rehashes down to 64 (125 < 128), while
    // one that makes 26 does not.
    const bool tooEmpty = m_BucketCount > kMinimumBuckets && (m_Count + 1) * 5 < m_BucketCount;
    // The new size follows from the live entries alone. With 32 buckets, 10 entries and 6 removed
    // ones, 17 > 16 triggers a rehash to 32 buckets again, which just clears the markers.
    if ((tooFull || tooEmpty) && !Rehash(BucketsFor(m_Count + 1)))
        return false;

    const size_t mask = m_BucketCount - 1;
    size_t index = Hash(key.CStr(), key.Length()) & mask;
    for (size_t step = 1;; ++step)
    {
        const String& slotKey = m_Slots[index].key;
        // FindSlot has shown that the key is absent, so a removed bucket can be reused at once.
        // The loop needs no bound because at least half of the buckets are free here.
        if (IsReservedKey(slotKey.CStr(), slotKey.Length()))
            break;
        index = (index + step) & mask;
    }
    // A bucket that is not empty here holds the marker; taking it over moves it from the removed
    // to the live count.
    if (!m_Slots[index].key.Empty())
        --m_Deleted;
    m_Slots[index].key = key;
    m_Slots[index].value = value;
    ++m_Count;
    return true;
}

bool StringRedirectMap::Erase(const String& key)
{
    const size_t index = FindSlot(key.CStr(), key.Length());
    if (index == SIZE_MAX)
        return false;
    // Emptying the key instead would cut the probe path to keys stored behind this bucket.
    m_Slots[index].key = kDeletedKey;
    m_Slots[index].value.Clear();
    --m_Count;
    ++m_Deleted;
    return true;
}

const String* StringRedirectMap::Find(const char* key, size_t length) const
{
    const size_t index = FindSlot(key, length);
    // The pointer leads into the table, and a later change of the map may invalidate it, so the
    // caller must keep the map locked while using it.
    return index == SIZE_MAX ? nullptr : &m_Slots[index].value;
}

// ---------------------------------------------------------------------------
// ArchiveRedirectHandler

ArchiveRedirectHandler::ArchiveRedirectHandler(const char* prefix) : m_Redirects(kMemFile), m_Prefix(prefix, kMemFile)
{
}

ArchiveRedirectHandler::~ArchiveRedirectHandler()
{
    // A handler that goes away must not stay in the mount list.
    if (m_Registered && IsFileSystemCreated())
        GetFileSystem().Unmount(this);
    DeleteLabelled(m_Archives.load(std::memory_order_acquire), kMemFile);
}

bool ArchiveRedirectHandler::MountArchive(ArchiveStorageReader* archive)
{
    CriticalSection::AutoLock lock(m_MountLock);
    ArchiveFileHandler* archives = m_Archives.load(std::memory_order_acquire);
    if (!archives)
    {
        archives = NewLabelled<ArchiveFileHandler>(kMemFile, m_Prefix.CStr());
        // InitLocator loads this pointer without the mount lock; the release store makes the
        // finished object visible to it.
        m_Archives.store(archives, std::memory_order_release);
    }
    if (!m_Registered)
        m_Registered = GetFileSystem().Mount(this);
    const bool added = archives && archives->AddStorage(archive);
    // A refused archive must not leave the handler registered for nothing.
    if (!added)
        UnregisterIfUnused();
    return added;
}

void ArchiveRedirectHandler::UnmountArchive(ArchiveStorageReader* archive)
{
    CriticalSection::AutoLock lock(m_MountLock);
    ArchiveFileHandler* archives = m_Archives.load(std::memory_order_acquire);
    if (archives)
        archives->RemoveStorage(archive);
    UnregisterIfUnused();
}

void ArchiveRedirectHandler::UnregisterIfUnused()
{
    // The caller holds m_MountLock. The redirect lock is taken inside it, so no code may ask for
    // the mount lock while holding the redirect lock.
    if (!m_Registered)
        return;
    size_t redirects;
    {
        ReadWriteLock::AutoReadLock lock(m_RedirectLock);
        redirects = m_Redirects.Size();
    }
    ArchiveFileHandler* archives = m_Archives.load(std::memory_order_acquire);
    if (redirects == 0 && (!archives || !archives->HasStorages()))
    {
        GetFileSystem().Unmount(this);
        m_Registered = false;
    }
}

bool ArchiveRedirectHandler::AddRedirect(const String& relativePath, const String& realPath)
{
    ReadWriteLock::AutoWriteLock lock(m_RedirectLock);
    return m_Redirects.Insert(relativePath, realPath);
}

bool ArchiveRedirectHandler::RemoveRedirect(const String& relativePath)
{
    bool removed;
    {
        // The write lock ends with this block because UnregisterIfUnused takes the same lock for
        // reading.
        ReadWriteLock::AutoWriteLock lock(m_RedirectLock);
        removed = m_Redirects.Erase(relativePath);
    }
    CriticalSection::AutoLock lock(m_MountLock);
    UnregisterIfUnused();
    return removed;
}

bool ArchiveRedirectHandler::OwnsPath(const char* path) const
{
    return path && strncmp(path, m_Prefix.CStr(), m_Prefix.Length()) == 0;
}

bool ArchiveRedirectHandler::HandlesPath(const char* path)
{
    return OwnsPath(path);
}

bool ArchiveRedirectHandler::IsAbsolutePath(const char* path)
{
    return OwnsPath(path);
}

String ArchiveRedirectHandler::ToAbsolutePath(const char* path)
{
    if (OwnsPath(path))
        return String(path, kMemFile);
    return AppendPathName(m_Prefix, String(path ? path : "", kMemFile));
}

void ArchiveRedirectHandler::InitLocator(FileLocator& locator)
{
    for (int hop = 0; hop < kMaxRedirectHops; ++hop)
    {
        const char* relative = SkipPathPrefix(locator.GetPath(), m_Prefix.CStr(), m_Prefix.Length(), true);
        bool redirected = false;
        {
            ReadWriteLock::AutoReadLock lock(m_RedirectLock);
            // The target points into the map, so it is handed to the locator before the read lock
            // ends.
            const String* target = m_Redirects.Find(relative, strlen(relative));
            if (target)
            {
                locator.SetPathRaw(target->CStr());
                redirected = true;
            }
        }
        if (!redirected)
            break;
        FileHandler* handler = GetFileSystem().FindHandler(locator.GetPath());
        // A target under this handler's own prefix goes round again and may be redirected once
        // more; any other target is finished by its own handler.
        if (handler != this)
        {
            if (handler)
                handler->InitLocator(locator);
            else
                locator.SetHandlers(nullptr, nullptr);
            return;
        }
    }
    // Reached when no redirect matches, or with the last path after eight hops, so that a circle
    // of redirects ends too.
    ArchiveFileHandler* archives = m_Archives.load(std::memory_order_acquire);
    if (archives)
        archives->InitLocator(locator);
    else
        GetFileSystem().GetLocalHandler().InitLocator(locator);
}

// ---------------------------------------------------------------------------

namespace
{
std::atomic<ArchiveRedirectHandler*> s_RedirectHandler{nullptr};

CriticalSection& RedirectHandlerCreationLock()
{
    static CriticalSection lock;
    return lock;
}
} // namespace

ArchiveRedirectHandler& GetArchiveRedirectHandler()
{
    ArchiveRedirectHandler* handler = s_RedirectHandler.load(std::memory_order_acquire);
    if (handler)
        return *handler;
    CriticalSection::AutoLock lock(RedirectHandlerCreationLock());
    // Another thread may have created the handler while this one waited for the lock.
    handler = s_RedirectHandler.load(std::memory_order_acquire);
    if (!handler)
    {
        handler = NewLabelled<ArchiveRedirectHandler>(kMemFile, "archive:/");
        s_RedirectHandler.store(handler, std::memory_order_release);
    }
    return *handler;
}

void DestroyArchiveRedirectHandler()
{
    CriticalSection::AutoLock lock(RedirectHandlerCreationLock());
    // The pointer is cleared before the object is deleted, so a later call creates a new handler.
    // References handed out earlier are dead from here on.
    DeleteLabelled(s_RedirectHandler.exchange(nullptr, std::memory_order_acq_rel), kMemFile);
}
