#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Hashing/Hash128.h"

// What a legacy download hands the bytes of an archive body to while it
// runs: a stream, made by the asset bundle area, that turns them into an
// asset bundle. Shared by reference count; the last release destroys it.
class DownloadBundleStream
{
public:
    // From the download's thread: the bytes since the previous call, with
    // last set on the final call of a transfer that ended without error.
    virtual void Feed(const void* bytes, int length, bool last) = 0;
    // The transfer ended without its last block: the stream never completes.
    virtual void Abort() = 0;
    virtual void AddRef() = 0;
    virtual void Release() = 0;

    virtual void SetPriority(int priority) = 0;
    virtual uint64_t GetEstimatedSize() const = 0;
    // Failed, or complete and published.
    virtual bool IsDone() const = 0;
    virtual bool IsCached() const = 0;
    virtual bool IsFailed() const = 0;
    virtual bool IsAborted() const = 0;
    virtual const String& GetError() const = 0;
    // Waits until the stream is complete, failed or aborted, then publishes it.
    virtual void WaitUntilComplete() = 0;
    // The produced bundle's instance id, 0 for none.
    virtual int32_t TakeAssetBundle() = 0;

protected:
    ~DownloadBundleStream() = default;
};

// Makes the stream of a download whose first bytes are an archive; installed
// by the asset bundle area. Without it no stream is made and the download
// keeps its bytes as they came.
class DownloadBundleStreamInterface
{
public:
    // A new stream, to which the caller adds its own reference; or null.
    virtual DownloadBundleStream* CreateDownloadBundleStream(const String& url, const Hash128& version, uint32_t crc,
                                                             bool useCache) = 0;

protected:
    ~DownloadBundleStreamInterface() = default;
};

class NullDownloadBundleStreamInterface final : public DownloadBundleStreamInterface
{
public:
    DownloadBundleStream* CreateDownloadBundleStream(const String&, const Hash128&, uint32_t, bool) override
    {
        return nullptr;
    }
};

Seam<DownloadBundleStreamInterface>& DownloadBundleStreamSeam();
