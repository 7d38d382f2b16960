#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/String.h"

// Consumes the body of a web request's response. Reference counted (1 after
// construction; the last Release destroys and frees it with label
// WebRequest). The transfer calls OnReceiveData, OnReceiveContentLength,
// OnTransferSucceeded and OnTransferFailed on the request's worker; script
// reads run on the main thread.
class DownloadHandler
{
public:
    DownloadHandler() = default;
    virtual ~DownloadHandler() = default;
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // Drops references into the scripting runtime.
    virtual void OnUnbindScriptingObject() {}
    // Called after the managed wrapper is bound.
    virtual void OnBindScriptingObject(void* object) { (void)object; }
    // Bytes taken; fewer than length fails the transfer.
    virtual size_t OnReceiveData(const void* data, size_t length) = 0;
    // The body length the server announced (0 included); not called when it
    // announced none. A handler that sets its out-of-memory state here
    // refuses the body: the transfer ends with "Out of memory".
    virtual void OnReceiveContentLength(uint64_t length) { (void)length; }
    virtual void OnTransferSucceeded() {}
    // The body is complete (on the main thread when NeedsMainThreadCompletion).
    virtual void OnCompleteContent() { SetDone(); }
    virtual bool NeedsMainThreadCompletion() { return false; }
    virtual const uint8_t* GetData() { return nullptr; }
    virtual size_t GetDataCapacity() { return 0; }
    virtual size_t GetDataLength() { return 0; }
    virtual float GetProgress() { return 0.0f; }
    // 0 to transfer, 1 when the handler is satisfied without one, else an error.
    virtual int32_t PrepareForTransfer() { return 0; }
    virtual void OnTransferFailed() {}
    virtual bool IsDone() { return m_Done.load(std::memory_order_acquire) != 0; }
    // The result code to report once the transfer succeeded; 0 for none.
    virtual int32_t GetErrorCode() { return 0; }
    // What failed, said more closely than the result code's message; null
    // for the code's message.
    virtual const char* GetErrorMessage() { return nullptr; }
    // Received data still waits for the main thread.
    virtual bool HasPendingData() { return false; }
    // The handler can take no more data and nothing will drain it (aborted
    // or unbound): waits for it end.
    virtual bool IsAbandoned() { return false; }

    // The abort flag of the transfer feeding the handler, for waits that must
    // end when the request is aborted; set by the transfer before it starts.
    void BindTransferAbort(const std::atomic<uint8_t>* abort) { m_TransferAbort.store(abort); }
    bool IsTransferAborted() const
    {
        const std::atomic<uint8_t>* abort = m_TransferAbort.load();
        return abort != nullptr && abort->load(std::memory_order_acquire) != 0;
    }

    void* GetScriptingObject() const { return m_ScriptingObject; }
    void SetScriptingObject(void* object) { m_ScriptingObject = object; }

    bool IsReceiving() const { return m_Receiving.load(std::memory_order_acquire) != 0; }
    void SetReceiving() { m_Receiving.store(1, std::memory_order_release); }
    uint32_t GetReceivedBytes() const { return m_ReceivedBytes.load(std::memory_order_relaxed); }
    // A failed allocation ended the transfer: it reports "Out of memory".
    bool RanOutOfMemory() const { return m_OutOfMemory.load(std::memory_order_acquire); }

protected:
    void SetDone() { m_Done.store(1, std::memory_order_release); }
    void AddReceivedBytes(size_t n) { m_ReceivedBytes.fetch_add(static_cast<uint32_t>(n), std::memory_order_relaxed); }
    void SetOutOfMemory() { m_OutOfMemory.store(true, std::memory_order_release); }

private:
    void* m_ScriptingObject = nullptr;
    std::atomic<uint8_t> m_Receiving{0};
    std::atomic<uint8_t> m_Done{0};
    std::atomic<int32_t> m_RefCount{1};
    std::atomic<uint32_t> m_ReceivedBytes{0};
    std::atomic<bool> m_OutOfMemory{false};
    std::atomic<const std::atomic<uint8_t>*> m_TransferAbort{nullptr};
};

// Supplies the body of a request. Reference counted like DownloadHandler.
class UploadHandler
{
public:
    UploadHandler() = default;
    virtual ~UploadHandler() = default;
    UploadHandler(const UploadHandler&) = delete;
    UploadHandler& operator=(const UploadHandler&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    virtual void OnUnbindScriptingObject() {}
    virtual void OnBindScriptingObject(void* object) { (void)object; }
    // The next read starts at the first byte.
    virtual void Reset() = 0;
    // Bytes copied, or -1 when the handler has no data.
    virtual int64_t Read(void* buffer, size_t size, size_t count) = 0;
    virtual size_t GetRemaining() = 0;
    virtual const uint8_t* GetData() = 0;
    virtual size_t GetPosition() = 0;
    virtual float GetProgress() = 0;

    const String& GetContentType() const { return m_ContentType; }
    void SetContentType(const String& type) { m_ContentType = type; }

private:
    std::atomic<int32_t> m_RefCount{1};
    String m_ContentType{kMemWebRequest};
};

// Allocates a handler with label WebRequest (alignment 16); Release frees it.
template <typename T, typename... Args> T* NewWebRequestHandler(Args&&... args)
{
    return NewLabelledReported<T>(kMemWebRequest, static_cast<Args&&>(args)...);
}
