/*
 * An auto-reset event made of a flag, a mutex and a condition variable. Signal raises the flag and
 * wakes one waiter; WaitFor lowers it again before it returns, so one signal lets one wait
 * through.
 */
#include "Runtime/GfxDevice/d3dplatform/D3D12Event.h"

#include <chrono>

namespace
{
constinit SystemD3D12EventWaitInterface s_SystemWait;
constinit Seam<D3D12EventWaitInterface> s_WaitSeam("GfxDevice", "D3D12EventWaitInterface", SeamNeed::kOptional,
                                                   s_SystemWait);
} // namespace

void D3D12Event::Signal()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_State = true;
    }
    m_Signalled.notify_one();
}

bool D3D12Event::WaitFor(uint32_t milliseconds)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // Testing the flag catches a signal sent before the wait began and ignores spurious wakeups.
    const bool signalled =
        m_Signalled.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_State; });
    m_State = false;
    return signalled;
}

Seam<D3D12EventWaitInterface>& D3D12EventWaitSeam()
{
    return s_WaitSeam;
}
