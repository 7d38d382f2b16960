#pragma once

#include <chrono>
#include <cstdint>

#include "Runtime/GfxDevice/d3dplatform/D3D12Includes.h"

// vkd3d now and then loses a fence's completion: the queue has run the
// signal and everything before it, yet the fence keeps its earlier value and
// stays there. Signalling the last value again from the same queue completes
// it, and changes nothing else: the queue runs in order, so the value still
// stands for all the work before it, and it is the value the fence was to
// reach anyway. A wait that has not seen its value for this long signals
// again, and again after each further interval.
constexpr uint32_t kD3D12FenceResignalMilliseconds = 200;

// The clock of one wait on a fence.
class D3D12FenceResignal
{
public:
    explicit D3D12FenceResignal(uint32_t intervalMilliseconds = kD3D12FenceResignalMilliseconds)
        : m_Interval(intervalMilliseconds), m_Last(std::chrono::steady_clock::now())
    {
    }
    // True once an interval has passed since the wait began or since the
    // last true answer.
    bool Due()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - m_Last < m_Interval)
            return false;
        m_Last = now;
        return true;
    }

private:
    std::chrono::milliseconds m_Interval;
    std::chrono::steady_clock::time_point m_Last;
};

// Polls until `fence` reaches `value`, the last value `queue` was asked to
// signal on it, signalling it again from `queue` whenever an interval passes
// without it.
void PollD3D12Fence(ID3D12CommandQueue* queue, ID3D12Fence* fence, uint64_t value, uint32_t pollMicroseconds,
                    uint32_t intervalMilliseconds = kD3D12FenceResignalMilliseconds);
