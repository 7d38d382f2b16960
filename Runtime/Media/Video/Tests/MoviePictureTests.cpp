// A movie texture in the player's picture: a composed game whose cube, face
// on to the camera, shows a 2 s movie (red, then green) that its script
// starts; under a fixed capture frame rate the picture follows the movie's
// clock. With its sound playing through an audio source, the player's WAV
// output holds the movie's tone and the picture follows the sound's clock.
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Runtime/Rendering/Tests/PlayerPictureSupport.h"
#include "Tools/Media/OggTheoraTestWriter.h"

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
    std::string PlayToFrame(int frame, const std::string& name, RGBImage& image,
                            const std::vector<std::string>& extra = {})
    {
        const std::string png = (m_Folder / (name + ".png")).string();
        std::vector<std::string> words = {"-datafolder", (m_Folder / "movie_Data").string()};
        words.insert(words.end(), extra.begin(), extra.end());
        const std::string log = Play(png, name, words, 0, frame);
        EXPECT_NE(log.find("Screenshot of frame " + std::to_string(frame) + " written to " + png), std::string::npos)
            << log;
        EXPECT_TRUE(ReadPNG(png, image)) << png;
        return log;
    }
};

std::string MovieDescription(bool sound = false, const char* script = "MovieProbe")
{
    return "product Picture\n"
           "assembly " +
           BuiltProgramPath("Managed/SorviEngine.dll") + "\nassembly " +
           BuiltProgramPath("Player/MovieProbe/Assembly-CSharp.dll") +
           "\n"
           "movie Clip seconds 2 fps 10 size 64 64 color 255 0 0 color 0 255 0" +
           std::string(sound ? " sound 2 48000" : "") +
           "\n"
           "shader \"Sample/Textured\" unlit-texture\n"
           "material Screen \"Sample/Textured\" texture Clip\n"
           "scene Assets/Scenes/Movie.sorvi\n"
           "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera" +
           std::string(sound ? " AudioListener" : "") +
           "\n"
           "object Screen mesh Cube material Screen script " +
           std::string(script) + " " + std::string(sound ? "spatial-blend 0 " : "") +
           "components MeshFilter MeshRenderer" + std::string(sound ? " AudioSource" : "") + "\n";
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

// The left channel's 16-bit values of a WAV file the player wrote (a
// canonical 44-byte header, stereo).
std::vector<float> LeftChannel(const fs::path& wav)
{
    std::ifstream in(wav, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> left;
    for (size_t at = 44; at + 4 <= bytes.size(); at += 4)
    {
        int16_t value = 0;
        std::memcpy(&value, bytes.data() + at, 2);
        left.push_back(float(value) / 32768.0f);
    }
    return left;
}

TEST_P(MoviePictureTest, TheMoviesSoundIsMixedAndItsPicturesFollowIt)
{
    ASSERT_TRUE(fs::exists(BuiltProgramPath("Player/MovieProbe/Assembly-CSharp.dll")));
    const std::string complaint =
        ComposeFolderFromDescription(MovieDescription(true), (m_Folder / "movie_Data").string());
    ASSERT_TRUE(complaint.empty()) << complaint;
    const fs::path wav = m_Folder / "movie.wav";
    RGBImage image;
    const std::string log = PlayToFrame(FrameAt(1.5), "movie-sound", image, {"-audio-output", "wav", wav.string()});
    EXPECT_NE(log.find("MovieProbe: playing True, loop False, duration 2, sound True"), std::string::npos) << log;
    EXPECT_NE(log.find("MovieProbe: sound playing True"), std::string::npos) << log;
    const uint8_t green[3] = {0, 255, 0};
    ExpectTheMovieColour(image, green);

    // The mixer writes one block a frame: the tone (440 Hz at 0.5) starts
    // within the first half second of the output and then runs unbroken.
    const std::vector<float> left = LeftChannel(wav);
    ASSERT_GT(left.size(), 48000u) << log;
    size_t start = 0;
    while (start < left.size() && std::fabs(left[start]) < 0.05f)
        ++start;
    EXPECT_LT(start, 24000u);
    ASSERT_LT(start + 24000, left.size());
    const std::vector<float> tone(left.begin() + std::ptrdiff_t(start) + 2400,
                                  left.begin() + std::ptrdiff_t(start) + 24000);
    float peak = 0.0f;
    int crossings = 0;
    for (size_t i = 0; i < tone.size(); ++i)
    {
        peak = std::max(peak, std::fabs(tone[i]));
        crossings += i > 0 && (tone[i - 1] < 0.0f) != (tone[i] < 0.0f);
    }
    EXPECT_GT(peak, 0.25f);
    EXPECT_LT(peak, 0.6f);
    EXPECT_NEAR(2.0 * 440.0 * double(tone.size()) / 48000.0, double(crossings), 6.0);
}

// A movie a script fetches with WWW (WWW.movie) plays on the quad in place of
// the composed one: its blue replaces the composed movie's red.
TEST_P(MoviePictureTest, AMovieFetchedWithWWWPlaysOnTheQuad)
{
    ASSERT_TRUE(fs::exists(BuiltProgramPath("Player/MovieProbe/Assembly-CSharp.dll")));
    const fs::path data = m_Folder / "movie_Data";
    const std::string complaint =
        ComposeFolderFromDescription(MovieDescription(false, "StreamedMovieProbe"), data.string());
    ASSERT_TRUE(complaint.empty()) << complaint;
    OggTheoraTestFile file;
    file.frameCount = 50;
    file.colors = {OggTheoraTestFile::Color{0, 0, 255}};
    const std::vector<uint8_t> movie = WriteOggTheoraTestFile(file);
    fs::create_directories(data / "StreamingAssets");
    std::ofstream(data / "StreamingAssets" / "clip.ogv", std::ios::binary)
        .write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
    RGBImage image;
    const std::string log = PlayToFrame(FrameAt(1.0), "movie-streamed", image);
    EXPECT_NE(log.find("StreamedMovieProbe: playing True, 64 x 48, duration "), std::string::npos) << log;
    ASSERT_EQ(image.width, kWidth);
    const uint8_t blue[3] = {0, 0, 255};
    const uint8_t* middle = image.At(kWidth / 2, kHeight / 2);
    EXPECT_LE(LargestChannelDifference(middle, blue), 8)
        << int(middle[0]) << " " << int(middle[1]) << " " << int(middle[2]) << "\n"
        << log;
}

INSTANTIATE_TEST_SUITE_P(OpenGL, MoviePictureTest, ::testing::Values(PictureOutput::kWindow, PictureOutput::kHeadless),
                         [](const ::testing::TestParamInfo<PictureOutput>& info)
                         { return info.param == PictureOutput::kWindow ? "Window" : "Headless"; });
} // namespace
} // namespace PlayerPictures
