#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "Runtime/Foundation/Registry/Seam.h"

// The auto-reset event that Direct3D 12 fences signal on completion (the
// HANDLE given to SetEventOnCompletion). vkd3d signals it from its own fence
// thread through the instance's pfn_signal_event.
class D3D12Event
{
public:
    void Signal();
    // True when the event was signalled within the time (and resets it).
    bool WaitFor(uint32_t milliseconds);

private:
    std::mutex m_Mutex;
    std::condition_variable m_Signalled;
    bool m_State = false;
};

// How a wait on an event passes time: the clock of the machine, or one a test
// injects so that a timeout comes without the wait.
class D3D12EventWaitInterface
{
public:
    virtual bool WaitForEvent(D3D12Event& event, uint32_t milliseconds) = 0;

protected:
    ~D3D12EventWaitInterface() = default;
};

class SystemD3D12EventWaitInterface final : public D3D12EventWaitInterface
{
public:
    bool WaitForEvent(D3D12Event& event, uint32_t milliseconds) override { return event.WaitFor(milliseconds); }
};

Seam<D3D12EventWaitInterface>& D3D12EventWaitSeam();
