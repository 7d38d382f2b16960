/*
 * Fetches an asset bundle by opening its cache entry first and downloading on a miss. Poll drives
 * the phases: m_WaitingForCache, then m_Loader, then m_Inner, then m_Loader again on the entry
 * just stored. When storing fails, or the stored entry will not open, a download without the cache
 * follows. The phases move only when a done query or a blocking call runs Poll, and m_Done ends
 * them for good.
 */
#include "Runtime/Bundles/WWWCached.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Bundles/AssetBundleLoadOperation.h"
#include "Runtime/Bundles/AssetBundleUnload.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Shell/Caching/CachingManager.h"
#include "Runtime/WebRequest/DownloadBundleStream.h"
#include "Runtime/WebRequest/WWWCurl.h"

namespace
{
constexpr double kWaitStepSeconds = 0.05;
constexpr const char kNoDataMessage[] = "WWWCached data can only be accessed using the assetBundle property!";
} // namespace

WWWCached* WWWCached::Create(const char* url, uint64_t hashLow, uint64_t hashHigh, uint32_t crc)
{
    return NewRefCounted<WWWCached>(kMemWebRequest, url != nullptr ? url : "", hashLow, hashHigh, crc);
}

WWWCached::WWWCached(MemoryLabel label, const char* url, uint64_t hashLow, uint64_t hashHigh, uint32_t crc)
    : WWW(label, false, hashLow, hashHigh, crc)
{
    // Create turns a null URL into an empty one, so strlen has a string to read. The copy includes
    // the terminator: a URL of 30 characters takes 31 bytes.
    const size_t length = strlen(url);
    m_Url = static_cast<char*>(LabelAlloc(length + 1, 16, kMemWebRequest, 0, __FILE__, __LINE__));
    memcpy(m_Url, url, length + 1);
    // The cache is set up on first use and indexes its folder on a thread of
    // its own meanwhile: a request made then waits for it (Poll starts the
    // loader), so that whether a bundle is cached never hangs on how soon a
    // script asks. Only without a cache at all does it download past one.
    CachingManager& caching = GetCachingManager();
    if (caching.GetCurrentCache() == nullptr)
        StartDownload(false);
    else if (caching.GetReady())
        StartLoader();
    else
        m_WaitingForCache = true;
}

WWWCached::~WWWCached()
{
    LabelFree(m_Url, kMemWebRequest);
    DestroyLoader();
    ReleaseInner();
}

void WWWCached::StartLoader()
{
    const Hash128 version(m_BundleHash[0], m_BundleHash[1]);
    m_Loader = NewRefCounted<AssetBundleCachedLoadOperation>(kMemFile, String(m_Url, kMemFile), version);
    m_Loader->SetExpectedCRC(m_CRC);
    m_Loader->SetPriority(GetThreadPriority());
    m_Loader->StartCachedLoad();
}

void WWWCached::DestroyLoader()
{
    if (m_Loader == nullptr)
        return;
    m_Loader->Release();
    m_Loader = nullptr;
}

void WWWCached::StartDownload(bool cache)
{
    ReleaseInner();
    printf("starting www download: %s\n", m_Url);
    m_Inner = WWWCurl::Create(m_Url, nullptr, 0, WWWHeaders(), cache, m_BundleHash[0], m_BundleHash[1], m_CRC);
    m_Inner->SetThreadPriority(GetThreadPriority());
}

void WWWCached::ReleaseInner()
{
    if (m_Inner == nullptr)
        return;
    m_Inner->Release();
    m_Inner = nullptr;
}

// Stores the text before setting m_Done, so a Poll that returns true on m_Done finds the error in
// place. Later polls return at once and start no further phase.
void WWWCached::FailWith(const String& error)
{
    {
        CriticalSection::AutoLock lock(m_ErrorLock);
        m_Error = error;
    }
    m_Done = true;
}

bool WWWCached::LoaderHoldsBundle() const
{
    return m_Loader != nullptr && m_Loader->IsDone() && m_Loader->GetErrorCode() == kAssetBundleLoadNone &&
           m_Loader->GetAssetBundle() != nullptr;
}

// Makes at most one phase change per call and returns false after it, even when the change was a
// failure; the next call then returns true through m_Done. A miss gives false when the first
// loader fails, during the download and at the switch to the second loader, then true once that
// one holds the bundle.
bool WWWCached::Poll()
{
    if (m_Done)
        return true;
    if (m_WaitingForCache)
    {
        CachingManager& caching = GetCachingManager();
        // Looks the cache up again: if it is gone, waiting for it to become ready would have no
        // end, so the download starts instead.
        if (caching.GetCurrentCache() != nullptr && !caching.GetReady())
            return false;
        m_WaitingForCache = false;
        if (caching.GetCurrentCache() == nullptr)
            StartDownload(false);
        else
            StartLoader();
        return false;
    }
    if (m_Inner != nullptr)
    {
        if (!m_Inner->IsDone())
            return false;
        // Copied, because ReleaseInner below drops the download it came from.
        const String error = m_Inner->GetError();
        if (!m_Inner->IsBundleCached())
        {
            // The bundle comes from the download's stream; a body that made
            // none (not an archive) says so rather than give nothing.
            if (error.Empty() && m_Inner->GetBundleStream() != nullptr)
                return true;
            FailWith(error.Empty() ? FormatString("The data downloaded from '%s' is not an asset bundle.", m_Url)
                                   : error);
            ReleaseInner();
            return false;
        }
        if (error.Empty())
        {
            // Remembers the stored download, so that a failed second open goes on without the
            // cache instead of storing and opening again without end.
            m_DownloadedIntoCache = true;
            printf("loading from cache: %s\n", m_Url);
            ReleaseInner();
            StartLoader();
            return false;
        }
        // Storing into the cache failed: one more download, without the cache.
        DownloadBundleStream* stream = m_Inner->GetBundleStream();
        if (stream != nullptr && stream->IsFailed())
        {
            StartDownload(false);
            return false;
        }
        FailWith(error);
        ReleaseInner();
        return false;
    }
    if (m_Loader == nullptr || !m_Loader->IsDone())
        return false;
    const int32_t code = m_Loader->GetErrorCode();
    if (code != kAssetBundleLoadNone || m_Loader->GetAssetBundle() == nullptr)
    {
        // These two codes are final and keep the loader's message. Other failures count as a miss:
        // the first downloads with caching if it is enabled, one after a stored download goes
        // without the cache.
        if (code == kAssetBundleLoadIncompatible || code == kAssetBundleLoadAlreadyLoaded)
            FailWith(m_Loader->GetErrorMessage());
        else if (!m_DownloadedIntoCache)
            StartDownload(GetCachingManager().GetEnabled());
        else
            StartDownload(false);
        DestroyLoader();
        return false;
    }
    // The load's own compatibility check refused an incompatible bundle
    // above (code 6), so a bundle held here is usable.
    return true;
}

