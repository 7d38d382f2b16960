/*
 * Holds the parts of a download that do not depend on how its bytes are fetched. A subclass passes
 * its growing buffer to FeedBundleStreamBytes, which may create a bundle stream on the first call
 * and then hands on only the new bytes. The error, cache, priority and bundle object methods
 * consult that stream once it exists. Code that waits goes through CallWhenDone, whose record
 * holds a reference until EndDoneWait.
 */
#include "Runtime/WebRequest/WWW.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Behaviours/DownloadWait.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/Archive/ArchiveFormat.h"
#include "Runtime/WebRequest/DownloadBundleStream.h"

WWW::WWW(MemoryLabel label, bool cacheFlag, uint64_t hashLow, uint64_t hashHigh, uint32_t crc)
    : RefCounted(label), m_Error(kMemWebRequest), m_CacheFlag(cacheFlag), m_BundleHash{hashLow, hashHigh}, m_CRC(crc),
      m_ResponseHeaders(kMemWebRequest)
{
}

WWW::~WWW()
{
    if (GetBundleStream() != nullptr)
        GetBundleStream()->Release();
}

String WWW::GetError()
{
    CriticalSection::AutoLock lock(m_ErrorLock);
    TakeBundleStreamErrorLocked();
    return m_Error;
}

void WWW::TakeBundleStreamErrorLocked()
{
    // The first error stays: once m_Error has text, later calls return here, so the URL is not
    // appended twice and a cancel message is not replaced by the stream's.
    if (!m_Error.Empty() || GetBundleStream() == nullptr || !GetBundleStream()->IsFailed() ||
        GetBundleStream()->GetError().Empty())
        return;
    m_Error = GetBundleStream()->GetError();
    m_Error.Append(" URL: ");
    m_Error.Append(GetUrl());
}

bool WWW::IsBundleCached() const
{
    return GetBundleStream() != nullptr ? GetBundleStream()->IsCached() : m_CacheFlag;
}

Object* WWW::GetBundleObject()
{
    if (GetBundleStream() == nullptr)
        return nullptr;
    return ResolvePPtr(GetBundleStream()->TakeAssetBundle());
}

void WWW::FeedBundleStreamBytes(const uint8_t* data, size_t size, bool final)
{
    if (!m_ArchiveTested)
    {
        m_ArchiveTested = true;
        if (BeginsWithArchiveSignature(data, size))
        {
            const Hash128 version(m_BundleHash[0], m_BundleHash[1]);
            DownloadBundleStream* stream = DownloadBundleStreamSeam()->CreateDownloadBundleStream(
                String(GetUrl(), kMemFile), version, m_CRC, m_CacheFlag);
            if (stream != nullptr)
            {
                // Priority and reference are set before the release store, so a thread that gets
                // the pointer from GetBundleStream finds both in place. The destructor's Release
                // pairs with this AddRef.
                stream->SetPriority(GetThreadPriority());
                stream->AddRef();
                m_BundleStream.store(stream, std::memory_order_release);
            }
        }
    }
    // A dropped body comes back with size 0, and without the size test the unsigned subtraction
    // below would wrap. Equal sizes pass, since the last call may bring no new bytes but must
    // still deliver the final flag.
    if (GetBundleStream() == nullptr || size < m_BytesFed)
        return;
    // With 100 bytes fed earlier and size now 250, the stream gets 150 bytes from data + 100.
    GetBundleStream()->Feed(data + m_BytesFed, int(size - m_BytesFed), final);
    m_BytesFed = size;
}

bool WWW::CanAccessData()
{
    // GetError is virtual, so a subclass can add its transfer's own error. It is tested before
    // IsDone because a failed download can be done too.
    const String error = GetError();
    if (!error.Empty())
    {
        ErrorString(FormatString("You are trying to load data from a www stream which had the following error when "
                                 "downloading.\n%s",
                                 error.CStr()));
        return false;
    }
    // A file URL, in any letter case, may be read before the download is done.
    if (IsDone() || strncasecmp(GetUrl(), "file://", 7) == 0)
        return true;
    ErrorString("You are trying to load data from a www stream which has not completed the download yet.\nYou need "
                "to yield the download or wait until isDone returns true.");
    return false;
}

