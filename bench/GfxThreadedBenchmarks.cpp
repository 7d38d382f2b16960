// One frame of 10,000 state changes and draws recorded through the threaded
// client and replayed by its worker on the null device, against the same
// calls made on the null device directly.

#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/GfxDevice/threaded/ThreadedGfxDevice.h"
#include "bench/BenchSupport.h"

namespace
{
constexpr int kCommandsPerFrame = 10000;

void RunFrame(GfxDevice& device)
{
    Matrix4x4f world;
    world.SetIdentity();
    RectInt viewport{0, 0, 1280, 720};
    device.BeginFrame();
    for (int i = 0; i < kCommandsPerFrame / 4; ++i)
    {
        world[12] = static_cast<float>(i);
        device.SetWorldMatrix(&world);
        viewport.x = i & 15;
        device.SetViewport(&viewport);
        device.SetWireframe((i & 1) != 0);
        device.DrawNullGeometry(0, 3 * (i & 7) + 3, 1);
    }
    device.EndFrame();
    device.Finish();
}

const bool s_Registered = []
{
    const char* name = "gfx-threaded-frame-10000-commands";
    Bench::Register(name, Bench::kOurs,
                    [](benchmark::State& state)
                    {
                        GfxDevice* client = CreateThreadedGfxDevice(kGfxApiNull, kGfxCreateThreaded);
                        if (client == nullptr)
                            return Bench::Fail(state, "no threaded client over the null device");
                        for (auto _ : state)
                            RunFrame(*client);
                        DeleteGfxDevice(client);
                    });
    Bench::Register(name, "direct calls on the null device",
                    [](benchmark::State& state)
                    {
                        NullGfxDevice device(kMemGfxDevice);
                        for (auto _ : state)
                            RunFrame(device);
                    });
    // The client's worker thread replays the frame: not pinned with the caller.
    Bench::MarkParallel(name);
    return true;
}();
} // namespace
