// A 1280 x 720 webcam frame handed over by the capture back end (the sample
// callback's copy under its lock, the frame event, the main thread's
// conversion into the texture's ARGB rows) against plain copies of the same
// bytes along the same path.

#include <cstring>
#include <vector>

#include "Runtime/Media/WebCam/DirectShowCapture.h"
#include "Runtime/Media/WebCam/Tests/FakeCaptureLayer.h"
#include "bench/BenchSupport.h"

namespace
{
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// The cast comes first so that the whole product is worked out in size_t: 1280 x 720 x 4 =
// 3,686,400 bytes.
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 4;

// Both benchmarks build their frame here from the same fixed seed, so the two sides move the same
// bytes.
std::vector<uint8_t> MakeFrame()
{
    std::vector<uint8_t> frame(kFrameBytes);
    Bench::Random random(71);
    for (uint8_t& byte : frame)
        byte = uint8_t(random.Next());
    return frame;
}

// The constant exists for its initialiser: running the lambda during static initialisation is what
// registers the two benchmarks.
const bool s_Registered = []
{
    const char* name = "webcam: 1280 x 720 frame through the capture hand-over";
    Bench::Register(name, Bench::kOurs,
                    [](benchmark::State& state)
                    {
                        FakeCaptureLayer layer;
                        // Declared after the layer and before the capture. Destruction runs the
                        // other way round, so the capture goes first, while the fake layer is
                        // still installed and alive.
                        ScopedSeamInstall<CaptureLayerInterface> install(CaptureLayerSeam(), &layer);
                        FakeCaptureDevice& device = layer.AddDevice("Bench");
                        // The width and the height are each given twice with the same value,
                        // matching the size that SetupDevice asks for below.
                        device.capabilities[0] = {
                            kCaptureSubtypeRGB32, kWidth, kWidth, 1, kHeight, kHeight, 1, 333333, 333333};
                        device.streamIntervalMs = 0;
                        DirectShowCapture capture;
                        if (!capture.SetupDevice(0, kWidth, kHeight))
                            return Bench::Fail(state, "the device did not open");
                        // Made before the loop, so that generating the bytes is not part of the
                        // measured time.
                        const std::vector<uint8_t> frame = MakeFrame();
                        std::vector<uint8_t> image(kFrameBytes, 0xFF);
                        CaptureSampleCallbackObject* callback = capture.GetSampleCallback(0);
                        for (auto _ : state)
                        {
                            // The callback is called directly on this thread, so the frame has
                            // been handed over by the time the next line asks for it and no
                            // waiting is needed.
                            callback->SampleCB(0.0, frame.data(), frame.size());
                            if (capture.IsFrameNew(0) != 1 || !capture.GetPixels(0, image.data(), kWidth * 4))
                                return Bench::Fail(state, "the frame did not arrive");
                            benchmark::DoNotOptimize(image.data());
                        }
                        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
                    });
    Bench::Register(
        name, "plain copies",
        [](benchmark::State& state)
        {
            const std::vector<uint8_t> frame = MakeFrame();
            // Two buffers, because the measured path copies twice: staging takes the place of the
            // callback's copy, image that of the texture's rows.
            std::vector<uint8_t> staging(kFrameBytes), image(kFrameBytes);
            for (auto _ : state)
            {
                std::memcpy(staging.data(), frame.data(), kFrameBytes);
                // A compiler barrier between the copies; folded into a single frame-to-image copy,
                // the loop would no longer match the two-step path.
                benchmark::ClobberMemory();
                std::memcpy(image.data(), staging.data(), kFrameBytes);
                benchmark::DoNotOptimize(image.data());
            }
            state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
        },
        "<= 1.5");
    return true;
}();
} // namespace
