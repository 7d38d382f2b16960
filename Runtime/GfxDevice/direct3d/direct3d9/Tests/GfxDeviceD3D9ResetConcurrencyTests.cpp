// A full reset of the Direct3D 9 device asked from a thread other than the
// real device's: the calling thread's device hands the real one over while
// the device resources are released.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/Tests/D3D9RecordingDevice.h"

namespace
{
std::string s_Steps;

void NoteResourcesReleased()
{
    s_Steps += "resources;";
}

// A client device that writes down when it takes the real device over.
class OwnershipDevice final : public NullGfxDevice
{
public:
    OwnershipDevice() : NullGfxDevice(kMemGfxDevice) {}
    void AcquireThreadOwnership() override { s_Steps += "acquire;"; }
    void ReleaseThreadOwnership() override { s_Steps += "release;"; }
};

TEST(GfxDeviceD3D9ResetConcurrencyTest, AFullResetFromAnotherThreadTakesTheRealDeviceOverWhileItsResourcesGo)
{
    D3D9RecordingDevice native;
    std::optional<ScopedD3D9NativeDevice> slot;
    slot.emplace(&native);
    GfxDevice* previousReal = GetRealGfxDevice();
    {
        GfxDeviceD3D9 real(kMemGfxDevice);
        OwnershipDevice client;
        SetRealGfxDevice(&real);
        SetRealGfxDeviceThread();
        GetGlobalCallbacks().graphicsResourcesReleased.Register(NoteResourcesReleased);
        std::thread other(
            [&client]()
            {
                SetGfxDeviceForThread(&client);
                // No module is loaded: the reset itself fails after the release.
                EXPECT_FALSE(FullResetD3DDevice());
                SetGfxDeviceForThread(nullptr);
            });
        other.join();
        EXPECT_EQ(s_Steps, "acquire;resources;release;");
        // On the real device's own thread nothing is taken over.
        s_Steps.clear();
        FullResetD3DDevice();
        EXPECT_EQ(s_Steps, "resources;");
        GetGlobalCallbacks().graphicsResourcesReleased.Unregister(NoteResourcesReleased);
        s_Steps.clear();
        SetRealGfxDevice(previousReal);
        slot.reset();
    }
}
} // namespace
