/*
 * Feeds downloaded bytes to a bundle load operation and tracks each stream until its bundle can be
 * taken. A new stream joins a circular list that holds one reference to it; Feed records failure
 * or completion in atomic flags, and the player loop phase publishes finished streams, which leave
 * the list and lose that reference. The reference count and the links change under the one stream
 * lock, which has to be re-entrant because publishing releases streams while holding it.
 * TakeAssetBundle then completes the load and gives the bundle's instance id.
 */
#include "Runtime/Bundles/AssetBundleDownloadStream.h"

#include "Runtime/Bundles/AssetBundleLoadOperation.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shell/Caching/CachingManager.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

// The circular list of live streams behind its head node; guarded by the
// process-wide, re-entrant stream lock.
struct DownloadStreamList
{
    static CriticalSection& Lock()
    {
        static CriticalSection lock;
        return lock;
    }
    static AssetBundleDownloadStream*& Head()
    {
        static AssetBundleDownloadStream* head = nullptr;
        return head;
    }
    // The head, created on first use (or by the deferred static).
    static AssetBundleDownloadStream* EnsureHead()
    {
        AssetBundleDownloadStream*& head = Head();
        if (!head)
        {
            head = new AssetBundleDownloadStream();
            // An empty list is the head linked to itself, so Append and Unlink need no special
            // case for the first or last stream.
            head->m_Previous = head;
            head->m_Next = head;
        }
        return head;
    }
    static void Append(AssetBundleDownloadStream* stream)
    {
        AssetBundleDownloadStream* head = EnsureHead();
        // The new stream goes just before the head, which is the end of the list, so visits run in
        // order of creation.
        stream->m_Previous = head->m_Previous;
        stream->m_Next = head;
        head->m_Previous->m_Next = stream;
        head->m_Previous = stream;
    }
    static void Destroy(AssetBundleDownloadStream* stream) { delete stream; }
    template <typename Visit> static void ForEach(Visit visit);
    static void PublishAll();
    static void DestroyAll();
    static int Count();
};

namespace
{
void CreateStreamList(void*)
{
    CriticalSection::AutoLock lock(DownloadStreamList::Lock());
    DownloadStreamList::EnsureHead();
}

void DestroyStreamList(void*)
{
    DestroyDownloadStreamList();
}

// The comma expression makes the registration part of this constant's initializer, so it runs
// during static initialization.
[[maybe_unused]] const int s_Registered =
    (RegisterDeferredStaticFunction(&CreateStreamList, &DestroyStreamList, 0, nullptr), 0);
} // namespace

AssetBundleDownloadStream::AssetBundleDownloadStream(const String& url, const Hash128& version, uint32_t crc,
                                                     bool useCache)
    : m_Error(kMemFile)
{
    // May be null. The stream is then still listed, but Feed does nothing, IsPublishable stays
    // false and TakeAssetBundle returns 0.
    m_Loader = AssetBundleStreamLoadMakerSeam()->MakeStreamLoadOperation(url);
    if (m_Loader)
    {
        // Without a current cache the bundle can only be kept in memory.
        const Cache* cache = useCache ? GetCachingManager().GetCurrentCache() : nullptr;
        if (cache != nullptr)
            m_Loader->SetCacheEntryPath(GetVersionFolderName(*cache, url, version));
        m_Loader->SetExpectedCRC(crc);
        m_Loader->SetBlockingFeed(true);
    }
    CriticalSection::AutoLock lock(DownloadStreamList::Lock());
    // This first reference is the list's own, given up in Publish; holders add theirs with AddRef.
    // Listing comes last, since a publishing pass can visit the stream as soon as the lock is
    // free.
    m_References = 1;
    DownloadStreamList::Append(this);
}

AssetBundleDownloadStream::~AssetBundleDownloadStream()
{
    if (m_Loader)
    {
        // Reached only for a loader that was never completed: TakeAssetBundle drops one reference
        // itself after Complete and clears m_Loader. Hence two are dropped here.
        m_Loader->Release();
        m_Loader->Release();
    }
}

void AssetBundleDownloadStream::Feed(const void* bytes, int length, bool last)
{
    if (!m_Loader)
        return;
    if (!m_Loader->Feed(bytes, length < 0 ? 0 : size_t(length)) && !m_Failed.load())
    {
        // The message is written before the flag, so a thread that sees m_Failed set also sees the
        // text. Later failures leave the first message in place.
        m_Error = m_Loader->GetErrorMessage();
        m_Failed.store(true);
    }
    if (!m_Failed.load() && last)
    {
        if (m_Loader->FinishDecompression())
            m_Cached.store(!m_Loader->GetCacheEntryPath().Empty());
        else
        {
            m_Error = m_Loader->GetErrorMessage();
            m_Failed.store(true);
        }
    }
    // Set after a failure too: m_Complete means the input has ended, not that it succeeded.
    if (last)
        m_Complete.store(true);
}

void AssetBundleDownloadStream::Abort()
{
    m_Aborted.store(true);
}

void AssetBundleDownloadStream::AddRef()
{
    CriticalSection::AutoLock lock(DownloadStreamList::Lock());
    ++m_References;
}

bool AssetBundleDownloadStream::IsPublishable() const
{
    return !m_Failed.load() && m_Loader && m_Complete.load();
}

