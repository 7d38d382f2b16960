/*
 * Tests screen capture against a recording device installed in the screenshot seam, and the text
 * ownership of input event records. The device paints the pass number and pixel position into the
 * buffer it hands back, so a pixel of the result tells which pass and which tile pixel it came
 * from. The fixture starts a screen, sets its size and installs the device. Captures to a file are
 * queued, processed and then waited for, since the writer must be done before the file is opened.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <png.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Shell/Loop/InputEventRecord.h"
#include "Runtime/Shell/Window/Screenshots.h"
#include "Runtime/Shell/Tests/ScreenTestSupport.h"

namespace
{
// A device whose back buffer holds the pass number in red and the pixel's
// column and row in green and blue.
class RecordingScreenshots : public ScreenshotInterface
{
public:
    // RenderFrame raises this before a read, so the first rendered frame shows as 1 in the red
    // channel.
    int passes = 0;
    // The buffer is filled even when this is set; only the return value reports the failure.
    bool fail = false;
    std::vector<std::string> calls;
    bool ReadBackBuffer(int32_t width, int32_t height, uint8_t* rgba) override
    {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                // Four bytes a pixel, rows without padding: at width 640, pixel (1, 1) starts at
                // byte (640 + 1) * 4 = 2564.
                uint8_t* p = rgba + (size_t(y) * width + x) * 4;
                p[0] = uint8_t(passes);
                // Column and row wrap above 255, so checks on these channels need small
                // coordinates.
                p[1] = uint8_t(x);
                p[2] = uint8_t(y);
                p[3] = 255;
            }
        return !fail;
    }
    void RenderFrame() override { ++passes; }
    void ListCameras(std::vector<ScreenshotCamera>& out) override { out = {ScreenshotCamera{2, {0, 0, 1, 1}}}; }
    bool OffsetCameraProjection(int32_t, int n, int row, int column) override
    {
        calls.push_back(std::to_string(n) + ":" + std::to_string(row) + "," + std::to_string(column));
        return true;
    }
    void RestoreCamera(const ScreenshotCamera&) override { calls.push_back("restore"); }
    // std::to_string prints six decimals, so a bias of -2 is recorded as "bias -2.000000".
    void BiasTextures(float bias) override { calls.push_back("bias " + std::to_string(bias)); }
    void RestoreTextures() override { calls.push_back("textures"); }

public:
    // The rest answers as while nothing is installed.
    String ResolvePath(const String& path) override { return path; }
    bool GetSRGBWrite() override { return false; }
    void SetSRGBWrite(bool on) override { (void)on; }
};
// A screen of the given game size whose back buffer the recording device reads.
class ScreenshotFixture : public ::testing::Test
{
protected:
    void StartScreen(int32_t width, int32_t height)
    {
        m_Screen.backend.AddMonitor("DP-1", 0, 0, 1920, 1080);
        WindowsScreenManager& screen = m_Screen.Start();
        // Set after the start, so the capture size is the test's own and not that of the 1920 by
        // 1080 monitor.
        screen.screen.width = width;
        screen.screen.height = height;
        m_PreviousScreenshots = ScreenshotSeam().Install(&m_Device);
    }
    // Runs before the members are destroyed, so the seam no longer points at m_Device when that
    // goes.
    void TearDown() override { ScreenshotSeam().Install(m_PreviousScreenshots); }

    ScreenshotInterface* m_PreviousScreenshots = nullptr;

    ScreenFixture m_Screen;
    RecordingScreenshots m_Device;
};
} // namespace

TEST(ScreenshotTest, FactorsAreClampedAndOffsetsAreSubPixel)
{
    const struct
    {
        int given, stored;
    } factors[] = {{20, 16}, {-3, 0}, {1, 1}, {16, 16}};
    for (const auto& f : factors)
    {
        // No request is processed in between: each new one replaces the stored factor. Values
        // outside 0 to 16 are clamped, so 20 becomes 16 and -3 becomes 0.
        QueueScreenshot("shot.png", f.given);
        EXPECT_EQ(GetPendingScreenshotSuperSize(), f.stored);
    }
    // A quarter pixel either way for a factor of 2 (clip space spans two
    // units over the size): the tiles sample the centres of the doubled grid.
    EXPECT_FLOAT_EQ(ScreenshotPixelOffset(0, 2, 640), -1.0f / 1280.0f);
    // Tile 1 of 2 has its centre at 1.5 / 2 - 0.5 = 0.25 pixels, and one pixel is 2 / 640 in clip
    // space, which gives 1 / 1280.
    EXPECT_FLOAT_EQ(ScreenshotPixelOffset(1, 2, 640), 1.0f / 1280.0f);
    EXPECT_FLOAT_EQ(ScreenshotPixelOffset(0, 2, 480), -1.0f / 960.0f);
    // Factor 4: -3/8, -1/8, 1/8 and 3/8 of a pixel.
    EXPECT_FLOAT_EQ(ScreenshotPixelOffset(0, 4, 640), -0.375f / 320.0f);
    EXPECT_FLOAT_EQ(ScreenshotPixelOffset(3, 4, 640), 0.375f / 320.0f);
    EXPECT_NEAR(ScreenshotMipBias(2), -2.0f, 1e-6f);
}

TEST_F(ScreenshotFixture, SuperSamplingInterleavesTheTiles)
{
    StartScreen(640, 480);
    RecordingScreenshots& device = m_Device;
    std::unique_ptr<ScreenshotImage> image(CaptureScreenshotImage(2));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 1280);
    EXPECT_EQ(image->height, 960);
    // Tile pixel (x, y) of pass (row i, column j) lands at (2x + j, 2y + i).
    const auto pixel = [&](int x, int y) { return &image->pixels[(size_t(y) * 1280 + x) * 4]; };
    // Passes count from 1 and go along a row of tiles first: pass 2 is row 0, column 1 and pass 3
    // is row 1, column 0.
    EXPECT_EQ(pixel(0, 0)[0], 1);
    EXPECT_EQ(pixel(1, 0)[0], 2);
    EXPECT_EQ(pixel(0, 1)[0], 3);
    // (7, 5) is (2 * 3 + 1, 2 * 2 + 1), so it is pixel (3, 2) of the tile at row 1, column 1, the
    // fourth pass.
    EXPECT_EQ(pixel(7, 5)[0], 4);
    EXPECT_EQ(pixel(7, 5)[1], 3);
    EXPECT_EQ(pixel(7, 5)[2], 2);
    // The texture bias must be set before the first tile is rendered, and putting the camera back
    // is the last call recorded.
    EXPECT_EQ(device.calls.front(), "bias -2.000000");
    EXPECT_EQ(device.calls[1], "2:0,0");
    EXPECT_EQ(device.calls.back(), "restore");

    // A plain capture reads the back buffer once; a failed read gives null.
    std::unique_ptr<ScreenshotImage> plain(CaptureScreenshotImage(1));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->width, 640);
    device.fail = true;
    EXPECT_EQ(CaptureScreenshotImage(0), nullptr);
}

TEST_F(ScreenshotFixture, StoredFileIsAThreeChannelPNG)
{
    StartScreen(8, 4);
    // The ending does not choose the format: the file is named .jpg and is read as a PNG below.
    const std::string path = m_Screen.config.Path() + "/shot.jpg";
    QueueScreenshot(path.c_str(), 0);
    ProcessPendingScreenshot();
    WaitForScreenshotWriter();
    EXPECT_FALSE(HasPendingScreenshot());
    FILE* file = fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_read_info(png, info);
    EXPECT_EQ(png_get_image_width(png, info), 8u);
    EXPECT_EQ(png_get_image_height(png, info), 4u);
    // The device delivers four bytes a pixel, so three channels show that alpha was dropped.
    EXPECT_EQ(png_get_channels(png, info), 3);
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(file);
}

TEST_F(ScreenshotFixture, FailuresAreLoggedAndDropTheRequest)
{
    StartScreen(8, 4);
    LogCapture log;
    QueueScreenshot("/nonexistent-folder/shot.png", 0);
    ProcessPendingScreenshot();
    // The folder does not exist, so storing is what fails, and the message can be counted once the
    // writer is done.
    WaitForScreenshotWriter();
    EXPECT_EQ(log.Count("Failed to store screen shot (/nonexistent-folder/shot.png)"), 1u);
    m_Device.fail = true;
    QueueScreenshot("shot.png", 2);
    ProcessPendingScreenshot();
    // A failed capture shows up while the request is processed, so no wait for the writer is
    // needed here.
    EXPECT_EQ(log.Count("Failed to capture screen shot"), 1u);
    EXPECT_FALSE(HasPendingScreenshot());
}

TEST(InputEventRecordTest, CopiesNeverShareOrLeakTheText)
{
    InputEventRecord source;
    source.Init(0);
    EXPECT_EQ(source.type, InputEventRecord::kIgnore);
    InputEventRecord target;
    target.Init("Copy");
    EXPECT_STREQ(target.commandName, "Copy");
    EXPECT_EQ(target.type, InputEventRecord::kIgnore);
    target.CopyFrom(source);
    EXPECT_EQ(target.ownedText, nullptr);
    source.SetOwnedText("first");
    target.CopyFrom(source);
    // The target still holds its own "first" here, which the next copy has to release.
    source.SetOwnedText("second");
    // The leak checker of the sanitizer build sees the first copy go.
    target.CopyFrom(source);
    ASSERT_NE(target.ownedText, nullptr);
    // Equal text at different addresses shows that the copy is a deep one, so each record has to
    // free its own.
    EXPECT_NE(target.ownedText, source.ownedText);
    EXPECT_STREQ(target.ownedText, "second");
    target.FreeOwnedText();
    source.FreeOwnedText();
    EXPECT_EQ(source.ownedText, nullptr);
}
