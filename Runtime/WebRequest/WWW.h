#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Utilities/RefCounted.h"
#include "Runtime/WebRequest/WWWHeaderLines.h"

class DownloadBundleStream;
class AudioClip;
class Object;

// The request headers of a download, in the order they were set.
using WWWHeaders = std::vector<std::pair<String, String>>;

// The legacy one-shot download, shared by reference count: scripts and
// engine services poll its progress, done state, error and received bytes
// while its own thread fetches the whole response. Made with NewRefCounted;
// the last release destroys the download, which waits for its thread.
class WWW : public RefCounted
{
public:
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    // Operations in slot order.
    // Waits until the download is done, then returns the received bytes.
    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() const = 0;
    // Waits until the download is done, then returns the number of bytes received.
    virtual size_t GetSize() = 0;
    virtual size_t GetPartialSize() const = 0;
    // Seconds: 0 once done, otherwise the estimate from the transfer rate.
    virtual float GetEstimatedTimeRemaining() const = 0;
    // Hold the received bytes still while reading them.
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    // Records "WWW request was cancelled"; a running transfer stops at its next callback.
    virtual void Cancel() = 0;
    virtual bool IsDone() const = 0;
    virtual float GetProgress() const = 0;
    virtual float GetUploadProgress() const = 0;
    // The error text, or an empty string when there is none.
    virtual String GetError();
    virtual void SetError(const char* text);
    virtual const char* GetUrl() const = 0;
    // A copy of the response header lines, each ended by CR LF.
    virtual String GetResponseHeaders() = 0;
    // True when the received bytes may be read now; otherwise logs why not
    // (the download's error, or that it has not completed).
    virtual bool CanAccessData();
    // Waits for the download thread to end.
    virtual void BlockUntilDone() = 0;
    // kPlainDownload or kCachedDownload.
    virtual int GetType() const = 0;
    virtual int GetThreadPriority() const { return m_ThreadPriority.load(std::memory_order_relaxed); }
    // Stores the priority and applies it to the download thread.
    virtual void SetThreadPriority(int priority);
    // The clip a script made from this download, or null; the clip clears it
    // when it lets go of the download.
    virtual AudioClip* GetAudioClip() const { return m_AudioClip; }
    virtual void SetAudioClip(AudioClip* clip) { m_AudioClip = clip; }
    // True when no download thread runs (any more).
    virtual bool IsDownloadFinished() const = 0;
    // The body was dropped for passing the longest a script's array holds
    // (or for want of memory): the download failed and readers get none.
    virtual bool LostTheBody() const { return false; }

    enum Type
    {
        kPlainDownload = 0,
        kCachedDownload = 2,
    };

    // Calls function (object, userData) once, in the first frame pass in
    // which the download is done, while object lives; holds a reference to
    // the download until then. cleanup (userData) runs when the wait ends,
    // whether the function ran or the object went away first.
    using DoneFunction = void (*)(Object* object, void* userData);
    using CleanupFunction = void (*)(void* userData);
    static void CallWhenDone(WWW* www, DoneFunction function, Object* object, void* userData, CleanupFunction cleanup);

    void AbortAndRelease()
    {
        Cancel();
        Release();
    }
    // With defer set the cancel and release run as a job of the main job
    // queue, so that waiting for the download thread never holds up the
    // caller; otherwise the release is immediate.
    void ReleaseDeferred(bool defer);

    bool GetCacheFlag() const { return m_CacheFlag; }
    uint32_t GetCRC() const { return m_CRC; }

    // The stream that turns an archive body into an asset bundle while the
    // download runs; null until the first bytes were found to be an archive.
    DownloadBundleStream* GetBundleStream() const { return m_BundleStream.load(std::memory_order_acquire); }
    // The stream's cached state when there is a stream, else the cache flag.
    bool IsBundleCached() const;
    // The object the download produced from an archive body (an asset
    // bundle), or null (also when the data cannot be accessed yet).
    virtual Object* GetBundleObject();

protected:
    WWW(MemoryLabel label, bool cacheFlag, uint64_t hashLow, uint64_t hashHigh, uint32_t crc);
    ~WWW() override;

    // On the first call tests the bytes received so far for an archive
    // signature and creates the bundle stream when they have one; then feeds
    // the stream the bytes past those fed before. The implementation holds
    // its data lock around the call.
    void FeedBundleStreamBytes(const uint8_t* data, size_t size, bool final);
    // An empty error text takes the stream's error followed by " URL: " and
    // the URL. Called under the error lock.
    void TakeBundleStreamErrorLocked();

    // Set once on the download thread, read from any thread.
    std::atomic<DownloadBundleStream*> m_BundleStream{nullptr};
    bool m_ArchiveTested = false;
    size_t m_BytesFed = 0;
    CriticalSection m_ErrorLock;
    String m_Error;
    bool m_CacheFlag;
    uint64_t m_BundleHash[2];
    uint32_t m_CRC;
    std::atomic<int> m_ThreadPriority{2};
    String m_ResponseHeaders;
    AudioClip* m_AudioClip = nullptr;
};

// Whether the bytes begin with one of the archive signatures and its
// terminator.
bool BeginsWithArchiveSignature(const uint8_t* data, size_t size);

// The time-remaining estimate of a download: the bytes still to come
// divided by the rate so far, the elapsed time being at least 0.1 seconds.
float EstimateDownloadTimeRemaining(double downloaded, double total, double startTime, double now);

// A clip made from the download's bytes (read while they arrive through a
// stream view that holds a reference to the download, so the clip stays
// valid after its maker let go of the download); null while the audio module
// is absent or disabled. The download is told its clip.
AudioClip* CreateAudioClipFromWWW(WWW& www, bool stream, bool compressed, int audioType);
// The stream view alone (it holds a reference to the download until deleted).
class AudioDataStream;
AudioDataStream* NewWWWAudioStream(WWW& www);

// Lets coroutines wait for downloads they yield; from the area's registration.
void InstallDownloadWait();
