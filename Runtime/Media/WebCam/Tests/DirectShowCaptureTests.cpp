#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Media/WebCam/DirectShowCapture.h"
#include "Runtime/Media/WebCam/Tests/FakeCaptureLayer.h"

namespace
{
// A fake layer in the seam for the test's lifetime.
class CaptureTest : public ::testing::Test
{
protected:
    FakeCaptureLayer layer;
    ScopedSeamInstall<CaptureLayerInterface> install{CaptureLayerSeam(), &layer};

    // 320-1280 in steps of 160 by 240-720 in steps of 120.
    FakeCaptureDevice& AddSteppedDevice(int64_t minInterval = 100000, int64_t maxInterval = 2000000)
    {
        FakeCaptureDevice& device = layer.AddDevice("Stepped");
        FakeCaptureCapability caps;
        caps.minWidth = 320, caps.maxWidth = 1280, caps.stepWidth = 160;
        caps.minHeight = 240, caps.maxHeight = 720, caps.stepHeight = 120;
        caps.minFrameInterval = minInterval, caps.maxFrameInterval = maxInterval;
        device.capabilities = {caps};
        device.streamIntervalMs = 0;
        return device;
    }
};

TEST_F(CaptureTest, WithoutDevicesEverySetUpIsRefused)
{
    NullCaptureLayerInterface none;
    ScopedSeamInstall<CaptureLayerInterface> noDevices(CaptureLayerSeam(), &none);
    LogEntryCapture log;
    // The webcam texture's class set-up made the process's back end; a second creation keeps it.
    DirectShowCapture* existing = GetWebCamBackend();
    DirectShowCapture* backend = CreateWebCamBackend();
    ASSERT_NE(backend, nullptr);
    EXPECT_TRUE(existing == nullptr || existing == backend);
    EXPECT_EQ(CreateWebCamBackend(), backend);
    EXPECT_EQ(backend->ListDevices(), 0);
    EXPECT_EQ(backend->GetDeviceName(20), nullptr);
    EXPECT_FALSE(backend->SetupDevice(0, 640, 480));
    EXPECT_FALSE(backend->SetupDeviceWithConnection(2, 0, 0, 1));
    EXPECT_FALSE(backend->SetupDevice(20, 640, 480)); // past the slots: no message
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Device 0 not found - you have 0 devices available",
                                                        "Device 2 not found - you have 0 devices available"}));
    EXPECT_EQ(backend->IsFrameNew(0), 0);
    uint8_t pixel[4] = {};
    EXPECT_FALSE(backend->GetPixels(0, pixel, 4));
    EXPECT_EQ(backend->GetWidth(0), 0);
    backend->SetIdealFrameRate(0, 30);
    EXPECT_EQ(backend->GetRequestedFrameTime(0), 333333);
    backend->SetIdealFrameRate(0, 0);
    EXPECT_EQ(backend->GetRequestedFrameTime(0), 333333);
    backend->StopDevice(0);
    EXPECT_EQ(backend->GetRequestedFrameTime(0), -1);
    if (existing == nullptr)
    {
        DestroyWebCamBackend();
        EXPECT_EQ(GetWebCamBackend(), nullptr);
    }
}

TEST_F(CaptureTest, ListingKeepsTwentyNamesCutOnACharacterBoundary)
{
    // 252 bytes then a two-byte character: 254 bytes do not fit in 253.
    const std::string longName = std::string(252, 'a') + "\xC3\xA9";
    layer.AddDevice(longName);
    layer.AddDevice("Hidden").propertyBagBinds = false;
    for (int i = 0; i < 21; ++i)
        layer.AddDevice("Kamera \xE2\x82\xAC " + std::to_string(i));
    DirectShowCapture capture;
    EXPECT_EQ(capture.ListDevices(), 20);
    EXPECT_EQ(std::string(capture.GetDeviceName(0)), std::string(252, 'a'));
    EXPECT_STREQ(capture.GetDeviceName(1), "Kamera \xE2\x82\xAC 0");
    EXPECT_STREQ(capture.GetDeviceName(19), "Kamera \xE2\x82\xAC 18");
    EXPECT_EQ(capture.CountDevices(), 22);
}

TEST_F(CaptureTest, SizeAndFrameTimeNegotiation)
{
    const struct
    {
        int width, height, fps;
        int64_t minInterval;
        int expectedWidth, expectedHeight;
        int64_t expectedFrameTime;
    } cases[] = {
        {640, 480, 30, 100000, 640, 480, 333333},    {700, 500, 30, 400000, 640, 480, 400000}, // summed distance 80
        {0, 0, 0, 100000, 1280, 720, 100000},    // the largest size, the device's own frame time
        {640, 500, 0, 100000, 640, 480, 100000}, // an exact width keeps the request on that axis
        {5000, 5000, 1, 100000, 1280, 720, 2000000},
    };
    for (const auto& c : cases)
    {
        FakeCaptureLayer fresh;
        ScopedSeamInstall<CaptureLayerInterface> use(CaptureLayerSeam(), &fresh);
        FakeCaptureDevice& device = fresh.AddDevice("Stepped");
        device.capabilities[0] = {kCaptureSubtypeRGB32, 320, 1280, 160, 240, 720, 120, c.minInterval, 2000000};
        device.streamIntervalMs = 0;
        DirectShowCapture capture;
        capture.SetIdealFrameRate(0, c.fps);
        EXPECT_EQ(capture.GetRequestedFrameTime(0), c.fps > 0 ? 10000000 / c.fps : -1);
        ASSERT_TRUE(capture.SetupDevice(0, c.width, c.height)) << c.width;
        EXPECT_EQ(capture.GetWidth(0), c.expectedWidth) << c.width;
        EXPECT_EQ(capture.GetHeight(0), c.expectedHeight) << c.width;
        EXPECT_EQ(device.GetFormat().width, c.expectedWidth);
        EXPECT_EQ(device.GetFormat().averageTimePerFrame, c.expectedFrameTime) << c.width;
        // A ready slot refuses a second set-up without a message.
        LogEntryCapture log;
        EXPECT_FALSE(capture.SetupDevice(0, c.width, c.height));
        EXPECT_TRUE(log.Messages().empty());
    }
}

