#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/WebRequest/ContentDecoder.h"
#include "Runtime/WebRequest/WWW.h"

// Seconds of a monotonic clock as the downloads see them: the steady clock,
// which tests replace through the seam.
class DownloadClockInterface
{
public:
    virtual double Now() = 0;

protected:
    ~DownloadClockInterface() = default;
};

class NullDownloadClockInterface final : public DownloadClockInterface
{
public:
    double Now() override;
};

Seam<DownloadClockInterface>& DownloadClockSeam();

// The download over libcurl, on a thread of its own named "WWWCurl".
class WWWCurl : public WWW
{
public:
    // The download clock's seconds.
    static double Now();

    // A new download with reference count 1, started unless its post data
    // or a header is refused. Post data null with length -1 means none. A
    // header whose name or value holds CR, LF or NUL is refused as a web
    // request's is, with "Header name contains invalid characters" or
    // "Header value contains invalid characters" as the download's error
    // (done at once, nothing sent). URLs of the http schemes get the
    // engine's version header.
    static WWWCurl* Create(const char* url, const void* postData, int postLength, const WWWHeaders& headers,
                           bool cacheFlag = false, uint64_t hashLow = 0, uint64_t hashHigh = 0, uint32_t crc = 0);

    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() const override { return m_Data; }
    size_t GetSize() override;
    size_t GetPartialSize() const override { return m_Size; }
    float GetEstimatedTimeRemaining() const override;
    void LockPartialData() override { m_DataLock.Lock(); }
    void UnlockPartialData() override { m_DataLock.Unlock(); }
    void Cancel() override;
    // With a bundle stream: once it failed, or it received its last block and
    // was published (or the transfer ended without one).
    bool IsDone() const override;
    float GetProgress() const override { return m_Progress.load(std::memory_order_relaxed); }
    float GetUploadProgress() const override { return m_UploadProgress.load(std::memory_order_relaxed); }
    String GetError() override;
    const char* GetUrl() const override { return m_Url; }
    String GetResponseHeaders() override;
    // Joins the download thread, then waits for the bundle stream.
    void BlockUntilDone() override;
    void SetThreadPriority(int priority) override;
    int GetType() const override { return kPlainDownload; }
    bool IsDownloadFinished() const override { return !m_Thread.IsRunning(); }
    bool LostTheBody() const override { return m_LostTheBody.load(std::memory_order_relaxed); }

    const WWWHeaders& GetRequestHeaders() const { return m_RequestHeaders; }
    // The libcurl result of the transfer, -1 when the request was refused.
    int GetResult() const { return m_Result.load(std::memory_order_acquire); }
    size_t GetExpectedLength() const { return m_ExpectedLength.load(std::memory_order_relaxed); }
    // The bytes the body's growth has planned for (see AppendData).
    size_t GetCapacity()
    {
        CriticalSection::AutoLock lock(m_DataLock);
        return m_Capacity;
    }

    // libcurl callbacks; the user data is the download.
    static size_t WriteCallback(char* data, size_t size, size_t count, void* self);
    static size_t HeaderCallback(char* line, size_t size, size_t count, void* self);
    static size_t ReadCallback(char* buffer, size_t size, size_t count, void* self);
    // Moves the post's read position (libcurl's seek function, which lets it
    // rewind the body to send it again).
    static int SeekCallback(void* self, int64_t offset, int origin);
    static int ProgressCallback(void* self, double downloadTotal, double downloaded, double uploadTotal,
                                double uploaded);

private:
    template <typename T, typename... Args> friend T* NewRefCounted(MemoryLabel label, Args&&... args);
    WWWCurl(MemoryLabel label, const char* url, const void* postData, int postLength, const WWWHeaders& headers,
            bool cacheFlag, uint64_t hashLow, uint64_t hashHigh, uint32_t crc);
    ~WWWCurl() override;

    static void* TransferThread(void* self);
    void Transfer();
    size_t AppendData(const char* bytes, size_t n);
    static size_t TakeDecodedBytes(const char* data, size_t size, void* self);
    // Drops the body (under the data lock), failing the download with text.
    void DropBodyLocked(const char* text);
    void CheckHttpStatus();
    // Hands the bytes received since the previous call to the bundle stream
    // under the data lock (see FeedBundleStreamBytes).
    void FeedBundleStream(bool final);

    // The body grows in place inside a range reserved for the longest body
    // kept: it never moves nor is copied while it grows, and only the pages
    // written hold memory. The capacity follows the legacy growth rule (the
    // announced length, or half as much again plus the new bytes) without
    // ever passing that range.
    CriticalSection m_DataLock;
    size_t m_Capacity = 0;
    size_t m_Size = 0;
    uint8_t* m_Data = nullptr;
    std::atomic<bool> m_LostTheBody{false};
    // The current response's Content-Encoding and the body's decoder (a
    // server may send a coding even to a request for identity).
    String m_ContentEncoding;
    ContentDecoder m_Decoder;
    std::atomic<bool> m_Abort{false};
    std::atomic<float> m_Progress{0.0f};
    std::atomic<float> m_UploadProgress{0.0f};
    std::atomic<size_t> m_ExpectedLength{0};
    std::atomic<float> m_TimeRemaining{0.0f};
    double m_StartTime;
    char* m_PostData = nullptr;
    int m_PostLength = -1;
    size_t m_PostOffset = 0;
    WWWHeaders m_RequestHeaders;
    Thread m_Thread;
    char* m_Url = nullptr;
    std::atomic<int> m_Result{0};
    // Where the latest status line starts in the response headers, its
    // code, and whether the error text is that status's (under the data lock).
    size_t m_StatusLineOffset = 0;
    int m_StatusCode = 0;
    bool m_StatusError = false;
    // The latest response's headers ended with their blank line.
    bool m_HeadersComplete = false;
    char m_CurlError[256] = {};
};
