/*
 * Drives one stream load operation through the stages of a web request, with m_Stage deciding what
 * each callback may still do. PrepareForTransfer either completes at once from the cache or opens
 * the download, OnReceiveData feeds the loader, and OnTransferSucceeded ends the decompression.
 * OnCompleteContent or GetAssetBundle then turns the completed load into a bundle through
 * MakeBundle. A null loader is allowed throughout: the handler then takes no data and yields no
 * bundle.
 */
#include "Runtime/Bundles/DownloadHandlerAssetBundle.h"

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Bundles/AssetBundleLoadOperation.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shell/Caching/CachingManager.h"

DownloadHandlerAssetBundle::DownloadHandlerAssetBundle(const String& url, uint32_t crc)
    : m_Loader(AssetBundleStreamLoadMakerSeam()->MakeStreamLoadOperation(url))
{
    if (m_Loader == nullptr)
        return;
    // Counted only once a loader exists, so DestroyLoader never touches a null pointer.
    m_LoaderReferences = 2;
    m_Loader->SetExpectedCRC(crc);
    // Blocking input: decompression consumes the bytes while they arrive.
    m_Loader->SetBlockingFeed(true);
}

DownloadHandlerAssetBundle::DownloadHandlerAssetBundle(const String& url, const Hash128& hash, uint32_t crc)
    : DownloadHandlerAssetBundle(url, crc)
{
    // The delegated constructor has already run, so the loader may be null here. Without a current
    // cache no entry path is set, and PrepareForTransfer goes straight to downloading.
    const Cache* cache = GetCachingManager().GetCurrentCache();
    if (m_Loader != nullptr && cache != nullptr)
        m_Loader->SetCacheEntryPath(GetVersionFolderName(*cache, url, hash));
}

DownloadHandlerAssetBundle::~DownloadHandlerAssetBundle()
{
    DestroyLoader();
}

void DownloadHandlerAssetBundle::DestroyLoader()
{
    // Releases what is still ours: two references before MakeBundle, one after it.
    for (; m_LoaderReferences > 0; --m_LoaderReferences)
        m_Loader->Release();
    m_Loader = nullptr;
}

void DownloadHandlerAssetBundle::Fail(const char* format)
{
    // The text is copied before the stage is stored, because GetErrorMessage reads it as soon as
    // it sees the failed stage.
    m_Error = m_Loader->GetErrorMessage();
    ErrorString(FormatString(format, m_Error.CStr()));
    m_Stage.store(kStageFailed);
}

const char* DownloadHandlerAssetBundle::GetErrorMessage()
{
    return m_Stage.load() == kStageFailed && !m_Error.Empty() ? m_Error.CStr() : nullptr;
}

int32_t DownloadHandlerAssetBundle::PrepareForTransfer()
{
    // A cached bundle is opened from its entry; a damaged entry is deleted
    // and the bundle downloaded again.
    if (m_Loader != nullptr && !m_Loader->GetCacheEntryPath().Empty() && m_Loader->LoadFromCache())
    {
        m_Stage.store(kStageComplete);
        return 1;
    }
    m_Stage.store(kStageDownloading);
    return 0;
}

size_t DownloadHandlerAssetBundle::OnReceiveData(const void* data, size_t length)
{
    const int stage = m_Stage.load();
    // Returning 0 instead of the length tells the caller that the bytes were not taken.
    if (m_Loader == nullptr || m_Bundle != nullptr || stage == kStageFailed)
        return 0;
    // Bytes outside the downloading stage are accepted but neither fed nor counted.
    if (stage != kStageDownloading)
        return length;
    if (!m_Loader->Feed(data, length))
    {
        Fail("Error while downloading Asset Bundle: %s");
        return 0;
    }
    AddReceivedBytes(length);
    return length;
}

void DownloadHandlerAssetBundle::OnTransferSucceeded()
{
    if (m_Loader == nullptr || m_Bundle != nullptr || m_Stage.load() != kStageDownloading)
        return;
    if (GetReceivedBytes() == 0)
    {
        // No loader error exists here, so m_Error stays empty and GetErrorMessage returns null;
        // GetErrorCode gives 19.
        ErrorString("Asset Bundle download is complete, but no data have been received");
        m_Stage.store(kStageFailed);
    }
    else if (m_Loader->FinishDecompression())
        m_Stage.store(kStageComplete);
    else
        Fail("Error while downloading Asset Bundle: %s");
}

void DownloadHandlerAssetBundle::OnCompleteContent()
{
    // The bundle is made before the request is done, so that a bundle that
    // fails to load fails the request with the loader's error.
    if (m_Loader != nullptr && m_Bundle == nullptr && m_Stage.load() == kStageComplete)
        MakeBundle();
}

void DownloadHandlerAssetBundle::OnTransferFailed()
{
    // A bundle is only taken on the main thread after completion, so a
    // failed transfer leaves none to unload.
    DestroyLoader();
}

bool DownloadHandlerAssetBundle::IsDone()
{
    const int stage = m_Stage.load();
    return stage == kStageComplete || stage == kStageTaken;
}

int32_t DownloadHandlerAssetBundle::GetErrorCode()
{
    if (m_Stage.load() != kStageFailed)
        return 0;
    return GetReceivedBytes() == 0 ? 19 : 2;
}

float DownloadHandlerAssetBundle::GetProgress()
{
    if (m_Loader == nullptr)
        return 0.0f;
    const uint64_t expected = m_Loader->GetEstimatedSize();
    if (IsDone())
        return 1.0f;
    // With 50 bytes received of an estimated 200 this gives 0.25; an unknown size of 0 gives 0
    // instead of a division by zero.
    return expected == 0 ? 0.0f : static_cast<float>(GetReceivedBytes()) / static_cast<float>(expected);
}

AssetBundle* DownloadHandlerAssetBundle::GetAssetBundle()
{
    if (m_Loader == nullptr || m_Bundle != nullptr)
        return m_Bundle;
    if (m_Stage.load() == kStageComplete)
        MakeBundle();
    return m_Bundle;
}

void DownloadHandlerAssetBundle::MakeBundle()
{
    // Complete makes the bundle (logging a failure) and drops one of our
    // references.
    m_Loader->Complete();
    // The remaining reference keeps the loader alive for the result and error reads below.
    --m_LoaderReferences;
    m_Bundle = dynamic_cast<AssetBundle*>(ResolvePPtr(m_Loader->GetResult()));
    if (m_Loader->GetErrorCode() == 0)
    {
        m_Stage.store(kStageTaken);
        return;
    }
    Fail("Error while getting Asset Bundle: %s");
}
