#pragma once

#include "Runtime/Foundation/Hashing/Hash128.h"
#include "Runtime/WebRequest/DownloadHandler.h"

class AssetBundle;
class AssetBundleStreamLoadOperation;

// Decompresses an asset bundle while it downloads, through a stream load
// fed from the worker, or takes it from the bundle cache without a
// transfer. Stages: 0 created, 1 downloading, 2 ready to take, 3 taken,
// -1 failed. The worker ends the decompression; the main thread then makes
// the bundle, before the request is done. A failure after data arrived
// reports "Unknown Error" with the loader's error as the request's error
// text; an empty body "Received no data in response".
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
    DownloadHandlerAssetBundle(const String& url, uint32_t crc);
    // With a cache name from the URL and the version hash.
    DownloadHandlerAssetBundle(const String& url, const Hash128& hash, uint32_t crc);
    ~DownloadHandlerAssetBundle() override;

    int32_t PrepareForTransfer() override;
    size_t OnReceiveData(const void* data, size_t length) override;
    void OnTransferSucceeded() override;
    void OnCompleteContent() override;
    bool NeedsMainThreadCompletion() override { return true; }
    void OnTransferFailed() override;
    const char* GetErrorMessage() override;
    bool IsDone() override;
    int32_t GetErrorCode() override;
    float GetProgress() override;
    size_t GetDataCapacity() override { return GetReceivedBytes(); }
    size_t GetDataLength() override { return GetReceivedBytes(); }

    // Main thread: the bundle, or null.
    AssetBundle* GetAssetBundle();
    int GetStage() const { return m_Stage.load(); }

private:
    void DestroyLoader();
    // Logs the loader's error in the format and fails.
    void Fail(const char* format);
    // Main thread, stage 2: the loader makes the bundle.
    void MakeBundle();

    AssetBundleStreamLoadOperation* m_Loader = nullptr;
    // References of m_Loader still ours (a new load holds two: the
    // download's and its completion's).
    int m_LoaderReferences = 0;
    AssetBundle* m_Bundle = nullptr;
    std::atomic<int> m_Stage{kStageCreated};
    // The loader's error once failed (written before the stage).
    String m_Error{kMemWebRequest};
};
