#pragma once

#include "Runtime/Bundles/WebRequest/DownloadHandler.h"
#include "Runtime/Foundation/Utilities/Hash128.h"

class AssetBundle;
class AssetBundleStreamLoader;

// Decompresses an asset bundle while it downloads, through a stream loader
// fed from the worker, or takes it from the bundle cache without a
// transfer. Stages: 0 created, 1 downloading, 2 ready to take, 3 taken,
// -1 failed. A failure after data arrived reports "Unknown Error"; an empty
// body "Received no data in response".
class DownloadHandlerAssetBundle : public DownloadHandler
{
public:
    enum Stage
    {
        kStageFailed = -1,
        kStageCreated = 0,
        kStageDownloading = 1,
        kStageComplete = 2,
        kStageTaken = 3
    };
    // Opens the bundle a loader's cache name names from the bundle cache;
    // false when it is not cached.
    using CacheOpener = bool (*)(AssetBundleStreamLoader& loader);

    DownloadHandlerAssetBundle(const String& url, uint32_t crc);
    // With a cache name from the URL and the version hash.
    DownloadHandlerAssetBundle(const String& url, const Hash128& hash, uint32_t crc);
    ~DownloadHandlerAssetBundle() override;

    int32_t PrepareForTransfer() override;
    size_t OnReceiveData(const void* data, size_t length) override;
    void OnCompleteContent() override;
    void OnTransferFailed() override;
    bool IsDone() override;
    int32_t GetErrorCode() override;
    float GetProgress() override;
    size_t GetDataCapacity() override { return GetReceivedBytes(); }
    size_t GetDataLength() override { return GetReceivedBytes(); }

    // Main thread: the bundle, or null.
    AssetBundle* GetAssetBundle();
    int GetStage() const { return m_Stage.load(); }

    // Until the bundle manager serves the cache, nothing is found there.
    static void SetCacheOpener(CacheOpener opener);

private:
    void DestroyLoader();
    void Fail(const char* format);

    AssetBundleStreamLoader* m_Loader = nullptr;
    // References of m_Loader still ours (a new loader holds two).
    int m_LoaderReferences = 0;
    AssetBundle* m_Bundle = nullptr;
    std::atomic<int> m_Stage{kStageCreated};
};
