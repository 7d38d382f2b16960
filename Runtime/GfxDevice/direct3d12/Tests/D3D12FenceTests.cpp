#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/Commands/D3D12Fence.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"

namespace
{
// A clock on which every wait runs out its whole time at once.
class ExpiringWait final : public D3D12EventWaitInterface
{
public:
    bool WaitForEvent(D3D12Event&, uint32_t milliseconds) override
    {
        ++waits;
        elapsed += milliseconds;
        return false;
    }
    int waits = 0;
    uint32_t elapsed = 0;
};

// Wakes once before the fence gets its value (an event left set by an
// earlier registration), then signals the fence from the CPU and wakes again.
class EarlyWake final : public D3D12EventWaitInterface
{
public:
    bool WaitForEvent(D3D12Event&, uint32_t milliseconds) override
    {
        times.push_back(milliseconds);
        if (times.size() == 2 && fence != nullptr)
            fence->GetFence()->Signal(value);
        return true;
    }
    D3D12Fence* fence = nullptr;
    uint64_t value = 0;
    std::vector<uint32_t> times;
};

// A queue that loses the completion of the first signal it is given, as
// vkd3d now and then does, and completes later ones from the CPU.
class LossyQueue final : public StubD3D12Queue
{
public:
    HRESULT STDMETHODCALLTYPE Signal(ID3D12Fence* fence, UINT64 value) override
    {
        if (signals++ > 0)
            fence->Signal(value);
        return S_OK;
    }
    int signals = 0;
};
} // namespace

TEST(D3D12FenceTest, NextValueCarriesIntoTheHighWord)
{
    // Without a device the fence has no object, but its values still count.
    D3D12Fence fence(0xFFFFFFFFull);
    EXPECT_EQ(fence.NextValue(), 0x100000000ull);
    EXPECT_EQ(fence.NextValue(), 0x100000001ull);
    EXPECT_EQ(fence.Wait(5), 0u);
}

TEST(D3D12FenceChild, DISABLED_Scenario)
{
    SetupGLChildCommandLine();
    D3D12ValidationHook hook;
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    ASSERT_TRUE(InitializeD3D12());
    {
        // Work that completes: the real event wakes the wait.
        D3D12Fence frame(0);
        const uint64_t value = frame.NextValue();
        frame.Signal(GetD3D12DirectQueue(), value);
        ReportGLChildValue("signalled", static_cast<long long>(frame.Wait(value)));

        {
            D3D12Fence late(0);
            EarlyWake wake;
            wake.fence = &late;
            wake.value = late.NextValue();
            ScopedSeamInstall<D3D12EventWaitInterface> installWake(D3D12EventWaitSeam(), &wake);
            ReportGLChildValue("earlyWake", static_cast<long long>(late.Wait(wake.value)));
            ReportGLChildValue("earlyWakeWaits", static_cast<long long>(wake.times.size()));
            ReportGLChildValue("earlyWakeRest",
                               wake.times.size() == 2 && wake.times[1] <= wake.times[0] && wake.times[1] > 0 ? 1 : 0);
            ReportGLChildValue("earlyWakeLost", IsD3D12DeviceLost() ? 1 : 0);
        }

        {
            // A lost completion: the wait signals the value again.
            LossyQueue queue;
            D3D12Fence lossy(0);
            const uint64_t lost = lossy.NextValue();
            lossy.Signal(&queue, lost);
            ReportGLChildValue("resignalled", static_cast<long long>(lossy.Wait(lost)));
            ReportGLChildValue("resignals", queue.signals);
            ReportGLChildValue("resignalLost", IsD3D12DeviceLost() ? 1 : 0);
            LossyQueue polledQueue;
            D3D12Fence polled(0);
            polledQueue.Signal(polled.GetFence(), 1);
            PollD3D12Fence(&polledQueue, polled.GetFence(), 1, 50, 20);
            ReportGLChildValue("polled", static_cast<long long>(polled.GetCompletedValue()));
        }

        ExpiringWait clock;
        ScopedSeamInstall<D3D12EventWaitInterface> installClock(D3D12EventWaitSeam(), &clock);
        D3D12Fence done(7);
        ReportGLChildValue("completed", static_cast<long long>(done.Wait(5)));
        ReportGLChildValue("completedWaits", clock.waits);

        D3D12Fence never(0);
        ReportGLChildValue("timedOut", static_cast<long long>(never.Wait(5)));
        ReportGLChildValue("elapsed", clock.elapsed);
        ReportGLChildValue("software", IsD3D12SoftwareAdapter() ? 1 : 0);
        ReportGLChildValue("lost", IsD3D12DeviceLost() ? 1 : 0);
        // Lost: later waits return at once and report nothing more.
        ReportGLChildValue("again", static_cast<long long>(never.Wait(6)));
        ReportGLChildValue("waits", clock.waits);
    }
    ClearD3D12DeviceLost();
    CleanupD3D12();
    EXPECT_EQ(D3D12ValidationHook::messages.load(), 0);
}

TEST(D3D12FenceTest, WaitsReturnTheCompletedValueAndATimeoutMarksTheDeviceLostOnce)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D12FenceChild.DISABLED_Scenario", D3D12Environment("fence"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Get("signalled"), "1");
    // A wake before the value is reached waits again for the rest of the time.
    EXPECT_EQ(r.Get("earlyWake"), "1");
    EXPECT_EQ(r.Get("earlyWakeWaits"), "2");
    EXPECT_EQ(r.Get("earlyWakeRest"), "1");
    EXPECT_EQ(r.Get("earlyWakeLost"), "0");
    // A completion lost on the way: signalled again, the wait ends.
    EXPECT_EQ(r.Get("resignalled"), "1");
    EXPECT_EQ(r.Get("resignals"), "2");
    EXPECT_EQ(r.Get("resignalLost"), "0");
    EXPECT_EQ(r.Get("polled"), "1");
    EXPECT_EQ(r.Get("completed"), "7");
    EXPECT_EQ(r.Get("completedWaits"), "0");
    EXPECT_EQ(r.Get("timedOut"), "0");
    // Lavapipe is a CPU-type device: a software adapter, whose waits take the
    // longer time.
    EXPECT_EQ(r.Get("software"), "1");
    EXPECT_EQ(r.Get("elapsed"), std::to_string(kD3D12WarpFenceTimeout));
    EXPECT_EQ(r.Get("lost"), "1");
    EXPECT_EQ(r.Get("again"), "0");
    // The timed-out wait went in slices of the resignal interval.
    EXPECT_EQ(r.Get("waits"), std::to_string(kD3D12WarpFenceTimeout / kD3D12FenceResignalMilliseconds));
    const std::string line = "D3D12Fence::Wait(5) error: got 0. Possible device removal.\n";
    const size_t first = r.output.find(line);
    EXPECT_NE(first, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Possible device removal", first + line.size()), std::string::npos);
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
}
