// A movie texture in the player's picture: a composed game whose cube, face
// on to the camera, shows a 2 s movie (red, then green) that its script
// starts; under a fixed capture frame rate the picture follows the movie's
// clock.
#include "Runtime/Rendering/Tests/PlayerPictureSupport.h"

namespace PlayerPictures
{
namespace
{
class MoviePictureTest : public PlayerPictureTest
{
protected:
    // The frame whose screenshot is taken, when the script sets the rate the
    // clock follows (60 frames a second) in its first frame.
    static int FrameAt(double seconds) { return 1 + int(seconds * 60.0); }

    // Plays the composed game to the frame; the log.
    std::string PlayToFrame(int frame, const std::string& name, RGBImage& image)
    {
        const std::string png = (m_Folder / (name + ".png")).string();
        const std::string log = Play(png, name, {"-datafolder", (m_Folder / "movie_Data").string()}, 0, frame);
        EXPECT_NE(log.find("Screenshot of frame " + std::to_string(frame) + " written to " + png), std::string::npos)
            << log;
        EXPECT_TRUE(ReadPNG(png, image)) << png;
        return log;
    }
};

std::string MovieDescription()
{
    return "product Picture\n"
           "assembly " +
           BuiltProgramPath("Managed/SorviEngine.dll") + "\nassembly " +
           BuiltProgramPath("Player/MovieProbe/Assembly-CSharp.dll") +
           "\n"
           "movie Clip seconds 2 fps 10 size 64 64 color 255 0 0 color 0 255 0\n"
           "shader \"Sample/Textured\" unlit-texture\n"
           "material Screen \"Sample/Textured\" texture Clip\n"
           "scene Assets/Scenes/Movie.sorvi\n"
           "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
           "object Screen mesh Cube material Screen script MovieProbe components MeshFilter MeshRenderer\n";
}

// The middle of the picture (inside the cube's face) within 3 levels of the colour.
void ExpectTheMovieColour(const RGBImage& image, const uint8_t (&colour)[3])
{
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{-15, -15}, std::pair{15, 15}})
    {
        const uint8_t* pixel = image.At(kWidth / 2 + dx, kHeight / 2 + dy);
        EXPECT_LE(LargestChannelDifference(pixel, colour), 3)
            << "at " << dx << " " << dy << ": " << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);
    }
}

TEST_P(MoviePictureTest, TheQuadShowsTheMoviesPictureOfTheMoment)
{
    ASSERT_TRUE(fs::exists(BuiltProgramPath("Player/MovieProbe/Assembly-CSharp.dll")));
    const std::string complaint = ComposeFolderFromDescription(MovieDescription(), (m_Folder / "movie_Data").string());
    ASSERT_TRUE(complaint.empty()) << complaint;
    const uint8_t red[3] = {255, 0, 0}, green[3] = {0, 255, 0};
    RGBImage image;
    const std::string log = PlayToFrame(FrameAt(0.5), "movie-red", image);
    EXPECT_NE(log.find("MovieProbe: before playing False, ready True"), std::string::npos) << log;
    EXPECT_NE(log.find("MovieProbe: playing True, loop False, duration 2, sound False"), std::string::npos) << log;
    ExpectTheMovieColour(image, red);
    PlayToFrame(FrameAt(1.5), "movie-green", image);
    ExpectTheMovieColour(image, green);
}

INSTANTIATE_TEST_SUITE_P(OpenGL, MoviePictureTest, ::testing::Values(PictureOutput::kWindow, PictureOutput::kHeadless),
                         [](const ::testing::TestParamInfo<PictureOutput>& info)
                         { return info.param == PictureOutput::kWindow ? "Window" : "Headless"; });
} // namespace
} // namespace PlayerPictures
