/*
 * Feeds a web request's body to a stream loader and hands out the resulting bundle.
 * PrepareForTransfer comes first and picks cache or download, OnReceiveData and OnCompleteContent
 * bring a download to ready or failed, and GetAssetBundle then takes the bundle. m_Stage carries
 * the outcome between the worker and the main thread.
 */
#include "Runtime/Bundles/WebRequest/DownloadHandlerAssetBundle.h"

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Bundles/AssetBundleStreamLoader.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Shell/Caching/CachingManager.h"

namespace
{
bool FindNothingCached(AssetBundleStreamLoader&)
{
    return false;
}
std::atomic<DownloadHandlerAssetBundle::CacheOpener> s_CacheOpener{&FindNothingCached};
} // namespace

DownloadHandlerAssetBundle::DownloadHandlerAssetBundle(const String& url, uint32_t crc)
    : m_Loader(CreateAssetBundleStreamLoader(url)), m_LoaderReferences(2)
{
    m_Loader->SetExpectedCRC(crc);
    // Blocking input: decompression consumes the bytes while they arrive.
    m_Loader->SetThreaded(true);
}

DownloadHandlerAssetBundle::DownloadHandlerAssetBundle(const String& url, const Hash128& hash, uint32_t crc)
    : DownloadHandlerAssetBundle(url, crc)
{
    if (const Cache* cache = GetCachingManager().GetCurrentCache())
        m_Loader->SetCacheFolderName(GetVersionFolderName(*cache, url, hash));
}

DownloadHandlerAssetBundle::~DownloadHandlerAssetBundle()
{
    DestroyLoader();
}

void DownloadHandlerAssetBundle::SetCacheOpener(CacheOpener opener)
{
    // Null restores the default, so PrepareForTransfer always has a function to call.
    s_CacheOpener.store(opener != nullptr ? opener : &FindNothingCached);
}

// Releases what is still ours: both references before GetAssetBundle has run Finish, one after it.
// A second call finds the count at 0 and releases nothing.
void DownloadHandlerAssetBundle::DestroyLoader()
{
    for (; m_LoaderReferences > 0; --m_LoaderReferences)
        m_Loader->Release();
    m_Loader = nullptr;
}

void DownloadHandlerAssetBundle::Fail(const char* format)
{
    // Reads the loader's text, so the loader must still exist here.
    ErrorString(FormatString(format, m_Loader->GetErrorText().CStr()));
    m_Stage.store(kStageFailed);
}

int32_t DownloadHandlerAssetBundle::PrepareForTransfer()
{
    if (m_Loader != nullptr && !m_Loader->GetCacheFolderName().Empty() && s_CacheOpener.load()(*m_Loader))
    {
        m_Stage.store(kStageComplete);
        // 1 reports success without a transfer.
        return 1;
    }
    m_Stage.store(kStageDownloading);
    return 0;
}

size_t DownloadHandlerAssetBundle::OnReceiveData(const void* data, size_t length)
{
    const int stage = m_Stage.load();
    if (m_Loader == nullptr || m_Bundle != nullptr || stage == kStageFailed)
        return 0;
    // Outside the download stage, as after a cache hit, bytes are reported as taken but dropped.
    if (stage != kStageDownloading)
        return length;
    if (!m_Loader->AcceptBlock(data, length))
    {
        Fail("Error while downloading Asset Bundle: %s");
        return 0;
    }
    // Comes after AcceptBlock, so refused bytes are not counted.
    AddReceivedBytes(length);
    return length;
}

void DownloadHandlerAssetBundle::OnCompleteContent()
{
    if (m_Loader == nullptr || m_Bundle != nullptr || m_Stage.load() != kStageDownloading)
        return;
    if (GetReceivedBytes() == 0)
    {
        ErrorString("Asset Bundle download is complete, but no data have been received");
        m_Stage.store(kStageFailed);
    }
    else if (m_Loader->Complete())
        m_Stage.store(kStageComplete);
    else
        Fail("Error while downloading Asset Bundle: %s");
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
    // An empty body ends as 19, a failure after 4096 accepted bytes as 2.
    return GetReceivedBytes() == 0 ? 19 : 2;
}

float DownloadHandlerAssetBundle::GetProgress()
{
    if (m_Loader == nullptr)
        return 0.0f;
    const uint64_t expected = m_Loader->GetEstimatedSize();
    if (IsDone())
        return 1.0f;
    // An estimate of 0 would divide by zero, so it gives 0; 500 of 2000 bytes give 0.25. A cache
    // hit has returned 1 above with no bytes received.
    return expected == 0 ? 0.0f : static_cast<float>(GetReceivedBytes()) / static_cast<float>(expected);
}

AssetBundle* DownloadHandlerAssetBundle::GetAssetBundle()
{
    // Once a bundle is held, further calls return it without finishing again.
    if (m_Loader == nullptr || m_Bundle != nullptr)
        return m_Bundle;
    if (m_Stage.load() != kStageComplete)
        return nullptr;
    // Finish registers the bundle and drops one of our references.
    m_Loader->Finish();
    // The remaining reference keeps the loader valid for the calls below.
    --m_LoaderReferences;
    m_Bundle = dynamic_cast<AssetBundle*>(Object::FindByInstanceID(m_Loader->GetObjectReference()));
    if (!m_Loader->HasFailed())
    {
        m_Stage.store(kStageTaken);
        return m_Bundle;
    }
    m_Stage.store(kStageFailed);
    ErrorString(FormatString("Error while getting Asset Bundle: %s", m_Loader->GetErrorText().CStr()));
    return m_Bundle;
}