void AssetBundleDownloadStream::Unlink()
{
    // A null link marks a stream outside the list, which makes a second call harmless.
    if (!m_Next)
        return;
    m_Previous->m_Next = m_Next;
    m_Next->m_Previous = m_Previous;
    m_Previous = nullptr;
    m_Next = nullptr;
}

void AssetBundleDownloadStream::Release()
{
    {
        CriticalSection::AutoLock lock(DownloadStreamList::Lock());
        // With the list and one holder the count is 2, and the holder's release makes it 1. A
        // failed or unfinished stream then drops to 0 and is deleted, while a publishable one that
        // was not aborted stays at 1 until Publish.
        --m_References;
        // A stream that failed, was aborted or never completes is never
        // published: the list's reference goes with the last other one.
        if (m_References == 1 && IsListed() && (m_Aborted.load() || !IsPublishable()))
            m_References = 0;
        if (m_References > 0)
            return;
        Unlink();
    }
    // Outside the scope above, so the lock taken there is already released; when Publish is the
    // caller, its own hold on the lock remains.
    delete this;
}

void AssetBundleDownloadStream::Publish()
{
    if (!IsPublishable())
        return;
    m_Done.store(true);
    CriticalSection::AutoLock lock(DownloadStreamList::Lock());
    if (IsListed())
    {
        // Unlinking first keeps Release from treating the remaining count of 1 as the list's
        // reference, which would delete a stream somebody still holds. Release may delete this
        // object, so nothing may touch it afterwards.
        Unlink();
        Release();
    }
}

void AssetBundleDownloadStream::SetPriority(int priority)
{
    if (m_Loader)
        m_Loader->SetPriority(priority);
}

uint64_t AssetBundleDownloadStream::GetEstimatedSize() const
{
    return m_Loader ? m_Loader->GetEstimatedSize() : 0;
}

void AssetBundleDownloadStream::WaitUntilComplete()
{
    // Failure and abort end the wait as well; Publish then decides whether there is anything to
    // publish. The caller needs its own reference, or Publish could delete the stream under it.
    while (!m_Complete.load() && !m_Failed.load() && !m_Aborted.load())
        ThreadSleep(0.001);
    Publish();
}

int32_t AssetBundleDownloadStream::TakeAssetBundle()
{
    // Repeated calls return the stored id, since the loader is gone after the first one.
    if (m_Result != 0)
        return m_Result;
    if (m_Failed.load() || !m_Loader)
        return 0;
    m_Loader->Complete();
    if (Object* bundle = ResolvePPtr(m_Loader->GetResult()))
        m_Result = bundle->GetInstanceID();
    m_Loader->Release();
    m_Loader = nullptr;
    return m_Result;
}

int AssetBundleDownloadStream::GetReferenceCount() const
{
    CriticalSection::AutoLock lock(DownloadStreamList::Lock());
    return m_References;
}

// Visits every listed stream under the lock, from the first to the head,
// taking each successor first so the visit may unlink or destroy the stream.
template <typename Visit> void DownloadStreamList::ForEach(Visit visit)
{
    CriticalSection::AutoLock lock(Lock());
    AssetBundleDownloadStream* head = Head();
    if (!head)
        return;
    for (AssetBundleDownloadStream* stream = head->m_Next; stream != head;)
    {
        // The visit may remove its own stream, but must not destroy this saved successor.
        AssetBundleDownloadStream* next = stream->m_Next;
        visit(stream);
        stream = next;
    }
}

void DownloadStreamList::PublishAll()
{
    ForEach([](AssetBundleDownloadStream* stream) { stream->Publish(); });
}

void DownloadStreamList::DestroyAll()
{
    // Held over both passes and the head's deletion, so no stream can join or leave in between.
    CriticalSection::AutoLock lock(Lock());
    ForEach(
        [](AssetBundleDownloadStream* stream)
        {
            // Drops the list's reference directly; Release would also apply its rule for listed
            // streams at a count of 1.
            if (--stream->m_References > 0)
                return;
            stream->Unlink();
            Destroy(stream);
        });
    // Streams still held elsewhere leave the list.
    ForEach(
        [](AssetBundleDownloadStream* stream)
        {
            // Cleared links turn a later Unlink into a no-op, so the last holder's Release does
            // not touch the deleted head.
            stream->m_Previous = nullptr;
            stream->m_Next = nullptr;
        });
    if (AssetBundleDownloadStream* head = Head())
    {
        Destroy(head);
        Head() = nullptr;
    }
}

int DownloadStreamList::Count()
{
    int count = 0;
    // The head is not visited, so an empty or destroyed list counts 0.
    ForEach([&count](AssetBundleDownloadStream*) { ++count; });
    return count;
}

void InstallDownloadStreamPhase()
{
    SetPlayerLoopPhase(PlayerLoopPhase::kPublishCompletedDownloadStreams, &PublishCompletedDownloadStreams);
}

void PublishCompletedDownloadStreams()
{
    DownloadStreamList::PublishAll();
}

void DestroyDownloadStreamList()
{
    DownloadStreamList::DestroyAll();
}

int GetListedDownloadStreamCount()
{
    return DownloadStreamList::Count();
}
