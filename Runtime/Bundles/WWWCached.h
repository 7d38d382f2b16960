#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/WebRequest/WWW.h"

class AssetBundle;
class AssetBundleCachedLoadOperation;

// The download scripts get when they ask for an asset bundle from the cache
// or else from the network: the cached entry of the URL and version is
// opened first; a miss downloads the bundle into the cache and opens it from
// there. It offers no bytes, only the bundle, progress, done state and
// error, and advances whenever somebody asks whether it is done. All calls
// come from the thread that polls it.
class WWWCached : public WWW
{
public:
    // A new download with reference count 1.
    static WWWCached* Create(const char* url, uint64_t hashLow, uint64_t hashHigh, uint32_t crc);

    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() const override;
    size_t GetSize() override;
    size_t GetPartialSize() const override;
    float GetEstimatedTimeRemaining() const override;
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    // Cancels the inner download; a bundle still being opened from the cache
    // is waited for and unloaded.
    void Cancel() override;
    bool IsDone() const override;
    float GetProgress() const override;
    float GetUploadProgress() const override { return 0.0f; }
    String GetError() override;
    const char* GetUrl() const override { return m_Url; }
    String GetResponseHeaders() override { return String(); }
    bool CanAccessData() override;
    void BlockUntilDone() override;
    int GetType() const override { return kCachedDownload; }
    void SetThreadPriority(int priority) override;
    bool IsDownloadFinished() const override;

    // Waits until done; the bundle of the download or of the cached entry,
    // or null.
    Object* GetBundleObject() override;

    // The download of the bundle phase, or null; for tests.
    WWW* GetInnerDownload() const { return m_Inner; }

private:
    template <typename T, typename... Args> friend T* NewRefCounted(MemoryLabel label, Args&&... args);
    WWWCached(MemoryLabel label, const char* url, uint64_t hashLow, uint64_t hashHigh, uint32_t crc);
    ~WWWCached() override;

    // One step of the phases; true once finished with a result.
    bool Poll();
    void StartLoader();
    void DestroyLoader();
    void StartDownload(bool cache);
    void ReleaseInner();
    // The inner download's error becomes the final one.
    void FailWith(const String& error);
    bool LoaderHoldsBundle() const;
    // Lets the loading queue integrate on this thread, then sleeps a little.
    void WaitStep() const;

    char* m_Url = nullptr;
    bool m_DownloadedIntoCache = false;
    // Made while the cache was indexing: the loader starts once it is ready.
    bool m_WaitingForCache = false;
    bool m_Done = false;
    WWW* m_Inner = nullptr;
    AssetBundleCachedLoadOperation* m_Loader = nullptr;
    bool m_BundleTaken = false;
};

// The bundle a finished legacy download produced (the cache's or the
// download's own for a download through the cache); null while it runs and
// for a result that is not an asset bundle.
AssetBundle* GetLegacyDownloadAssetBundle(WWW& www);
