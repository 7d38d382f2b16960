/*
 * Watches the bytes of a web download and, when they begin with an archive signature, hands them
 * to an asset bundle stream created on the spot. FeedBundleStreamBytes makes that decision on its
 * first call; the other methods treat a null stream as a download that is not a bundle. The error
 * text has its own lock, and a stream's failure is copied into it only when GetError asks.
 */
#include "Runtime/Bundles/WebRequest/WWW.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Bundles/AssetBundleDownloadStream.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/Archive/ArchiveFormat.h"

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

// The caller holds m_ErrorLock. An error already present wins, so the URL is appended once however
// often GetError is called.
void WWW::TakeBundleStreamErrorLocked()
{
    if (!m_Error.Empty() || GetBundleStream() == nullptr || !GetBundleStream()->IsFailed() ||
        GetBundleStream()->GetError().Empty())
        return;
    m_Error = GetBundleStream()->GetError();
    m_Error.Append(" URL: ");
    m_Error.Append(GetUrl());
}

// Until a stream exists, the answer is the flag given at construction.
bool WWW::IsBundleCached() const
{
    return GetBundleStream() != nullptr ? GetBundleStream()->IsCached() : m_CacheFlag;
}

AssetBundle* WWW::GetAssetBundle()
{
    if (GetBundleStream() == nullptr)
        return nullptr;
    return ObjectCast<AssetBundle>(ResolvePPtr(GetBundleStream()->TakeAssetBundle()));
}

void WWW::FeedBundleStreamBytes(const uint8_t* data, size_t size, bool final)
{
    if (!m_ArchiveTested)
    {
        m_ArchiveTested = true;
        if (BeginsWithArchiveSignature(data, size))
        {
            const Hash128 version(m_BundleHash[0], m_BundleHash[1]);
            auto* stream = new AssetBundleDownloadStream(String(GetUrl(), kMemFile), version, m_CRC, m_CacheFlag);
            stream->SetPriority(GetThreadPriority());
            stream->AddRef();
            // Published last, with release order, so a thread that acquires the pointer finds the
            // priority and the reference already set.
            m_BundleStream.store(stream, std::memory_order_release);
        }
    }
    if (GetBundleStream() == nullptr || size < m_BytesFed)
        return;
    // The caller passes the whole download so far, not a chunk: with 100 bytes fed and size 250,
    // this feeds 150 bytes from offset 100. An unchanged size still makes the call, so that final
    // reaches the stream.
    GetBundleStream()->Feed(data + m_BytesFed, int(size - m_BytesFed), final);
    m_BytesFed = size;
}

void WWW::SetError(const char* text)
{
    CriticalSection::AutoLock lock(m_ErrorLock);
    m_Error = text != nullptr ? text : "";
}

void WWW::SetThreadPriority(int priority)
{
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
    SubmitJob(
        fence, [](void* self) { static_cast<WWW*>(self)->AbortAndRelease(); }, this, kJobStartNow);
}

bool BeginsWithArchiveSignature(const uint8_t* data, size_t size)
{
    // The signature is a terminated string of at most the longest
    // signature's length.
    const size_t limit = std::min(size, strlen(kArchiveSignatureArchive) + 1);
    // The limit has room for the terminator; without a zero byte inside it, nothing is looked up.
    for (size_t i = 0; i < limit; ++i)
        if (data[i] == 0)
            return IsKnownArchiveSignature(String(reinterpret_cast<const char*>(data), i, kMemFile));
    return false;
}

float EstimateDownloadTimeRemaining(double downloaded, double total, double startTime, double now)
{
    const double remaining = std::max(total - downloaded, 0.0);
    // Elapsed time counts as at least 0.1. For 50 of 200 units after 10 seconds, the rate is 5 and
    // the result 30.
    const double elapsed = std::max(now - startTime, 0.1);
    return static_cast<float>(remaining / (downloaded / elapsed));
}
