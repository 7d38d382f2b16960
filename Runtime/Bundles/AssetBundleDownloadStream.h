#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Hashing/Hash128.h"
#include "Runtime/WebRequest/DownloadBundleStream.h"

class AssetBundleStreamLoadOperation;

// Turns the bytes of a legacy download that carries an archive into an
// asset bundle while the download runs: each block goes to a stream loader,
// the main thread publishes the stream's completion once per frame, and the
// download takes the finished bundle. Every live stream is kept in one
// process-wide list, whose reference the publishing pass drops.
class AssetBundleDownloadStream final : public DownloadBundleStream
{
public:
    AssetBundleDownloadStream(const String& url, const Hash128& version, uint32_t crc, bool useCache);
    AssetBundleDownloadStream(const AssetBundleDownloadStream&) = delete;
    AssetBundleDownloadStream& operator=(const AssetBundleDownloadStream&) = delete;

    // From the download's thread: the bytes since the previous call, with
    // last set on the final call of a transfer that ended without error.
    void Feed(const void* bytes, int length, bool last) override;
    // The download's transfer ended without its last block (failed or
    // aborted): the stream will never complete.
    void Abort() override;

    void AddRef() override;
    // The last reference destroys the stream. A stream that can no longer be
    // published goes as soon as only the list holds it.
    void Release() override;

    void SetPriority(int priority) override;
    uint64_t GetEstimatedSize() const override;
    // Failed, or complete and published.
    bool IsDone() const override { return m_Failed.load() || (m_Complete.load() && m_Done.load()); }
    bool IsCached() const override { return m_Cached.load(); }
    bool IsFailed() const override { return m_Failed.load(); }
    bool IsAborted() const override { return m_Aborted.load(); }
    const String& GetError() const override { return m_Error; }
    // Waits until the stream is complete, failed or aborted, then publishes it.
    void WaitUntilComplete() override;
    // The produced bundle's instance id, 0 for none; the loader finishes once.
    int32_t TakeAssetBundle() override;

    bool IsListed() const { return m_Next != nullptr; }
    int GetReferenceCount() const;

private:
    friend struct DownloadStreamList;
    // The list's head node: no loader, never a stream of its own.
    AssetBundleDownloadStream() = default;
    ~AssetBundleDownloadStream();

    void Publish();
    bool IsPublishable() const;
    void Unlink();

    AssetBundleDownloadStream* m_Previous = nullptr;
    AssetBundleDownloadStream* m_Next = nullptr;
    int m_References = 0;
    std::atomic<bool> m_Done{false};
    std::atomic<bool> m_Complete{false};
    std::atomic<bool> m_Failed{false};
    std::atomic<bool> m_Cached{false};
    std::atomic<bool> m_Aborted{false};
    String m_Error;
    AssetBundleStreamLoadOperation* m_Loader = nullptr;
    int32_t m_Result = 0;
};

// The player-loop phase PublishCompletedDownloadStreams: publishes every
// completed stream. The area's registration fills the slot.
void PublishCompletedDownloadStreams();
void InstallDownloadStreamPhase();
// The shutdown walk: drops the list's reference of every listed stream and
// forgets the list.
void DestroyDownloadStreamList();
// The number of listed streams.
int GetListedDownloadStreamCount();