bool WWWCached::IsDownloadFinished() const
{
    // Asking advances the phases; every call comes from the polling thread.
    return const_cast<WWWCached*>(this)->Poll();
}

bool WWWCached::IsDone() const
{
    return IsDownloadFinished();
}

const uint8_t* WWWCached::GetData()
{
    ErrorString(kNoDataMessage);
    return nullptr;
}

const uint8_t* WWWCached::GetPartialData() const
{
    ErrorString(kNoDataMessage);
    return nullptr;
}

size_t WWWCached::GetSize()
{
    return m_Loader != nullptr ? size_t(m_Loader->GetDataSize()) : 0;
}

size_t WWWCached::GetPartialSize() const
{
    return m_Loader != nullptr ? size_t(m_Loader->GetDataSize()) : 0;
}

float WWWCached::GetEstimatedTimeRemaining() const
{
    if (m_DownloadedIntoCache || LoaderHoldsBundle())
        return 0.0f;
    return m_Inner != nullptr ? m_Inner->GetEstimatedTimeRemaining() : 0.0f;
}

// Gives 1 from the moment the bundle is stored, though the second open may still be running.
// Before that it follows the inner download, and it is 0 while the first open runs.
float WWWCached::GetProgress() const
{
    if (m_DownloadedIntoCache || LoaderHoldsBundle())
        return 1.0f;
    return m_Inner != nullptr ? m_Inner->GetProgress() : 0.0f;
}

void WWWCached::Cancel()
{
    if (m_Inner != nullptr)
        m_Inner->Cancel();
    if (m_Loader != nullptr && !m_BundleTaken)
    {
        // Finishing the load needs this thread: WaitStep gives the preload queue its time slice,
        // without which the loop could wait forever.
        while (!m_Loader->IsDone())
            WaitStep();
        if (m_Loader->GetErrorCode() == kAssetBundleLoadNone)
            if (AssetBundle* bundle = m_Loader->GetAssetBundle())
            {
                // Marks the bundle as dealt with, so that a second Cancel does not unload it
                // again.
                m_BundleTaken = true;
                UnloadAssetBundle(bundle, true);
            }
    }
    m_Done = true;
}

String WWWCached::GetError()
{
    {
        CriticalSection::AutoLock lock(m_ErrorLock);
        if (!m_Error.Empty())
            return m_Error;
    }
    return m_Inner != nullptr ? m_Inner->GetError() : String();
}

// True means no error so far, not that a bundle is ready: while the first open runs there is no
// inner download and the answer is already true.
bool WWWCached::CanAccessData()
{
    const String error = GetError();
    if (!error.Empty())
    {
        ErrorString(FormatString("You are trying to load data from a www stream which had the following error when "
                                 "downloading.\n%s",
                                 error.CStr()));
        return false;
    }
    return m_Inner != nullptr ? m_Inner->CanAccessData() : true;
}

void WWWCached::WaitStep() const
{
    GetPreloadQueue().UpdateTimeSlice();
    ThreadSleep(kWaitStepSeconds);
}

void WWWCached::BlockUntilDone()
{
    // Polls in each round, because the inner download's own wait ends only that phase: Poll must
    // still move on to the loader, which in turn needs time slices on this thread.
    while (!IsDone())
    {
        if (m_Inner != nullptr)
            m_Inner->BlockUntilDone();
        if (m_Loader != nullptr)
            GetPreloadQueue().UpdateTimeSlice();
        ThreadSleep(kWaitStepSeconds);
    }
}

void WWWCached::SetThreadPriority(int priority)
{
    WWW::SetThreadPriority(priority);
    if (m_Loader != nullptr)
        m_Loader->SetPriority(priority);
    if (m_Inner != nullptr)
        m_Inner->SetThreadPriority(priority);
}

Object* WWWCached::GetBundleObject()
{
    BlockUntilDone();
    // An inner download left after the wait was the last phase, so the bundle is its own; one
    // opened from the cache comes from the loader.
    if (m_Inner != nullptr)
        return m_Inner->CanAccessData() ? m_Inner->GetBundleObject() : nullptr;
    if (m_Loader == nullptr)
        return nullptr;
    // From here on Cancel leaves the bundle loaded.
    m_BundleTaken = true;
    return m_Loader->GetAssetBundle();
}

AssetBundle* GetLegacyDownloadAssetBundle(WWW& www)
{
    // The IsDone test keeps GetBundleObject from blocking while the download runs.
    return www.IsDone() ? ObjectCast<AssetBundle>(www.GetBundleObject()) : nullptr;
}
