// The sample game's video screen in the player's picture: the sample composed
// again with its own scripts and a script fixing the captured frame rate at
// 30, so that the clip (30 blue frames, then 30 yellow, looping) shows the
// frame of the game's time.
#include "Runtime/Rendering/Tests/PlayerPictureSupport.h"

namespace PlayerPictures
{
namespace
{
class VideoSamplePictureTest : public PlayerPictureTest
{
protected:
    void ComposeTheSample()
    {
        const std::string built = BuiltProgramPath("Player/SorviPlayer_Data");
        const std::string scripts = BuiltProgramPath("Player/VideoSample/Assembly-CSharp.dll");
        ASSERT_TRUE(fs::exists(scripts)) << scripts;
        const std::string sample = ReadFileBytes(SORVI_SAMPLE_GAME);
        ASSERT_FALSE(sample.empty()) << SORVI_SAMPLE_GAME;
        const std::string complaint =
            ComposeFolderFromDescription(sample + "\nassembly " + built + "/Managed/SorviEngine.dll\nassembly " +
                                             scripts + "\nobject CaptureRate script VideoCaptureRate\n",
                                         (m_Folder / "Sample_Data").string());
        std::istringstream said(complaint);
        for (std::string line; std::getline(said, line);)
            ASSERT_TRUE(line.find_first_not_of(' ') == std::string::npos || line.rfind("(Filename:", 0) == 0 ||
                        line == "The resource Soft.psd could not be loaded from the resource file!")
                << complaint;
    }

    // Plays the sample to the frame; the log.
    std::string PlayToFrame(int frame, RGBImage& image)
    {
        const std::string name = "video-" + std::to_string(frame);
        const std::string png = (m_Folder / (name + ".png")).string();
        const std::string log = Play(png, name, {"-datafolder", (m_Folder / "Sample_Data").string()}, 0, frame);
        EXPECT_NE(log.find("Screenshot of frame " + std::to_string(frame) + " written to " + png), std::string::npos)
            << log;
        EXPECT_TRUE(ReadPNG(png, image)) << png;
        return log;
    }
};

// The pixels within 3 levels of the colour.
int CountColour(const RGBImage& image, const uint8_t (&colour)[3])
{
    int count = 0;
    for (int row = 0; row < image.height; ++row)
        for (int x = 0; x < image.width; ++x)
            count += LargestChannelDifference(image.At(x, row), colour) <= 3;
    return count;
}

size_t CountLines(const std::string& log, const std::string& line)
{
    size_t count = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
        ++count;
    return count;
}

TEST_P(VideoSamplePictureTest, TheSampleScreenShowsTheClipsFrameOfTheMomentAndLogsEachPass)
{
    ComposeTheSample();
    // Blue comes back as the studio-range conversion of its encoded
    // Y, Cb, Cr (41, 240, 110) gives it.
    const uint8_t blue[3] = {0, 0, 251}, yellow[3] = {255, 255, 0};
    // The screen covers some 25 x 25 pixels of the 320 x 240 picture, less
    // as the turning camera sees it aslant.
    RGBImage image;
    std::string log = PlayToFrame(10, image);
    EXPECT_GT(CountColour(image, blue), 150) << "frame 10 (0.33 s) shows a blue frame";
    EXPECT_EQ(CountColour(image, yellow), 0);
    EXPECT_EQ(CountLines(log, "Sample: video loop point"), 0u) << log;
    log = PlayToFrame(45, image);
    EXPECT_GT(CountColour(image, yellow), 150) << "frame 45 (1.5 s) shows a yellow frame";
    EXPECT_EQ(CountColour(image, blue), 0);
    EXPECT_EQ(CountLines(log, "Sample: video loop point"), 0u) << log;
    // The last frame is reached at 59 / 30 s: by frame 70 (2.33 s) the clip
    // is in its second pass.
    log = PlayToFrame(70, image);
    EXPECT_EQ(CountLines(log, "Sample: video loop point"), 1u) << log;
    EXPECT_GT(CountColour(image, blue), 40) << "frame 70 shows a blue frame of the second pass";
}

INSTANTIATE_TEST_SUITE_P(OpenGL, VideoSamplePictureTest, ::testing::Values(PictureOutput::kHeadless),
                         [](const ::testing::TestParamInfo<PictureOutput>&) { return std::string("Headless"); });
} // namespace
} // namespace PlayerPictures
