// A webcam texture in the player's picture: the player's made-up capture
// device plays into the material of a cube face on to the camera, started by
// the cube's script.
#include "Runtime/Rendering/Tests/PlayerPictureSupport.h"

namespace PlayerPictures
{
namespace
{
class WebCamPictureTest : public PlayerPictureTest
{
};

std::string WebCamDescription()
{
    return "product Picture\n"
           "assembly " +
           BuiltProgramPath("Managed/SorviEngine.dll") + "\nassembly " +
           BuiltProgramPath("Player/WebCamProbe/Assembly-CSharp.dll") +
           "\n"
           "shader \"Sample/Textured\" unlit-texture\n"
           "material Screen \"Sample/Textured\"\n"
           "scene Assets/Scenes/WebCam.sorvi\n"
           "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
           "object Screen mesh Cube material Screen script WebCamProbe components MeshFilter MeshRenderer\n";
}

TEST_P(WebCamPictureTest, TheCubeShowsTheFakeDevicesColour)
{
    ASSERT_TRUE(fs::exists(BuiltProgramPath("Player/WebCamProbe/Assembly-CSharp.dll")));
    const std::string folder = (m_Folder / "webcam_Data").string();
    const std::string complaint = ComposeFolderFromDescription(WebCamDescription(), folder);
    ASSERT_TRUE(complaint.empty()) << complaint;
    // The player with its made-up capture device in place of the system's.
    ASSERT_TRUE(fs::exists(BuiltProgramPath("Player/SorviWebCamTestPlayer")));
    fs::remove(m_Player);
    PlaceProgram(BuiltProgramPath("Player/SorviWebCamTestPlayer"), m_Player);
    const std::string png = (m_Folder / "webcam.png").string();
    const std::string log = Play(png, "webcam", {"-datafolder", folder}, 0, 30);
    EXPECT_NE(log.find("WebCamProbe: 1 device Fake Camera"), std::string::npos) << log;
    EXPECT_NE(log.find("WebCamProbe: playing True on Fake Camera"), std::string::npos) << log;
    EXPECT_NE(log.find("WebCamProbe: frame 640 x 480 colour 224 128 32"), std::string::npos) << log;
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << png;
    const uint8_t colour[3] = {224, 128, 32};
    for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{-15, -15}, std::pair{15, 15}})
    {
        const uint8_t* pixel = image.At(m_Width / 2 + dx, m_Height / 2 + dy);
        EXPECT_LE(LargestChannelDifference(pixel, colour), 2)
            << "at " << dx << " " << dy << ": " << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);
    }
}

INSTANTIATE_TEST_SUITE_P(OpenGL, WebCamPictureTest, ::testing::Values(PictureOutput::kWindow, PictureOutput::kHeadless),
                         [](const ::testing::TestParamInfo<PictureOutput>& info)
                         { return info.param == PictureOutput::kWindow ? "Window" : "Headless"; });
} // namespace
} // namespace PlayerPictures