namespace
{
struct DoneWait
{
    WWW* www;
    WWW::DoneFunction function;
    void* userData;
    WWW::CleanupFunction cleanup;
};

void EndDoneWait(void* record)
{
    DoneWait* wait = static_cast<DoneWait*>(record);
    wait->www->Release();
    if (wait->cleanup != nullptr)
        wait->cleanup(wait->userData);
    delete wait;
}

// Runs once a frame until the download is done: a call that is not done yet
// schedules itself again for the next pass and keeps the record.
int PollDoneWait(Object* object, void* record)
{
    DoneWait* wait = static_cast<DoneWait*>(record);
    if (!wait->www->IsDone())
    {
        GetDelayedCallManager()->CallDelayed(&PollDoneWait, object->GetInstanceID(), 0.0f, record, 0.0f, &EndDoneWait,
                                             DelayedCallManager::kRunDynamicFrameRate);
        return 0;
    }
    wait->function(object, wait->userData);
    return 1;
}
} // namespace

void WWW::CallWhenDone(WWW* www, DoneFunction function, Object* object, void* userData, CleanupFunction cleanup)
{
    // EndDoneWait gives this reference back. Without a manager or an object it runs at once, so
    // cleanup is still called but function is not.
    www->Retain();
    DoneWait* wait = new DoneWait{www, function, userData, cleanup};
    DelayedCallManager* manager = GetDelayedCallManager();
    if (manager == nullptr || object == nullptr)
    {
        EndDoneWait(wait);
        return;
    }
    manager->CallDelayed(&PollDoneWait, object->GetInstanceID(), 0.0f, wait, 0.0f, &EndDoneWait,
                         DelayedCallManager::kRunDynamicFrameRate);
}

namespace
{
// Coroutines that yield a download wait for it here.
class CoroutineDownloadWait final : public DownloadWaitInterface
{
public:
    bool WaitForDownload(void* download, Object* object, void* coroutine, ResumeFunction resume,
                         ReleaseFunction release) override
    {
        if (download == nullptr)
            return false;
        WWW::CallWhenDone(static_cast<WWW*>(download), resume, object, coroutine, release);
        return true;
    }
};
CoroutineDownloadWait s_CoroutineDownloadWait;
} // namespace

void InstallDownloadWait()
{
    DownloadWaitSeam().Install(&s_CoroutineDownloadWait);
}

void WWW::SetError(const char* text)
{
    CriticalSection::AutoLock lock(m_ErrorLock);
    m_Error = text != nullptr ? text : "";
}

void WWW::SetThreadPriority(int priority)
{
    // Stored first, so that a stream created later picks it up through GetThreadPriority.
    m_ThreadPriority.store(priority, std::memory_order_relaxed);
    if (GetBundleStream() != nullptr)
        GetBundleStream()->SetPriority(priority);
}

void WWW::ReleaseDeferred(bool defer)
{
    if (!defer)
    {
        Release();
        return;
    }
    JobGroupHandle fence;
    // The job takes over the caller's reference and drops it in AbortAndRelease, so the caller
    // must not use the download through it after this call.
    SubmitJob(
        fence, [](void* self) { static_cast<WWW*>(self)->AbortAndRelease(); }, this, kJobStartNow);
}

bool BeginsWithArchiveSignature(const uint8_t* data, size_t size)
{
    // The signature is a terminated string of at most the longest
    // signature's length.
    const size_t limit = std::min(size, strlen(kArchiveSignatureArchive) + 1);
    // Data cut short before its zero byte is not taken for an archive.
    for (size_t i = 0; i < limit; ++i)
        if (data[i] == 0)
            return IsKnownArchiveSignature(String(reinterpret_cast<const char*>(data), i, kMemFile));
    return false;
}

float EstimateDownloadTimeRemaining(double downloaded, double total, double startTime, double now)
{
    // With 250 of 1000 bytes after 5 seconds, the rate is 50 bytes a second and 750 / 50 gives 15
    // seconds. Receiving more than the total counts as 0 remaining, not as a negative time.
    const double remaining = std::max(total - downloaded, 0.0);
    const double elapsed = std::max(now - startTime, 0.1);
    return static_cast<float>(remaining / (downloaded / elapsed));
}

SORVI_DEFINE_SEAM(DownloadBundleStreamSeam, DownloadBundleStreamInterface, NullDownloadBundleStreamInterface,
                  WebRequest, kRequired)
