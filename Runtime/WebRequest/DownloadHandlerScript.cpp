/*
 * Carries a response body from the transfer's worker to script calls on the main thread through a
 * ring buffer. OnReceiveData copies bytes in and advances m_WriteCount, Pump hands them to
 * CallReceiveData and advances m_ReadCount, so each counter has a single writer and the ring needs
 * no lock. Announced length, completion and abort travel beside the ring in atomics, which Pump
 * looks at before the bytes.
 */
#include "Runtime/WebRequest/DownloadHandlerScript.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/WebRequest/WebRequestModule.h"

DownloadHandlerScript::DownloadHandlerScript()
    : m_Ring(static_cast<uint8_t*>(LabelAlloc(kRingSize, 16, kMemWebRequest, 0, __FILE__, __LINE__)))
{
}

DownloadHandlerScript::~DownloadHandlerScript()
{
    LabelFree(m_Ring, kMemWebRequest);
}

void DownloadHandlerScript::OnBindScriptingObject(void* object)
{
    if (object == nullptr)
    {
        WarningString("DownloadHandlerScript::OnBindScriptingObject - bound to NULL scripting object");
        OnUnbindScriptingObject();
        return;
    }
    SetScriptingObject(object);
    WebRequestModule::AddScriptHandler(this);
}

// Any thread (a wrapper may be finalised off the main thread): the next
// pump sees the abort and takes the handler off the list.
void DownloadHandlerScript::OnUnbindScriptingObject()
{
    SetScriptingObject(nullptr);
    SetAborted();
}

size_t DownloadHandlerScript::OnReceiveData(const void* data, size_t length)
{
    if (m_Aborted.exchange(0) != 0)
    {
        // Stays aborted: the waits for this handler must keep ending.
        SetAborted();
        return 0;
    }
    const uint8_t* source = static_cast<const uint8_t*>(data);
    size_t remaining = length;
    while (remaining > 0)
    {
        const uint32_t write = m_WriteCount.load(std::memory_order_relaxed);
        // Both counters run on and wrap at 2^32; the unsigned difference is still the fill level.
        // A write count of 16 and a read count of 2^32 - 16 give 32 bytes used.
        const uint32_t used = write - m_ReadCount.load(std::memory_order_acquire);
        const uint32_t offset = write & (kRingSize - 1);
        // With write at 65000, read at 60000 and 2000 bytes to store, 536 fit before the ring's
        // end; the next round stores 1464 at offset 0.
        const size_t n = std::min<size_t>({kRingSize - used, kRingSize - offset, remaining});
        if (n == 0)
        {
            // Full: nothing drains the ring once aborted or unbound.
            if (IsAborted() || IsTransferAborted())
                return 0;
            ThreadSleep(0.001);
            continue;
        }
        memcpy(m_Ring + offset, source, n);
        // Advanced after the copy with release order, so a reader that sees the new count also
        // sees the bytes.
        m_WriteCount.fetch_add(static_cast<uint32_t>(n), std::memory_order_release);
        source += n;
        remaining -= n;
    }
    return length;
}

void DownloadHandlerScript::OnReceiveContentLength(uint64_t length)
{
    if (length <= uint64_t(INT32_MAX))
        m_PendingContentLength.exchange(int64_t(length));
}

void DownloadHandlerScript::OnCompleteContent()
{
    if (CallCompleteContent() != CallResult::kNotBound)
        m_Completed.store(1, std::memory_order_release);
}

float DownloadHandlerScript::GetProgress()
{
    float progress = 0.0f;
    // Written as a negated comparison so that a NaN from the script also gives 0.
    if (GetScriptingObject() == nullptr || !CallGetProgress(progress) || !(progress > 0.0f))
        return 0.0f;
    return progress > 1.0f ? 1.0f : progress;
}

bool DownloadHandlerScript::HasPendingData()
{
    return m_WriteCount.load(std::memory_order_acquire) != m_ReadCount.load(std::memory_order_acquire);
}

bool DownloadHandlerScript::Pump()
{
    if (IsAborted())
        return true;
    int32_t completed = 1;
    if (m_Completed.compare_exchange_strong(completed, 0))
        return true;
    if (const int64_t pending = m_PendingContentLength.exchange(-1); pending >= 0)
    {
        if (CallReceiveContentLength(uint32_t(pending)) == CallResult::kStop)
        {
            SetAborted();
            return true;
        }
    }
    if (!HasPendingData())
        return false;
    // Taken once per pass: bytes that arrive during the script calls wait for the next pump, so a
    // fast sender cannot hold the main thread here.
    uint32_t remaining = m_WriteCount.load(std::memory_order_acquire) - m_ReadCount.load(std::memory_order_relaxed);
    // A limit of 0 would make every run empty and the loop endless.
    const uint32_t limit = std::max<uint32_t>(GetDeliveryLimit(), 1);
    while (remaining > 0)
    {
        const uint32_t read = m_ReadCount.load(std::memory_order_relaxed);
        const uint32_t offset = read & (kRingSize - 1);
        const uint32_t n = std::min({kRingSize - offset, remaining, limit});
        // The bytes stay in the ring until the call returns, then the worker may reuse them.
        const CallResult result = CallReceiveData(m_Ring + offset, n);
        // Advances whatever the script answered, so that unbound handlers drain the ring too and
        // the worker's wait for space ends.
        m_ReadCount.fetch_add(n, std::memory_order_release);
        if (result == CallResult::kStop)
        {
            SetAborted();
            return true;
        }
        if (result == CallResult::kContinue)
            AddReceivedBytes(n);
        remaining -= n;
    }
    return false;
}
