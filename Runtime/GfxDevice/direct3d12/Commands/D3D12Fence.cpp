#include "Runtime/GfxDevice/direct3d12/Commands/D3D12Fence.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"

namespace
{
std::atomic<bool> s_DeviceLost{false};
} // namespace

bool IsD3D12DeviceLost()
{
    return s_DeviceLost.load(std::memory_order_acquire);
}

void ClearD3D12DeviceLost()
{
    s_DeviceLost.store(false, std::memory_order_release);
}

D3D12Fence::D3D12Fence(uint64_t initialValue) : m_NextValue(initialValue)
{
    ID3D12Device* device = GetD3D12Device();
    if (device != nullptr)
        device->CreateFence(initialValue, D3D12_FENCE_FLAG_NONE, SORVI_IID(ID3D12Fence),
                            reinterpret_cast<void**>(&m_Fence));
}

D3D12Fence::~D3D12Fence()
{
    if (m_Fence != nullptr)
        m_Fence->Release();
}

void D3D12Fence::Signal(ID3D12CommandQueue* queue, uint64_t value)
{
    if (queue == nullptr || m_Fence == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_SignalMutex);
    queue->Signal(m_Fence, value);
    m_LastQueue = queue;
    m_LastSignalled = value;
}

void D3D12Fence::SignalAgain()
{
    std::lock_guard<std::mutex> lock(m_SignalMutex);
    if (m_LastQueue != nullptr)
        m_LastQueue->Signal(m_Fence, m_LastSignalled);
}

uint64_t D3D12Fence::GetCompletedValue() const
{
    return m_Fence != nullptr ? m_Fence->GetCompletedValue() : 0;
}

uint64_t D3D12Fence::Wait(uint64_t value)
{
    uint64_t completed = GetCompletedValue();
    if (completed >= value || m_Fence == nullptr || IsD3D12DeviceLost())
        return completed;
    // The event resets itself, and a registration whose wait had already
    // returned can still set it later: a wake proves nothing on its own, so
    // the wait goes on until the value is reached or its time is up.
    // The wait goes in slices of the resignal interval: after a slice the
    // event did not end, the last value is signalled again, as vkd3d can lose
    // a completion (D3D12FenceResignal.h). Such a slice counts whole, so that
    // a clock a test puts in the wait's place still reaches the timeout.
    const uint32_t timeout = IsD3D12SoftwareAdapter() ? kD3D12WarpFenceTimeout : kD3D12FenceTimeout;
    uint32_t remaining = timeout;
    while (true)
    {
        m_Fence->SetEventOnCompletion(value, &m_Event);
        const uint32_t slice = std::min(remaining, kD3D12FenceResignalMilliseconds);
        const auto sliceStart = std::chrono::steady_clock::now();
        const bool woken = D3D12EventWaitSeam().Get().WaitForEvent(m_Event, slice);
        completed = GetCompletedValue();
        if (completed >= value)
            break;
        uint32_t spent = static_cast<uint32_t>(std::min<int64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sliceStart)
                .count(),
            remaining));
        if (!woken)
        {
            spent = std::max(spent, slice);
            SignalAgain();
        }
        if (spent >= remaining)
            break;
        remaining -= spent;
    }
    if (completed < value && !s_DeviceLost.exchange(true, std::memory_order_acq_rel))
        PrintfConsole("D3D12Fence::Wait(%llu) error: got %llu. Possible device removal.\n",
                      static_cast<unsigned long long>(value), static_cast<unsigned long long>(completed));
    return completed;
}
