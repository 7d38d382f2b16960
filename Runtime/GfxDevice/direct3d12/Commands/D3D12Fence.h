#pragma once

#include <cstdint>
#include <mutex>

#include "Runtime/GfxDevice/d3dplatform/D3D12Event.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12FenceResignal.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Includes.h"

// A Direct3D 12 fence with the values handed out in order and a wait that
// gives up after a timeout. A wait that times out means the GPU is lost or
// hung: the device is then marked lost, once, and every later wait (and, in
// the submission path, every submission and frame) returns at once.
class D3D12Fence
{
public:
    explicit D3D12Fence(uint64_t initialValue);
    ~D3D12Fence();
    D3D12Fence(const D3D12Fence&) = delete;
    D3D12Fence& operator=(const D3D12Fence&) = delete;

    // One more than the last value handed out.
    uint64_t NextValue() { return ++m_NextValue; }
    uint64_t GetLastValue() const { return m_NextValue; }
    void Signal(ID3D12CommandQueue* queue, uint64_t value);
    // The completed value once it reaches the value, or after the timeout.
    uint64_t Wait(uint64_t value);
    uint64_t GetCompletedValue() const;
    ID3D12Fence* GetFence() const { return m_Fence; }

private:
    // Signals the last value again from the queue that last signalled.
    void SignalAgain();

    ID3D12Fence* m_Fence = nullptr;
    std::mutex m_SignalMutex;
    ID3D12CommandQueue* m_LastQueue = nullptr;
    uint64_t m_LastSignalled = 0;
    uint64_t m_NextValue;
    D3D12Event m_Event;
};

// Milliseconds a fence wait gives the GPU (a software adapter is slower by
// far, the more so on a busy machine).
constexpr uint32_t kD3D12FenceTimeout = 3000;
constexpr uint32_t kD3D12WarpFenceTimeout = 60000;

// True once a fence wait has timed out; cleared when the device goes.
bool IsD3D12DeviceLost();
void ClearD3D12DeviceLost();
