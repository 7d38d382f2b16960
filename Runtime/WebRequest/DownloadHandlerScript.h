#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/WebRequest/DownloadHandler.h"

// Hands a response to script code while it arrives. The request's worker
// writes the bytes into a 64 KiB single-producer single-consumer ring; once
// per frame the module's pump reads them on the main thread and calls the
// script. The managed calls are the Call* operations, which the script
// binding overrides for the methods the script's class provides; a call not
// overridden is not bound and is skipped.
class DownloadHandlerScript : public DownloadHandler
{
public:
    static constexpr uint32_t kRingSize = 65536;

    enum class CallResult
    {
        kNotBound,
        kContinue,
        // The script returned false or threw: the handler aborts.
        kStop
    };

    DownloadHandlerScript();
    ~DownloadHandlerScript() override;

    // Null object: logs the warning and unbinds. Otherwise joins the
    // module's script handler list.
    void OnBindScriptingObject(void* object) override;
    // Aborts; the handler leaves the script handler list at its next pump.
    void OnUnbindScriptingObject() override;
    // Waits for ring space while the ring is full; 0 once aborted.
    size_t OnReceiveData(const void* data, size_t length) override;
    // A length the script's int cannot hold is left unknown (not reported).
    void OnReceiveContentLength(uint64_t length) override;
    bool NeedsMainThreadCompletion() override { return true; }
    void OnCompleteContent() override;
    float GetProgress() override;
    bool HasPendingData() override;
    bool IsAbandoned() override { return IsAborted(); }

    // One delivery pass on the main thread; true when the handler leaves the
    // script handler list.
    bool Pump();
    bool IsAborted() const { return m_Aborted.load(std::memory_order_acquire) != 0; }
    bool IsCompleted() const { return m_Completed.load(std::memory_order_acquire) != 0; }

protected:
    // The managed calls, main thread only.
    virtual CallResult CallReceiveData(const uint8_t* bytes, uint32_t count)
    {
        (void)bytes, (void)count;
        return CallResult::kNotBound;
    }
    virtual CallResult CallReceiveContentLength(uint32_t length)
    {
        (void)length;
        return CallResult::kNotBound;
    }
    virtual CallResult CallCompleteContent() { return CallResult::kNotBound; }
    // False when not bound, without answer or throwing.
    virtual bool CallGetProgress(float& progress)
    {
        (void)progress;
        return false;
    }
    // The most bytes one ReceiveData call takes (a preallocated array's length).
    virtual uint32_t GetDeliveryLimit() { return UINT32_MAX; }
    void SetAborted() { m_Aborted.store(1, std::memory_order_release); }

private:
    uint8_t* m_Ring = nullptr;
    std::atomic<uint32_t> m_ReadCount{0};
    std::atomic<uint32_t> m_WriteCount{0};
    // -1 while there is none to deliver.
    std::atomic<int64_t> m_PendingContentLength{-1};
    std::atomic<int32_t> m_Completed{0};
    std::atomic<int32_t> m_Aborted{0};
};