TEST_F(CaptureTest, GraphFailuresLogAndLeaveAFreshSlot)
{
    const struct
    {
        CaptureObjectClass objectClass;
        const char* message;
    } cases[] = {
        {CaptureObjectClass::kCaptureGraphBuilder, "Could not create the Filter Graph Manager"},
        {CaptureObjectClass::kFilterGraph, "Could not add the graph builder!"},
        {CaptureObjectClass::kMediaControl, "Could not create the Media Control object"},
        {CaptureObjectClass::kSampleGrabber, "Could not Create Sample Grabber - CoCreateInstance()"},
        {CaptureObjectClass::kNullRenderer, "Could not create filter - NullRenderer"},
    };
    for (const auto& c : cases)
    {
        FakeCaptureLayer fresh;
        ScopedSeamInstall<CaptureLayerInterface> use(CaptureLayerSeam(), &fresh);
        fresh.AddDevice("Cam").streamIntervalMs = 0;
        fresh.FailObject(c.objectClass);
        DirectShowCapture capture;
        LogEntryCapture log;
        EXPECT_FALSE(capture.SetupDevice(0, 640, 480));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(capture.GetWidth(0), 0);
        // The slot is fresh again: with the object back the device opens.
        fresh.FailObject(CaptureObjectClass(-1));
        EXPECT_TRUE(capture.SetupDevice(0, 640, 480)) << c.message;
    }
    // A missing media filter only logs; a sink that refuses the type fails the build.
    layer.AddDevice("Cam").streamIntervalMs = 0;
    layer.FailObject(CaptureObjectClass::kMediaFilter);
    DirectShowCapture capture;
    LogEntryCapture log;
    EXPECT_TRUE(capture.SetupDevice(0, 640, 480));
    layer.AddDevice("Refusing").refusesRendering = true;
    EXPECT_FALSE(capture.SetupDevice(1, 640, 480));
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Could not get IID_IMediaFilter interface",
                                                        "Could not connect pins - RenderStream()"}));
}

TEST_F(CaptureTest, SamplesReachTheMainThreadAsArgbRows)
{
    FakeCaptureDevice& device = layer.AddDevice("Cam");
    device.capabilities[0].maxWidth = device.capabilities[0].minWidth = 4;
    device.capabilities[0].maxHeight = device.capabilities[0].minHeight = 2;
    device.streamIntervalMs = 0;
    DirectShowCapture capture;
    ASSERT_TRUE(capture.SetupDevice(0, 4, 2));
    EXPECT_EQ(capture.IsFrameNew(0), 0);

    LogEntryCapture log;
    ASSERT_TRUE(device.Deliver());
    // The first frame is unread: further samples are dropped before their length is looked at.
    device.wrongLength = true;
    ASSERT_TRUE(device.Deliver());
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(capture.IsFrameNew(0), 1);

    // Rows of 5 pixels: the fifth pixel of each row and every alpha stay as they were.
    std::vector<uint8_t> rows(2 * 5 * 4, 0x11);
    ASSERT_TRUE(capture.GetPixels(0, rows.data(), 5 * 4));
    const uint8_t argb[4] = {0x11, 0xE0, 0x80, 0x20};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            for (int b = 0; b < 4; ++b)
                EXPECT_EQ(rows[size_t((y * 5 + x) * 4 + b)], x < 4 ? argb[b] : 0x11) << x << "," << y;
    EXPECT_EQ(capture.IsFrameNew(0), 0);

    // A sample of the wrong length is dropped: no frame, and GetPixels times out.
    ASSERT_TRUE(device.Deliver());
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"SampleCB() - buffer sizes do not match"});
    EXPECT_EQ(capture.IsFrameNew(0), 0);
    EXPECT_FALSE(capture.GetPixels(0, rows.data(), 5 * 4));
}

TEST_F(CaptureTest, AStalledDeviceIsReopenedAndAFailedReopenReportsTheFreeze)
{
    FakeCaptureDevice& device = AddSteppedDevice();
    DirectShowCapture capture;
    capture.SetIdealFrameRate(0, 30);
    ASSERT_TRUE(capture.SetupDevice(0, 640, 480));
    ASSERT_TRUE(device.Deliver());
    EXPECT_EQ(capture.IsFrameNew(0), 1);
    // Polls 2 to 401 do not count as a freeze however long the device is quiet.
    for (int poll = 2; poll <= 401; ++poll)
        EXPECT_EQ(capture.IsFrameNew(0), 1) << poll;
    EXPECT_EQ(device.GetOpenCount(), 1);
    EXPECT_EQ(capture.IsFrameNew(0), 1);
    EXPECT_EQ(device.GetOpenCount(), 2);
    // Reopened with the same size and frame time.
    EXPECT_EQ(capture.GetWidth(0), 640);
    EXPECT_EQ(device.GetFormat().averageTimePerFrame, 333333);

    device.unplugged = true;
    LogEntryCapture log;
    int result = 0;
    for (int poll = 0; poll < 500 && result != -1; ++poll)
        result = capture.IsFrameNew(0);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Device 0 not found - you have 0 devices available"});
    EXPECT_EQ(capture.GetWidth(0), 0);
}
} // namespace
