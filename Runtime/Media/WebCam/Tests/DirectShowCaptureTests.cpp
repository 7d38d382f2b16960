#include <gtest/gtest.h>

#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Media/WebCam/DirectShowCapture.h"

namespace
{
TEST(DirectShowCaptureTest, WithoutCameraDevicesEverySetUpIsRefused)
{
    LogEntryCapture log;
    DirectShowCapture* backend = CreateWebCamBackend();
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(CreateWebCamBackend(), backend);
    EXPECT_EQ(GetWebCamBackend(), backend);

    EXPECT_EQ(backend->ListDevices(), 0);
    ASSERT_NE(backend->GetDeviceName(19), nullptr);
    EXPECT_STREQ(backend->GetDeviceName(0), "");
    EXPECT_EQ(backend->GetDeviceName(20), nullptr);

    EXPECT_FALSE(backend->SetupDevice(0, 640, 480));
    EXPECT_FALSE(backend->SetupDeviceWithConnection(2, 0, 0, 1));
    EXPECT_FALSE(backend->SetupDevice(20, 640, 480)); // past the slots: no message
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Device 0 not found - you have 0 devices available");
    EXPECT_EQ(messages[1], "Device 2 not found - you have 0 devices available");

    EXPECT_EQ(backend->IsFrameNew(0), 0);
    uint8_t pixel[4] = {};
    EXPECT_FALSE(backend->GetPixels(0, pixel, 4));
    EXPECT_EQ(backend->GetWidth(0), 0);
    EXPECT_EQ(backend->GetHeight(0), 0);

    backend->SetIdealFrameRate(0, 30);
    EXPECT_EQ(backend->GetRequestedFrameTime(0), 333333);
    backend->SetIdealFrameRate(0, 0);
    EXPECT_EQ(backend->GetRequestedFrameTime(0), 333333);
    backend->StopDevice(0);
    EXPECT_EQ(backend->GetRequestedFrameTime(0), -1);

    DestroyWebCamBackend();
    EXPECT_EQ(GetWebCamBackend(), nullptr);
}
} // namespace
