/*
 * Drives WebCamTexture from device lookup to pixel reads against a fake capture layer, so no
 * camera is needed. The fixture puts the fake into the capture seam, each test adds fake devices
 * and calls Refresh so that the back end lists them, and MakeTexture then builds a texture that
 * picks its device by name. Frames are pushed by hand with Deliver and picked up by Update. The
 * back end and the cached device count outlive a single test, so TearDown has to reset both.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Media/WebCam/DirectShowCapture.h"
#include "Runtime/Media/WebCam/Tests/FakeCaptureLayer.h"
#include "Runtime/Media/WebCam/WebCamTexture.h"

namespace
{
struct DestroyObject
{
    void operator()(Object* object) const { DestroyObjectInstance(object); }
};
using OwnedWebCam = std::unique_ptr<WebCamTexture, DestroyObject>;

// A fake layer in the seam and the device count enumerated afresh; both put
// back (with the count of no devices) at the end.
class WebCamTextureTest : public ::testing::Test
{
protected:
    // Declared before install, so the seam lets go of the layer before the layer is destroyed.
    FakeCaptureLayer layer;
    ScopedSeamInstall<CaptureLayerInterface> install{CaptureLayerSeam(), &layer};
    std::vector<WebCamDeviceEntry> devices;

    void SetUp() override { ASSERT_NE(GetWebCamBackend(), nullptr); }
    void TearDown() override
    {
        // Destroying a texture does not stop its device, so every slot is stopped here while the
        // fake devices still exist.
        for (int i = 0; i < DirectShowCapture::kMaxDevices; ++i)
            GetWebCamBackend()->StopDevice(i);
        // Enumerating through an empty layer brings the process-wide count back to 0; otherwise
        // the next test would start with this test's devices.
        NullCaptureLayerInterface none;
        ScopedSeamInstall<CaptureLayerInterface> noDevices(CaptureLayerSeam(), &none);
        WebCamTexture::EnumerateDevices(devices, true);
    }
    void Refresh() { WebCamTexture::EnumerateDevices(devices, true); }

    FakeCaptureDevice& AddSmallDevice(const char* name)
    {
        FakeCaptureDevice& device = layer.AddDevice(name);
        // One 32-bit format of exactly 4 x 2 pixels, small enough for the tests to address single
        // bytes.
        device.capabilities[0] = {kCaptureSubtypeRGB32, 4, 4, 1, 2, 2, 1, 333333, 2000000};
        device.streamIntervalMs = 0;
        return device;
    }

    static OwnedWebCam MakeTexture(const char* name, float fps = 0.0f)
    {
        OwnedWebCam texture(Object::Produce<WebCamTexture>());
        texture->OnCreatedOrLoaded(kAwakeModeCloned);
        texture->SetRequestedFPS(fps);
        texture->SetDeviceName(name);
        // Stores the resolved name: an empty one becomes the first device's name, or the
        // placeholder text when there is no device.
        texture->SetDeviceName(texture->GetDeviceName());
        return texture;
    }
};

TEST_F(WebCamTextureTest, DeviceNamesAreMadeUniqueAndTwentyAreListed)
{
    for (int i = 0; i < 3; ++i)
        layer.AddDevice("Cam");
    layer.AddDevice("Cam 1");
    Refresh();
    ASSERT_EQ(devices.size(), 4u);
    // The second "Cam" becomes "Cam 1", the third finds that taken as well and becomes "Cam 1 2",
    // and the real "Cam 1" comes last and becomes "Cam 1 1".
    const char* names[] = {"Cam", "Cam 1", "Cam 1 2", "Cam 1 1"};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(devices[i].name.CStr(), names[i]);
        EXPECT_EQ(devices[i].flags, 1);
    }
    for (int i = 0; i < 17; ++i)
        layer.AddDevice("More " + std::to_string(i));
    WebCamTexture::EnumerateDevices(devices, false);
    EXPECT_EQ(devices.size(), 4u); // the cached count until a refresh
    Refresh();
    // 21 devices exist by now, but the list ends at 20, so its last entry is the 16th "More"
    // device, number 15.
    EXPECT_EQ(devices.size(), 20u);
    EXPECT_STREQ(devices[19].name.CStr(), "More 15");
}

TEST_F(WebCamTextureTest, WithoutADeviceTheTextureNamesNoCameraAndDoesNotPlay)
{
    Refresh();
    OwnedWebCam texture = MakeTexture("");
    EXPECT_STREQ(texture->GetStoredDeviceName().CStr(), "no camera available.");
    LogEntryCapture log;
    texture->Play();
    EXPECT_FALSE(texture->IsPlaying());
    EXPECT_FALSE(texture->IsCapturing());
    EXPECT_EQ(texture->GetDeviceIndex(), -1);
    texture->SetDeviceName("");
    // The first Play looked for the placeholder as if it were a device name; with an empty name
    // the lookup takes its other branch and logs the other message.
    texture->Play();
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"Cannot find webcam device no camera available..",
                                        "No available webcams are found. Either there is no webcam connected, or they "
                                        "are all in use by other applications (like Skype)."}));
    EXPECT_EQ(texture->GetPixel(0, 0).a, 0.0f);
    EXPECT_EQ(log.Messages().back(), "Cannot get pixels when webcam is not running");
}

TEST_F(WebCamTextureTest, PlayOpensTheDeviceAndFramesReachTheImage)
{
    FakeCaptureDevice& device = AddSmallDevice("Cam");
    Refresh();
    OwnedWebCam texture = MakeTexture("", 29.97f);
    EXPECT_STREQ(texture->GetStoredDeviceName().CStr(), "Cam");
    texture->Play();
    ASSERT_TRUE(texture->IsPlaying());
    EXPECT_TRUE(texture->IsCapturing());
    EXPECT_EQ(texture->GetDataWidth(), 4);
    EXPECT_EQ(texture->GetDataHeight(), 2);
    // 29.97 asks for 29 frames a second.
    EXPECT_EQ(device.GetFormat().averageTimePerFrame, 10000000 / 29);

    // A second texture of the same device stays idle without a message.
    LogEntryCapture log;
    OwnedWebCam second = MakeTexture("Cam");
    second->Play();
    EXPECT_FALSE(second->IsCapturing());
    EXPECT_TRUE(log.Messages().empty());

    // Nothing has been delivered yet, so this Update must leave the texture untouched.
    texture->Update();
    EXPECT_FALSE(texture->IsUpdatedThisFrame());
    ASSERT_TRUE(device.Deliver());
    texture->Update();
    EXPECT_TRUE(texture->IsUpdatedThisFrame());
    const ColorRGBA colour = texture->GetPixel(3, 1);
    EXPECT_NEAR(colour.r, 0xE0 / 255.0f, 1e-6f);
    EXPECT_NEAR(colour.g, 0x80 / 255.0f, 1e-6f);
    EXPECT_NEAR(colour.b, 0x20 / 255.0f, 1e-6f);

    // Row 0 with a marked first and last pixel: (-1, 0) wraps to the last, clamps to the first.
    uint8_t* image = reinterpret_cast<uint8_t*>(texture->GetImageData());
    // Pixels are stored as A, R, G, B, so this makes pixel 0 red, and the next line makes pixel 3
    // blue.
    image[1] = 255, image[2] = 0, image[3] = 0;
    image[3 * 4 + 1] = 0, image[3 * 4 + 2] = 0, image[3 * 4 + 3] = 255;
    texture->GetSettings().m_WrapMode = 0;
    EXPECT_EQ(texture->GetPixel(-1, 0).b, 1.0f);
    texture->GetSettings().m_WrapMode = 1;
    EXPECT_EQ(texture->GetPixel(-1, 0).r, 1.0f);

    std::vector<uint8_t> rgba(4 * 2 * 4);
    // 4 x 2 pixels need 32 bytes; 31 are refused with a message.
    EXPECT_FALSE(texture->GetPixels32(rgba.data(), rgba.size() - 1));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Buffer is too small to get image data"});
    ASSERT_TRUE(texture->GetPixels32(rgba.data(), rgba.size()));
    EXPECT_EQ(rgba[0], 255);
    // The output order is R, G, B, A: byte 14 is the blue of pixel 3, and byte 20 below is the red
    // of pixel 5, which is (1, 1).
    EXPECT_EQ(rgba[4 * 3 + 2], 255);
    EXPECT_EQ(rgba[4 * 5], 0xE0);
    ColorRGBA block[2];
    // An empty block succeeds without writing to the output.
    EXPECT_TRUE(texture->GetPixels(0, 0, 0, 5, block));
    ASSERT_TRUE(texture->GetPixels(2, 1, 2, 1, block));
    EXPECT_NEAR(block[1].g, 0x80 / 255.0f, 1e-6f);

    // Play again only sets the flag; stop frees the slot for the other texture.
    texture->Pause();
    texture->Play();
    EXPECT_EQ(device.GetOpenCount(), 1);
    texture->Stop();
    EXPECT_FALSE(texture->IsCapturing());
    EXPECT_FALSE(texture->IsPlaying());
    second->Play();
    EXPECT_TRUE(second->IsCapturing());
}

TEST_F(WebCamTextureTest, ALostDeviceStopsTheTexture)
{
    FakeCaptureDevice& device = AddSmallDevice("Cam");
    Refresh();
    OwnedWebCam texture = MakeTexture("Cam");
    texture->Play();
    ASSERT_TRUE(texture->IsCapturing());
    device.unplugged = true;
    LogEntryCapture log;
    // The loss may take several polls to show; the limit keeps a failing test from looping
    // forever.
    for (int poll = 0; poll < 500 && texture->IsCapturing(); ++poll)
        texture->Update();
    EXPECT_FALSE(texture->IsCapturing());
    EXPECT_FALSE(texture->IsPlaying());
    // The first message comes from below the texture, the second from its own Update.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Device 0 not found - you have 0 devices available",
                                                        "Error capturing camera feed. Maybe the camera has been "
                                                        "disconnected?"}));
}
} // namespace
