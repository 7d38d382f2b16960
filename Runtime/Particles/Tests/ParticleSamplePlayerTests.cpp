// The bundled sample's sparks through the player: their script gives every
// spark a start colour between two colours and turns size by speed on; with
// a fixed frame time the script's count one second in follows the emission
// rate, and the picture shows sparks in colours between the two ends.
#include "Runtime/Rendering/Tests/PlayerPictureSupport.h"

namespace PlayerPictures
{
namespace
{
// The camera turns with game time, so the screenshot is early: at 1/30 s a
// frame the sparks stay in view for the first half second.
constexpr int kSparksFrame = 12;

class ParticleSamplePlayerTest : public PlayerPictureTest
{
protected:
    // The sample composed with its own scripts, its sparks also fixing the
    // frame time at 1/30 s; the data folder (empty after a failure).
    std::string ComposeTheSample()
    {
        const std::string built = BuiltProgramPath("Player/SorviPlayer_Data");
        EXPECT_TRUE(fs::exists(built + "/Managed/Assembly-CSharp.dll")) << built;
        std::string text = ReadFileBytes(SORVI_SAMPLE_GAME);
        const std::string script = "script SampleSparks";
        const size_t at = text.find(script);
        EXPECT_NE(at, std::string::npos);
        if (at == std::string::npos)
            return "";
        text.insert(at + script.size(), " script FixedFrameTime");
        text +=
            "\nassembly " + built + "/Managed/SorviEngine.dll\nassembly " + built + "/Managed/Assembly-CSharp.dll\n";
        const std::string folder = (m_Folder / "Sample_Data").string();
        const std::string complaint = ComposeFolderFromDescription(text, folder);
        // The composer has no built-in resources: the sky's render settings
        // ask for the spot cookie in vain.
        std::istringstream said(complaint);
        for (std::string line; std::getline(said, line);)
        {
            const bool expected = line.find_first_not_of(' ') == std::string::npos ||
                                  line.rfind("(Filename:", 0) == 0 ||
                                  line == "The resource Soft.psd could not be loaded from the resource file!";
            EXPECT_TRUE(expected) << complaint;
            if (!expected)
                return "";
        }
        return folder;
    }
};

// The material's colour (1, 0.55, 0.1) times the start colour, which lies
// between white and (1, 0.5, 0.5): red full, green from 70 to 140 and blue at
// 0.18 of green. Nothing else in the sample has that hue.
bool IsSpark(const uint8_t* pixel)
{
    return pixel[0] >= 250 && pixel[1] >= 66 && pixel[1] <= 144 &&
           std::abs(int(pixel[2]) - int(std::lround(pixel[1] * 0.1 / 0.55))) <= 2;
}

TEST_P(ParticleSamplePlayerTest, TheSampleSparksCountAndColoursFollowTheirScript)
{
    const std::string folder = ComposeTheSample();
    ASSERT_FALSE(folder.empty());

    // 20 sparks a second, each living 2 s. The script's update of frame 30
    // (game time 1 s) runs before that frame's particle update, so it counts
    // the sparks of 29/30 s: 19.
    const std::string output = RunPlayerInBatchMode(m_Player, "-datafolder '" + folder + "'",
                                                    "XDG_CONFIG_HOME='" + (m_Folder / "config").string() + "'");
    const std::string line = "Sample: Sparks alive after 1 s: ";
    const size_t at = output.find(line);
    ASSERT_NE(at, std::string::npos) << output;
    EXPECT_EQ(std::atoi(output.c_str() + at + line.size()), 19) << output;
    EXPECT_EQ(output.find(line, at + 1), std::string::npos) << output;

    const std::string png = (m_Folder / "sparks.png").string();
    const std::string log = Play(png, "sparks", {"-datafolder", folder}, 0, kSparksFrame);
    ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kSparksFrame) + " written to " + png), std::string::npos)
        << log;
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << png;
    int sparks = 0, least = 255, most = 0;
    for (int row = 0; row < image.height; ++row)
        for (int x = 0; x < image.width; ++x)
        {
            const uint8_t* pixel = image.At(x, row);
            if (!IsSpark(pixel))
                continue;
            ++sparks;
            least = std::min(least, int(pixel[1]));
            most = std::max(most, int(pixel[1]));
        }
    EXPECT_GE(sparks, 20) << "the sparks in their colours";
    // Sparks of different random picks: well apart between the two ends.
    EXPECT_GE(most - least, 20) << "green from " << least << " to " << most;
}

// Rendered in batch mode, the sample's sparks are drawn while its other
// objects are batched into later chunks of the same geometry buffer; the
// sparks' geometry job finishes before those chunks are taken (under
// AddressSanitizer a write to storage the buffer moved fails the run).
TEST_P(ParticleSamplePlayerTest, TheSampleRendersInBatchModeAndQuitsCleanly)
{
    const std::string folder = ComposeTheSample();
    ASSERT_FALSE(folder.empty());
    const std::string png = (m_Folder / "batch.png").string();
    const std::string log = Play(png, "batch", {"-batchmode", "-datafolder", folder}, 0, kSparksFrame);
    EXPECT_NE(log.find("Screenshot of frame " + std::to_string(kSparksFrame) + " written to " + png), std::string::npos)
        << log;
}

INSTANTIATE_TEST_SUITE_P(OpenGL, ParticleSamplePlayerTest, ::testing::Values(PictureOutput::kHeadless),
                         [](const ::testing::TestParamInfo<PictureOutput>&) { return "Headless"; });
} // namespace
} // namespace PlayerPictures
